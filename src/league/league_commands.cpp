// League client bridge commands (being built).
#include "lib/commands.hpp"

namespace quellmark {

asio::awaitable<command_result> get_league_state(call_context) { co_return fail("get_league_state is not available yet"); }
asio::awaitable<command_result> open_league_api(call_context) { co_return fail("open_league_api is not available yet"); }

}  // namespace quellmark
