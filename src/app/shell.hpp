// What start-up uses of the desktop window shell; each platform layer implements `run_shell`.
#pragma once

#include <functional>
#include <string>

#include "app/app_context.hpp"
#include "lib/command_call.hpp"
#include "lib/result.hpp"

namespace quellmark {

// Given every command call the page makes that passes the shell's own checks; answers whether
// it took the call. Main thread; must not block.
using command_handler = std::function<bool(command_call&)>;

// Sets what the shell's helper processes inherit from this one. Called first thing, while the
// process has no other thread.
void prepare_shell_process();

// Runs the event loop on the calling thread, creates the context's window once the loop is
// ready and serves the page, handing each call to `handler`. Closing the window ends the process with code 0 without
// returning; an error is returned when the application cannot be built or started.
result<void> run_shell(command_handler handler, app_context context);

}  // namespace quellmark
