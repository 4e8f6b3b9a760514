// JSON values and the reader's refusal texts that the page sees when an argument cannot be read.
#pragma once

#include <cstddef>
#include <optional>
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
// "missing field `{field}`"
std::string missing_field(std::string_view field);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);

// A double in its shortest round-trip decimal form, positional (never an exponent), with
// ".0" added to whole values: 1.5 -> "1.5", 320 -> "320.0", 1e21 -> "1000000000000000000000.0".
std::string format_float_with_point(double value);

// Deepest nesting of arrays and objects that `parse_json_document` takes. Writing a value walks
// it recursively, so a far deeper one (a few megabytes of "[") would overflow a worker's stack.
inline constexpr int max_json_nesting = 128;

// The value of a whole JSON text (white space around it allowed); nothing when the text is not
// one JSON value or nests deeper than `max_json_nesting`.
std::optional<json> parse_json_document(std::string_view text);

// Compact JSON text of a value; fails with the writer's own text (for example on a string
// that is not valid UTF-8).
result<std::string> write_json(const json& value);
result<std::string> write_json(const ordered_json& value);

}  // namespace quellmark
