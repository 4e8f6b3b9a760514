// Reading a command's arguments: the argument under a key, or the shell's rejection text.
#pragma once

#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace quellmark {

// "invalid args `{key}` for command `{command}`: {message}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view message);

// The argument under `key`, or the rejection text for a missing key.
result<const json*> find_argument(const json& args, std::string_view command, std::string_view key);

// The argument under `key` as `read` makes it out, or the shell's rejection: the missing-key
// text, or the reader's message inside "invalid args `{key}` for command `{command}`: …".
template <class Reader>
auto read_argument(const json& args, std::string_view command, std::string_view key, Reader read)
    -> decltype(read(args)) {
    const auto argument = find_argument(args, command, key);
    if (!argument) return fail(argument.error());
    auto value = read(**argument);
    if (!value) return fail(invalid_args(key, command, value.error()));
    return value;
}

}  // namespace quellmark
