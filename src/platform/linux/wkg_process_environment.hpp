// Variables this process adds to its environment for the web view's own processes, and the
// environment without them for the programs it starts on the player's behalf.
#pragma once

#include "platform/linux/wkg_handle.hpp"

namespace quellmark::wkg {

// Sets `name` to `value` in this process's environment, which the web view's processes inherit
// when they start, unless the player's environment has it already: his value stays. Call while
// the process has one thread, before anything reads the environment on another.
void set_for_web_processes(const char* name, const char* value);

// This process's environment without the variables that set_for_web_processes added: what a
// program started for the player (his browser) gets, as NAME=value texts. Any thread.
handle<gchar*, &g_strfreev> player_environment();

}  // namespace quellmark::wkg
