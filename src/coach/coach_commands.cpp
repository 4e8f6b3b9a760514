// Coach engine client command (being built).
#include "lib/commands.hpp"

namespace quellmark {

asio::awaitable<command_result> send_coach_request(call_context) { co_return fail("send_coach_request is not available yet"); }

}  // namespace quellmark
