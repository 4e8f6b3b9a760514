// One command call as the shell hands it over, and what a command body is given.
#pragma once

#include <functional>
#include <string>

#include "lib/json.hpp"
#include "lib/result.hpp"
#include "lib/services.hpp"

namespace quellmark {

class blocking_threads;  // lib/blocking_threads.hpp

// A command's outcome: its reply written as JSON text, or its one error text.
using command_result = result<std::string>;

// Settles the page's promise; called exactly once, from any thread.
using responder = std::function<void(command_result)>;

struct command_call {
    std::string name;
    json args;           // the arguments object the page passed
    std::string window;  // label of the calling window; supplied by the shell, never by the page
    responder respond;
};

// What a command body reads: its call's arguments, its window and the platform seams, and
// where its blocking steps run: file reads and starting a process on `blocking`, screen capture
// and encoding, which hold a whole picture while they run, on `heavy_blocking`.
struct call_context {
    const json& args;
    const std::string& window;
    const services& platform;
    blocking_threads& blocking;
    blocking_threads& heavy_blocking;
};

}  // namespace quellmark
