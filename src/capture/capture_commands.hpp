// The screen capture commands. Each runs as one task on the runtime, reads its own arguments and
// ends with its reply or one error text; none throws across this boundary.
#pragma once

#include <string_view>

#include <asio/awaitable.hpp>

#include "lib/command_call.hpp"

namespace quellmark {

// The names the page calls the commands by; argument rejections quote them too.
namespace command_name {
inline constexpr std::string_view capture_monitor_preview = "capture_monitor_preview";
inline constexpr std::string_view capture_minimap = "capture_minimap";
}  // namespace command_name

asio::awaitable<command_result> capture_monitor_preview(call_context call);
asio::awaitable<command_result> capture_minimap(call_context call);

}  // namespace quellmark
