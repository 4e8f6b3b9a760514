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

namespace {

// What a text that the reader refuses showed before the refusal: the members of its top-level
// object read so far, and the reader's reason.
class message_prefix final : public json::json_sax_t {
  public:
    std::optional<std::string> sent_key, sent_name;
    std::string refusal;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& text) override {
        if (depth_ == 1 && member_ == "key") sent_key = text;
        if (depth_ == 1 && member_ == "cmd") sent_name = text;
        return value();
    }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& member) override {
        if (depth_ == 1) member_ = member;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        refusal = error.what();
        // "[json.exception.parse_error.101] parse error at …": the bracketed name says nothing more.
        if (refusal.starts_with("[json.exception.")) refusal.erase(0, refusal.find("] ") + 2);
        return false;
    }

  private:
    // Only members of the outermost object count; a value ends the member it belongs to.
    bool value() {
        if (depth_ == 1) member_.clear();
        return true;
    }
    bool open() {
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return value();
    }

    int depth_ = 0;
    std::string member_;
};

constexpr std::string_view unreadable_call = "the call could not be read: ";
constexpr std::string_view nameless_call = "the call names no command";

}  // namespace

std::optional<posted_call> read_posted_call(std::string_view text, std::string_view key, posted_text read) {
    // The parser takes a NUL byte outside a string for the end of the text, so "{...}\0junk" would
    // read as {...}. JSON never holds one raw (inside a string it must be escaped): the text breaks
    // off there, and only what comes before it can show the key. A text read only up to an unpaired
    // surrogate breaks off at its end, however well "{...}" reads. Offsets count the bytes of the
    // text's UTF-8 form before the break.
    const std::size_t nul = text.find('\0');
    const bool whole = read == posted_text::whole;
    json message = nul == std::string_view::npos && whole ? json::parse(text, nullptr, /*allow_exceptions=*/false)
                                                          : json(json::value_t::discarded);
    if (message.is_discarded()) {
        message_prefix prefix;
        json::sax_parse(text.substr(0, nul), &prefix, json::input_format_t::json, /*strict=*/true);
        if (prefix.sent_key != key) return std::nullopt;
        const std::string reason = nul != std::string_view::npos ? "a NUL byte at offset " + std::to_string(nul)
                                   : !whole                      ? "an unpaired surrogate at offset " + std::to_string(text.size())
                                                                 : prefix.refusal;
        return posted_call{prefix.sent_name.value_or(""), json::object(), false, std::string(unreadable_call).append(reason)};
    }
    if (!message.is_object()) return std::nullopt;
    const auto sent_key = message.find("key");
    const auto name = message.find("cmd");
    if (sent_key == message.end() || !sent_key->is_string() || *sent_key != key) return std::nullopt;
    if (name == message.end() || !name->is_string()) return posted_call{"", json::object(), false, std::string(nameless_call)};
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
    if (call.unreadable) return call.unreadable;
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
