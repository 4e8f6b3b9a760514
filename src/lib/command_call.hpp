// One command call as the shell hands it over, and what a command body is given.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/json.hpp"
#include "lib/result.hpp"
#include "lib/services.hpp"

namespace quellmark {

class blocking_threads;  // lib/blocking_threads.hpp

// A command's outcome: its reply written as JSON text, or its one error text.
using command_result = result<std::string>;

// What a reply keeps until it has been handed over to the page, if anything: the place on the
// lane for heavy work of the capture that made it, so that no more whole-screen replies exist at
// once than that lane makes at once, however slowly the window hands them over.
using kept_until_answered = std::shared_ptr<void>;

// Settles the page's promise; called exactly once, from any thread. `kept` is let go of once the
// reply has been handed over.
using responder = std::function<void(command_result, kept_until_answered kept)>;

struct command_call {
    std::string name;
    json args;           // the arguments object the page passed
    std::string window;  // label of the calling window; supplied by the shell, never by the page
    responder respond;
};

// What a command body reads: its call's arguments, its window and the platform seams, and
// where its blocking steps run: file reads and starting a process on `blocking`, screen capture
// and encoding, which hold a whole picture while they run, on `heavy_blocking`. What the body
// puts in `kept` goes to the responder with its reply.
struct call_context {
    const json& args;
    const std::string& window;
    const services& platform;
    blocking_threads& blocking;
    blocking_threads& heavy_blocking;
    kept_until_answered& kept;
};

}  // namespace quellmark
