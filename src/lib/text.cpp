/*
 * Checks, measures and trims UTF-8 text, and reads hex digits, percent-escapes and placeholders.
 * One private decoder, decode_at, reads a single well-formed character and its length. The
 * validity check walks forward through it, and the trimming uses it from both ends, stepping back
 * from the end with length_before. No function keeps state.
 */
#include "lib/text.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

namespace quellmark {
namespace {

struct decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes the character that starts at `at`; nothing when the bytes there are not well-formed.
std::optional<decoded> decode_at(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return decoded{lead, 1};
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    // The lead byte's high bits give the length and its low bits start the code point; a lone
    // continuation byte or any byte from 0xF8 up fails here.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > s.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Catches overlong forms (C0 80 decodes to 0, below the minimum 0x80), surrogates, and values
    // past U+10FFFF (F4 90 80 80 gives 0x110000).
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return decoded{cp, length};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length in bytes of the UTF-8 character that ends just before `end`.
std::size_t length_before(std::string_view s, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    return end - start;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        // Runs of ASCII, the bulk of most texts, eight bytes at a time.
        std::uint64_t eight;
        if (at + sizeof eight <= bytes.size()) {
            std::memcpy(&eight, bytes.data() + at, sizeof eight);
            // Zero means no byte has its top bit set, so all eight are ASCII; otherwise one
            // character is decoded and the loop tries eight again after it.
            if ((eight & 0x8080808080808080ull) == 0) {
                at += sizeof eight;
                continue;
            }
        }
        const auto d = decode_at(bytes, at);
        if (!d) return false;
        at += d->length;
    }
    return true;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    // Every byte but a continuation byte starts a character; a four-byte one takes a surrogate pair.
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Example: F0 9F 98 80 counts 1 for the lead, 1 more for being at least 0xF0, and 0 for
        // each continuation byte, giving 2.
        units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
    }
    return units;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto d = decode_at(text, begin);
        if (!d || !is_white_space(d->code_point)) break;
        begin += d->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t length = length_before(text, end);
        const auto d = decode_at(text, end - length);
        // The decoded character must end exactly at `end`; a mismatch means those bytes are not
        // one whole character, and trimming stops.
        if (!d || d->length != length || !is_white_space(d->code_point)) break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" stays as written; the decoded
        // byte may be any value, NUL included.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    auto next = values.begin();
    std::size_t at = 0;
    // The search resumes in the pattern after the last "{}", never in the output. Example: "{}-{}"
    // with one value "a" gives "a-{}".
    for (std::size_t found; next != values.end() && (found = pattern.find("{}", at)) != std::string_view::npos; ++next) {
        text.append(pattern.substr(at, found - at)).append(*next);
        at = found + 2;
    }
    text.append(pattern.substr(at));
    return text;
}

}  // namespace quellmark
