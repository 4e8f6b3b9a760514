// The engine settings the web view's processes inherit, kept out of every other program started.
#include "platform/linux/wkg_process_environment.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace quellmark::wkg {
namespace {

// Filled while the process has one thread, only read afterwards: the threads that start programs
// later are created after it and see it whole, with no lock.
std::vector<std::string>& added_names() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void set_for_web_processes(const char* name, const char* value) {
    if (std::getenv(name) != nullptr) return;
    setenv(name, value, /*replace=*/0);
    added_names().emplace_back(name);
}

handle<gchar*, &g_strfreev> player_environment() {
    gchar** environment = g_get_environ();
    for (const std::string& name : added_names()) environment = g_environ_unsetenv(environment, name.c_str());
    return handle<gchar*, &g_strfreev>(environment);
}

}  // namespace quellmark::wkg
