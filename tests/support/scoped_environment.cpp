/*
 * Sets or removes environment variables for an object's lifetime: the constructor saves each
 * name's current value, or its absence, before applying the new one, and the destructor puts the
 * saved values back in reverse order.
 */
#include "scoped_environment.hpp"

#include <cstdlib>

namespace quellmark::testing {
namespace {

// A missing value unsets, so restoring a variable that was absent removes it instead of setting it
// empty.
void set_variable(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace

scoped_environment::scoped_environment(const variable_values& values) {
    for (const auto& [name, value] : values) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        set_variable(name, value);
    }
}

scoped_environment::~scoped_environment() {
    // Backwards, so that a name given twice ends with the value it had first.
    for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) set_variable(entry->first, entry->second);
}

variable_values every_proxy_variable(const std::string& proxy_url) {
    variable_values values;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        values.emplace_back(name, proxy_url);
    for (const char* name : {"no_proxy", "NO_PROXY"}) values.emplace_back(name, std::nullopt);
    return values;
}

}  // namespace quellmark::testing
