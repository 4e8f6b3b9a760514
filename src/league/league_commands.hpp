// The League client bridge's commands. Each runs as one task on the runtime, reads its own
// arguments and ends with its reply or one error text; none throws across this boundary.
#pragma once

#include <string_view>

#include <asio/awaitable.hpp>

#include "lib/command_call.hpp"

namespace quellmark {

// The names the page calls the commands by; argument rejections quote them too.
namespace command_name {
inline constexpr std::string_view get_league_state = "get_league_state";
inline constexpr std::string_view open_league_api = "open_league_api";
}  // namespace command_name

asio::awaitable<command_result> get_league_state(call_context call);
asio::awaitable<command_result> open_league_api(call_context call);

}  // namespace quellmark
