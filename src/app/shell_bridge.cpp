#include "app/shell_bridge.hpp"

#include <array>
#include <cstdio>
#include <random>

namespace quellmark {

std::string make_bridge_key() {
    std::random_device entropy;  // the kernel's random source
    std::array<std::uint32_t, 4> words;
    for (auto& word : words) word = entropy();
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

std::string bridge_global_script(std::string_view key) {
    return "Object.defineProperty(window, '__QUELLMARK_SHELL__', {value: Object.freeze({key: " + json(key).dump() +
           "}), writable: false, configurable: false, enumerable: false});";
}

std::optional<posted_call> read_posted_call(std::string_view text, std::string_view key) {
    // The parser takes a NUL byte for the end of the text, so "{...}\0junk" would read as {...};
    // JSON never holds one raw (inside a string it must be escaped).
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return std::nullopt;
    const auto sent_key = message.find("key");
    const auto name = message.find("cmd");
    if (sent_key == message.end() || !sent_key->is_string() || *sent_key != key) return std::nullopt;
    if (name == message.end() || !name->is_string()) return std::nullopt;
    posted_call call{name->get<std::string>(), json::object()};
    // The message and its arguments object add two levels to the arguments' own nesting.
    if (nests_deeper_than(text, max_json_nesting + 2)) {
        call.arguments_too_deep = true;
        return call;
    }
    if (const auto args = message.find("args"); args != message.end() && args->is_object()) call.args = std::move(*args);
    return call;
}

std::optional<std::string> shell_refusal(const posted_call& call) {
    if (call.name.starts_with(shell_plugin_prefix))
        return call.name + " not allowed. Plugin not found";
    if (call.arguments_too_deep)
        return "arguments of command " + call.name + " nest deeper than " + std::to_string(max_json_nesting) + " levels";
    return std::nullopt;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string reply_envelope(const command_result& outcome) {
    if (outcome) return R"({"ok":true,"value":)" + *outcome + "}";
    json error = json::object();
    error["ok"] = false;
    error["error"] = outcome.error();
    // Texts from the network may hold bytes that are not UTF-8; those are replaced, never dropped.
    return error.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quellmark
