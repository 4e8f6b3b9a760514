// Runs one command call through the real dispatcher and waits for its promise to settle.
#pragma once

#include <chrono>
#include <string>

#include "app/dispatcher.hpp"

namespace quellmark::testing {

// The command's reply or rejection text, as the page would receive it; a name the dispatcher
// does not take gives the shell's "Command {} not found" rejection.
inline command_result dispatch(command_host& host, std::string name, json args = json::object(),
                               std::chrono::seconds limit = std::chrono::seconds(120)) {
    auto outcome = invoke_and_wait(host, std::move(name), std::move(args), limit);
    if (!outcome) return fail("test: no reply within the limit");
    return std::move(*outcome);
}

}  // namespace quellmark::testing
