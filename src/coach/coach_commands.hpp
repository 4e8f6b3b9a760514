// The Coach Engine command. It runs as one task on the runtime, reads its own arguments and ends
// with its reply or one error text; it throws nothing across this boundary.
#pragma once

#include <string_view>

#include <asio/awaitable.hpp>

#include "lib/command_call.hpp"

namespace quellmark {

// The name the page calls the command by; argument rejections quote it too.
namespace command_name {
inline constexpr std::string_view send_coach_request = "send_coach_request";
}  // namespace command_name

asio::awaitable<command_result> send_coach_request(call_context call);

}  // namespace quellmark
