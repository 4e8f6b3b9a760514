// Handing an address to the desktop's browser: the League API command's opener, implemented by the
// platform layer.
#pragma once

#include <string>

#include "lib/result.hpp"

namespace quellmark {

// Starts the desktop's opener with the address as its one argument, without a shell and
// without waiting for it, and leaves no child process behind. Fails with the system's reason
// when the opener cannot be started. Blocks only while the opener is being started.
result<void> open_in_system_browser(const std::string& address);

}  // namespace quellmark
