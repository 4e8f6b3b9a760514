// The window shell on WebKitGTK (being built).
#include "lib/shell.hpp"

namespace quellmark {

shell_builder make_shell_builder() {
    return shell_builder{[](command_call&) { return false; }};
}

void set_command_handler(shell_builder& builder, command_handler handler) { builder.handler = std::move(handler); }

result<void> run_shell(shell_builder, app_context) { return fail("the window shell is not built yet"); }

}  // namespace quellmark
