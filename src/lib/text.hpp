// Text helpers shared by the commands: strict UTF-8 checks, UTF-16 lengths, Unicode white-space
// trimming, hexadecimal digits and percent-escapes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quellmark {

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// How many UTF-16 code units the well-formed UTF-8 text holds: one for each character, two for
// each beyond U+FFFF.
std::size_t utf16_length(std::string_view text);

// Removes characters with the Unicode White_Space property from both ends of valid UTF-8 text.
// U+FEFF (byte-order mark) is not white space and stays.
std::string_view trim_white_space(std::string_view text);

// The value of a hexadecimal digit (either case); -1 for any other character.
int hex_digit_value(char c);

// %XX becomes its byte; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The pattern with each "{}" replaced by the next value, in order; values are inserted as they
// are (a "{}" inside a value stays), and placeholders beyond the values stay as they are.
std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace quellmark
