// The desktop status and demo token commands, and the records they write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "lib/command_call.hpp"

namespace quellmark {

// The names the page calls the commands by.
namespace command_name {
inline constexpr std::string_view get_desktop_status = "get_desktop_status";
inline constexpr std::string_view get_demo_token = "get_demo_token";
}  // namespace command_name

// Each runs as one task on the runtime and ends with its reply; neither fails.
asio::awaitable<command_result> get_desktop_status(call_context call);
asio::awaitable<command_result> get_demo_token(call_context call);

// The fixed speech sentence of the desktop status.
extern const char* const desktop_speech_message;

// {"ok":true,"platform":…,"speech":{…}}; the platform the program was built for.
std::string serialize_desktop_status();

// Where a shipped "demo-token.txt" is looked for, in order: beside the executable, in its
// "resources" folder, in the working directory and in its parent. Not normalised.
std::vector<std::filesystem::path> demo_token_candidates();

// The first candidate that reads as valid UTF-8, trimmed of white space; empty when none does.
std::string read_demo_token();

}  // namespace quellmark
