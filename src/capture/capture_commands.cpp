// Screen capture commands (being built).
#include "lib/commands.hpp"

namespace quellmark {

asio::awaitable<command_result> capture_monitor_preview(call_context) { co_return fail("capture_monitor_preview is not available yet"); }
asio::awaitable<command_result> capture_minimap(call_context) { co_return fail("capture_minimap is not available yet"); }

}  // namespace quellmark
