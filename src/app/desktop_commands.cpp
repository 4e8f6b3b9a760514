/*
 * Answers two page commands. The desktop status is a fixed JSON record that names the build
 * platform and reports speech input as unavailable. The demo token is read from the first usable
 * file in a fixed list of places. The status is built inside the task itself, while the token read
 * is handed to the blocking-work thread and awaited, so file access never stalls a runtime worker.
 */
#include "app/desktop_commands.hpp"

#include <optional>

#include "app/paths.hpp"
#include "lib/blocking_threads.hpp"
#include "lib/files.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

#if defined(_WIN32)
constexpr const char* build_platform = "windows";
#elif defined(__APPLE__)
constexpr const char* build_platform = "macos";
#else
constexpr const char* build_platform = "linux";
#endif

// Speech is reported as unavailable, with typed questions as the mode, and carries the shared
// message so the page can show the reason.
ordered_json speech_status() {
    ordered_json speech;
    speech["available"] = false;
    speech["mode"] = "typed_question";
    speech["message"] = desktop_speech_message;
    return speech;
}

}  // namespace

const char* const desktop_speech_message =
    "Native audio capture and speech-to-text (STT) are disabled in this quick demo of the desktop app. "
    "Use typed or sample coach requests while local STT is wired in next.";

std::string serialize_desktop_status() {
    ordered_json status;
    status["ok"] = true;
    status["platform"] = build_platform;
    status["speech"] = speech_status();
    return status.dump();
}

std::vector<std::filesystem::path> demo_token_candidates() {
    std::vector<std::filesystem::path> candidates;
    // If the executable's path is unknown or has no parent, only the working-directory candidates
    // remain; if both are unknown, the list is empty and the token comes back empty.
    if (const auto executable = executable_path(); executable && executable->has_parent_path()) {
        const auto folder = executable->parent_path();
        candidates.push_back(folder / "demo-token.txt");
        candidates.push_back(folder / "resources" / "demo-token.txt");
    }
    if (const auto directory = working_directory()) {
        candidates.push_back(*directory / "demo-token.txt");
        candidates.push_back(*directory / ".." / "demo-token.txt");
    }
    return candidates;
}

std::string read_demo_token() {
    for (const auto& path : demo_token_candidates()) {
        const auto bytes = read_whole_file(path);
        // A missing file, a failed read or bytes that are not valid UTF-8 move on to the next
        // candidate; a readable but blank file still wins and yields an empty token.
        if (!bytes || !is_valid_utf8(*bytes)) continue;
        return std::string(trim_white_space(*bytes));
    }
    return {};
}

asio::awaitable<command_result> get_desktop_status(call_context) { co_return serialize_desktop_status(); }

asio::awaitable<command_result> get_demo_token(call_context call) {
    // File reads block: they run on a thread for blocking work.
    const auto token = co_await call.blocking.run(&read_demo_token);
    co_return write_json(json(token));
}

}  // namespace quellmark
