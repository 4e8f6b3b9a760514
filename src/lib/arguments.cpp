/*
 * Builds argument rejection texts and finds an argument by key in a JSON object.
 */
#include "lib/arguments.hpp"

namespace quellmark {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view message) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(message);
    return text;
}

// Arguments that are not an object count as missing the key. The returned pointer points into
// args, so it lives only as long as args does.
result<const json*> find_argument(const json& args, std::string_view command, std::string_view key) {
    if (args.is_object()) {
        const auto found = args.find(key);
        if (found != args.end()) return &*found;
    }
    std::string message = "command ";
    message.append(command).append(" missing required key ").append(key);
    return fail(invalid_args(key, command, message));
}

}  // namespace quellmark
