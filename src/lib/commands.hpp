// The seven command bodies. Each runs as one task on the runtime, reads its own arguments and
// ends with its reply or one error text; none throws across this boundary.
#pragma once

#include <string_view>

#include <asio/awaitable.hpp>

#include "lib/command.hpp"

namespace quellmark {

// The names the page calls the commands by; argument rejections quote them too.
namespace command_name {
inline constexpr std::string_view get_desktop_status = "get_desktop_status";
inline constexpr std::string_view get_demo_token = "get_demo_token";
inline constexpr std::string_view get_league_state = "get_league_state";
inline constexpr std::string_view open_league_api = "open_league_api";
inline constexpr std::string_view send_coach_request = "send_coach_request";
inline constexpr std::string_view capture_monitor_preview = "capture_monitor_preview";
inline constexpr std::string_view capture_minimap = "capture_minimap";
}  // namespace command_name

asio::awaitable<command_result> get_desktop_status(call_context call);  // lib/desktop_commands.cpp
asio::awaitable<command_result> get_demo_token(call_context call);      // lib/desktop_commands.cpp
asio::awaitable<command_result> get_league_state(call_context call);    // league/
asio::awaitable<command_result> open_league_api(call_context call);     // league/
asio::awaitable<command_result> send_coach_request(call_context call);  // coach/
asio::awaitable<command_result> capture_monitor_preview(call_context call);  // capture/
asio::awaitable<command_result> capture_minimap(call_context call);          // capture/

}  // namespace quellmark
