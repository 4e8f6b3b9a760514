// Runs one command call through the real dispatcher and waits for its promise to settle.
#pragma once

#include <chrono>
#include <future>
#include <string>

#include "lib/dispatcher.hpp"
#include "lib/shell_bridge.hpp"

namespace quellmark::testing {

// The command's reply or rejection text, as the page would receive it; a name the dispatcher
// does not take gives the shell's "Command {} not found" rejection.
inline command_result dispatch(command_host& host, std::string name, json args = json::object(),
                               std::chrono::seconds limit = std::chrono::seconds(120)) {
    auto settled = std::make_shared<std::promise<command_result>>();
    auto future = settled->get_future();
    command_call call{std::move(name), std::move(args), "main", [settled](command_result r) { settled->set_value(std::move(r)); }};
    if (!invoke_handler(host, call)) return fail(command_not_found(call.name));
    if (future.wait_for(limit) != std::future_status::ready) return fail("test: no reply within the limit");
    return future.get();
}

}  // namespace quellmark::testing
