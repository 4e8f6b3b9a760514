// The shell's side of the page bridge, apart from any web view: reading a posted call, the
// shell's own refusals, and the reply envelope the page-side interface unwraps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/command_call.hpp"

namespace quellmark {

// Prefix of the shell's own built-in command sets ("plugin:window|set_title"), which never
// reach the command handler.
inline constexpr std::string_view shell_plugin_prefix = "plugin:";

// A fresh random key for this run; only the page's own scripts are given it.
std::string make_bridge_key();

// The page-side global injected at document start: `window.__QUELLMARK_SHELL__`.
std::string bridge_global_script(std::string_view key);

struct posted_call {
    std::string name;
    json args;  // always an object
    // Arguments nest deeper than the JSON writer may walk: the call is refused, not run.
    bool arguments_too_deep = false;
    // Why a message that carries the run's key cannot be read as a call (its text is not JSON the
    // reader takes, or it names no command): it is refused with this text, never run.
    std::optional<std::string> unreadable = std::nullopt;
};

// How much of the posted string `text` holds: all of it, or only its start, up to an unpaired
// surrogate (half of a surrogate pair standing alone), which UTF-8 cannot hold.
enum class posted_text { whole, up_to_unpaired_surrogate };

// Reads the JSON text `{"key":…,"cmd":…,"args":{…}}` the page posted, all of `text` (a NUL byte
// included). Nothing when it does not carry `key`: such a message is dropped unanswered. A message
// whose text breaks off after it has shown the key (the reader refuses, say, the escape of half of
// a surrogate pair, which the page's JSON writer does write; a raw NUL byte; the unpaired
// surrogate that ends a text read only `up_to_unpaired_surrogate`) is the page's own and is read
// as `unreadable`, so that it still gets its answer.
std::optional<posted_call> read_posted_call(std::string_view text, std::string_view key, posted_text read = posted_text::whole);

// The shell's refusal of a call before it reaches the handler, if any: a message that cannot be
// read as a call, a plug-in command (the page is granted none), or arguments nested too deeply
// to be handled.
std::optional<std::string> shell_refusal(const posted_call& call);

// "Command {} not found"
std::string command_not_found(std::string_view name);

// {"ok":true,"value":…} or {"ok":false,"error":"…"}
std::string reply_envelope(const command_result& outcome);

}  // namespace quellmark
