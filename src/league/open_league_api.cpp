// Opens the game's Live Client Data address in the player's browser, outside the window.
#include "league/league_commands.hpp"
#include "league/league_state.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

constexpr std::string_view open_failed = "failed to open local League API in the system browser: {}";
constexpr std::string_view no_opener = "this platform has no way to open an address";

}  // namespace

asio::awaitable<command_result> open_league_api(call_context call) {
    const std::string address(live_client_data_urls[0]);
    const auto opened = call.platform.open_in_browser ? call.platform.open_in_browser(address)
                                                      : result<void>(fail(std::string(no_opener)));
    if (!opened) co_return fail(fill_placeholders(open_failed, {opened.error()}));
    co_return write_json(json(nullptr));
}

}  // namespace quellmark
