// JSON values and the reader's refusal texts that the page sees when an argument cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace quellmark {

// Objects are held in a std::map, so every object is written with its keys in ascending
// byte order, at every depth.
using json = nlohmann::json;

// Records whose fields are written in the order they were set.
using ordered_json = nlohmann::ordered_json;

// The reader's description of a value found where another was expected:
// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const json& value);

// "invalid type: {found}, expected {expected}"
std::string invalid_type(const json& found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(const json& found, std::string_view expected);
// "missing field `{field}`"
std::string missing_field(std::string_view field);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);

// A double in its shortest round-trip decimal form, positional (never an exponent), with
// ".0" added to whole values: 1.5 -> "1.5", 320 -> "320.0", 1e21 -> "1000000000000000000000.0".
std::string format_float_with_point(double value);
// The same for a single-precision value: the shortest text that reads back as the same
// float, so 1.1f is "1.1" and 1.0f is "1.0".
std::string format_float32_with_point(float value);

// Deepest nesting of arrays and objects that the reader of outside JSON (`sorted_json_text`) takes.
// Writing a value walks it recursively, so a far deeper one (a few megabytes of "[") would
// overflow a worker's stack.
inline constexpr int max_json_nesting = 128;

// True when arrays and objects nest deeper than `limit` outside of strings.
bool nests_deeper_than(std::string_view text, int limit);

// A JSON integer as the integer type T (i32, i64, u16, u32, u64). A number with a fraction
// or an exponent and every other type are refused with "invalid type: {found}, expected u32";
// an integer outside T's range with "invalid value: integer `-1`, expected u32".
template <class T>
result<T> read_json_integer(const json& value);
extern template result<std::int32_t> read_json_integer(const json&);
extern template result<std::int64_t> read_json_integer(const json&);
extern template result<std::uint16_t> read_json_integer(const json&);
extern template result<std::uint32_t> read_json_integer(const json&);
extern template result<std::uint64_t> read_json_integer(const json&);

// Any JSON number, integer or fraction, as a double; everything else is refused with
// "invalid type: {found}, expected f64".
result<double> read_json_double(const json& value);

// Compact JSON text of a value; fails with the writer's own text (for example on a string
// that is not valid UTF-8).
result<std::string> write_json(const json& value);
result<std::string> write_json(const ordered_json& value);

}  // namespace quellmark
