// The seven command bodies. Each runs as one task on the runtime, reads its own arguments and
// ends with its reply or one error text; none throws across this boundary.
#pragma once

#include <asio/awaitable.hpp>

#include "lib/command.hpp"

namespace quellmark {

asio::awaitable<command_result> get_desktop_status(call_context call);  // lib/desktop_commands.cpp
asio::awaitable<command_result> get_demo_token(call_context call);      // lib/desktop_commands.cpp
asio::awaitable<command_result> get_league_state(call_context call);    // league/
asio::awaitable<command_result> open_league_api(call_context call);     // league/
asio::awaitable<command_result> send_coach_request(call_context call);  // coach/
asio::awaitable<command_result> capture_monitor_preview(call_context call);  // capture/
asio::awaitable<command_result> capture_minimap(call_context call);          // capture/

}  // namespace quellmark
