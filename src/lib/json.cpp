/*
 * Builds the texts the argument reader shows when it refuses a value, writes JSON and
 * floating-point numbers as text, and checks nesting depth before a parse. describe_json_value is
 * the core of the refusal texts: invalid_type and invalid_value wrap its description of the found
 * value, and it uses quoted_text for strings and format_float_with_point for fractions.
 * read_json_integer and read_json_double turn a parsed value into a C++ number or one of those
 * refusals. No function keeps state between calls.
 */
#include "lib/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <type_traits>

namespace quellmark {
namespace {

// Quotes a text the way the reader's refusals show strings: between double quotes, with
// quote, backslash and control characters escaped.
std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escaped[12];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Both write_json overloads share this, so json and ordered_json fail the same way: the library's
// exception text becomes the error instead of leaving the caller as an exception.
template <class J>
result<std::string> write_any(const J& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& error) {
        return fail(error.what());
    }
}

template <class F>
std::string shortest_with_point(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The shortest digits that read back as the same double, then written out positionally:
    // 2^64 is "18446744073709552000.0", not its exact 18446744073709551616.
    char buffer[64];
    // With no precision given, to_chars writes the shortest digits that read back to the same
    // value. Scientific form puts them in one mantissa with a single exponent, which the steps
    // below reshape into positional text.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const auto e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    const bool negative = mantissa.starts_with('-');
    if (negative) mantissa.remove_prefix(1);
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits += c;
    int exponent = 0;
    // from_chars takes no leading plus, so a '+' after the 'e' is skipped. A '-' is kept and read
    // as part of the exponent.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), scientific.data() + scientific.size(), exponent);
    // The decimal point goes after digit number exponent + 1.
    const int point = exponent + 1;
    std::string text = negative ? "-" : "";
    // 0.001 is "1e-03": digits "1" and point -2, so two zeros go between "0." and the digits,
    // giving "0.001".
    if (point <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        text += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
        text += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    return text;
}

// The reader's name of an integer type: "i32", "u64"...
template <class T>
std::string integer_type_name() {
    // sizeof counts bytes, so std::uint16_t gives "u16" and std::int64_t gives "i64".
    return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
}

}  // namespace

// Only a guard before the real parse: a text that is not JSON is refused by the parser either way.
bool nests_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    // Only brackets and strings are tracked. Inside a string a backslash makes the next character
    // inert, so an escaped quote does not end it and brackets in strings are not counted. The loop
    // returns at the first opener past the limit: with limit 2, "[[[" is refused at its third
    // bracket without reading further.
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::string format_float_with_point(double value) { return shortest_with_point(value); }
std::string format_float32_with_point(float value) { return shortest_with_point(value); }

template <class T>
result<T> read_json_integer(const json& value) {
    // The name is built before either branch because every refusal text below ends with it.
    const std::string expected = integer_type_name<T>();
    // Unsigned storage is tested first because is_number_integer also holds for it. The parser
    // stores a non-negative integer this way, so 70000 read as u16 fails here with invalid value.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return fail(invalid_value(value, expected));
        return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        // For an unsigned T every negative number is out of range. So -1 read as u32 gives
        // "invalid value: integer `-1`, expected u32".
        const auto number = value.get<std::int64_t>();
        const bool fits = std::is_signed_v<T>
            ? number >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                  number <= static_cast<std::int64_t>(std::numeric_limits<T>::max())
            : number >= 0 && static_cast<std::uint64_t>(number) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (!fits) return fail(invalid_value(value, expected));
        return static_cast<T>(number);
    }
    // Floats, strings, booleans, null, arrays and objects all get invalid type. This includes 2.0,
    // because a number written with a fraction part is stored as floating point.
    return fail(invalid_type(value, expected));
}

// These instantiations back the extern template declarations in the header, and only these integer
// types are available to other files.
template result<std::int32_t> read_json_integer(const json&);
template result<std::int64_t> read_json_integer(const json&);
template result<std::uint16_t> read_json_integer(const json&);
template result<std::uint32_t> read_json_integer(const json&);
template result<std::uint64_t> read_json_integer(const json&);

result<double> read_json_double(const json& value) {
    // is_number also holds for both integer kinds, and get converts them to double.
    if (!value.is_number()) return fail(invalid_type(value, "f64"));
    return value.get<double>();
}

std::string describe_json_value(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case json::value_t::number_float: return "floating point `" + format_float_with_point(value.get<double>()) + "`";
        case json::value_t::string: return "string " + quoted_text(value.get_ref<const std::string&>());
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        // Reached by value kinds that have no description of their own, such as binary values.
        default: return "unknown value";
    }
}

std::string invalid_type(const json& found, std::string_view expected) {
    return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const json& found, std::string_view expected) {
    return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

result<std::string> write_json(const json& value) { return write_any(value); }
result<std::string> write_json(const ordered_json& value) { return write_any(value); }

}  // namespace quellmark
