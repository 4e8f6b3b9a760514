// Environment variables set or removed for the life of an object and put back afterwards, for
// tests of code that reads the environment (the lockfile search, proxies, the opener's PATH).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quellmark::testing {

// Names and values; a missing value removes the variable.
using variable_values = std::vector<std::pair<std::string, std::optional<std::string>>>;

class scoped_environment {
  public:
    explicit scoped_environment(const variable_values& values);
    ~scoped_environment();  // restores every variable it touched, as it was before
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

  private:
    variable_values saved_;
};

// Every variable through which an HTTP client may be told to use a proxy, in lower and upper
// case, set to `proxy_url`; the variables that exempt hosts from the proxy are removed.
variable_values every_proxy_variable(const std::string& proxy_url);

}  // namespace quellmark::testing
