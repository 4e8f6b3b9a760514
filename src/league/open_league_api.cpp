// Opens the game's Live Client Data address in the player's browser, outside the window.
#include "league/league_commands.hpp"
#include "league/league_state.hpp"
#include "lib/blocking_threads.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

constexpr std::string_view open_failed = "failed to open local League API in the system browser: {}";
constexpr std::string_view no_opener = "this platform has no way to open an address";

}  // namespace

asio::awaitable<command_result> open_league_api(call_context call) {
    // Starting a process blocks: it runs on a thread for blocking work.
    const auto open = [&call]() -> result<void> {
        if (!call.platform.open_in_browser) return fail(std::string(no_opener));
        return call.platform.open_in_browser(std::string(live_client_data_urls[0]));
    };
    const auto opened = co_await call.blocking.run(open);
    if (!opened) co_return fail(fill_placeholders(open_failed, {opened.error()}));
    co_return write_json(json(nullptr));
}

}  // namespace quellmark
