// The command dispatcher: the one place where the page's calls become tasks on the runtime.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "lib/command_call.hpp"
#include "lib/runtime.hpp"
#include "lib/services.hpp"

namespace quellmark {

struct command_host {
    runtime& workers;
    services platform;
};

// Main thread. When the name is one of the seven, moves the call into a new task on the
// runtime and answers true at once; otherwise leaves the call untouched and answers false
// (the shell then refuses it with "Command {} not found").
bool invoke_handler(command_host& host, command_call& call);

// Makes one call as the page would and waits for its outcome: the reply, the rejection, or the
// shell's "Command {} not found" for a name it does not take; nothing when no outcome came within
// `limit` (no limit when none is given). Blocks the calling thread: for the developer tool and the
// tests, never for the shell's main thread.
std::optional<command_result> invoke_and_wait(command_host& host, std::string name, json args,
                                              std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace quellmark
