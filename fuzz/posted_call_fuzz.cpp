// The page's message envelope: a call is read only from a message carrying the run's key, every
// such message is read (as a call, or as one that cannot be read and is refused, as is one whose
// text could be read only in part), its arguments are always an object the writer can walk, and
// the reply envelope of any outcome is JSON that holds that outcome.
#include "fuzz_check.hpp"
#include "lib/json.hpp"
#include "app/shell_bridge.hpp"
#include "lib/text.hpp"

using namespace quellmark;
using fuzz::nesting;
using fuzz::require;

namespace {

constexpr std::string_view run_key = "0123456789abcdef0123456789abcdef";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto call = read_posted_call(text, run_key);
    // JSON never holds a raw NUL byte: the text breaks off there, and only what comes before it
    // can show the key.
    const std::size_t nul = text.find('\0');
    const json message = json::parse(text.substr(0, nul), nullptr, /*allow_exceptions=*/false);

    // Whatever the page posted, the error envelope is JSON that says it; bytes that are not
    // UTF-8 are replaced, so only a text that is JSON's own comes back unchanged.
    const std::string refusal = reply_envelope(fail(std::string(text)));
    const json refused = json::parse(refusal, nullptr, false);
    require(!refused.is_discarded() && refused.at("ok") == false && refused.at("error").is_string(), "an error envelope is JSON",
            refusal);
    if (is_valid_utf8(text)) require(refused.at("error") == text, "an error text that is UTF-8 comes back unchanged", refusal);

    const bool carries_key = message.is_object() && message.contains("key") && message["key"] == run_key;

    // The same bytes as the start of a text that went on with an unpaired surrogate: never run,
    // refused where it breaks off once it has shown the key, at its first NUL byte or at its end.
    if (const auto cut = read_posted_call(text, run_key, posted_text::up_to_unpaired_surrogate)) {
        require(cut->unreadable && shell_refusal(*cut) == cut->unreadable && cut->args.empty(),
                "a text read only in part is refused, never run", text);
        const std::string reason = nul == std::string_view::npos ? "an unpaired surrogate at offset " + std::to_string(size)
                                                                 : "a NUL byte at offset " + std::to_string(nul);
        require(cut->unreadable->ends_with(reason), "a text read only in part is refused where it breaks off", text);
    } else {
        require(!carries_key, "a text read only in part that shows the key is answered", text);
    }
    if (!call) {
        require(!carries_key, "a message with the key is answered", text);
        return 0;
    }
    const bool holds_nul = nul != std::string_view::npos;
    require(!holds_nul || call->unreadable, "a message with a NUL byte is never run", text);
    if (call->unreadable) {
        // Refused with its reason and never run: the text is not JSON (a raw NUL byte included),
        // or it names no command.
        require(shell_refusal(*call) == call->unreadable, "a message that cannot be read is refused with the reason");
        require(call->args.empty() && !call->arguments_too_deep, "a message that cannot be read carries no arguments");
        require(holds_nul || message.is_discarded() || (carries_key && !(message.contains("cmd") && message["cmd"].is_string())),
                "only a message that is not JSON, holds a NUL byte, or names no command, cannot be read", text);
        return 0;
    }
    require(carries_key, "only a message with the run's key is read", text);
    require(message.at("cmd") == call->name, "the command is the one named");
    require(call->args.is_object(), "the arguments are always an object");
    if (call->arguments_too_deep) {
        require(call->args.empty(), "arguments too deep are not kept");
        require(nesting(message) > 2, "only nested arguments are too deep");
    } else {
        require(nesting(call->args) <= static_cast<std::size_t>(max_json_nesting), "kept arguments are within the limit");
        const auto args = message.find("args");
        require(call->args == (args != message.end() && args->is_object() ? *args : json::object()),
                "the arguments are the message's object, or none");
        const auto written = write_json(call->args);
        require(written.has_value(), "kept arguments can be written");
        const std::string reply = reply_envelope(written);
        const json replied = json::parse(reply, nullptr, false);
        require(!replied.is_discarded() && replied.at("ok") == true && replied.at("value") == call->args,
                "a value envelope holds the value", reply);
    }
    return 0;
}
