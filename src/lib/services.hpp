// The seams through which commands reach the machine: the program fills them with this
// platform's layer, tests with stand-ins that count or record.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/result.hpp"

namespace quellmark {

class screen;  // monitors and their pictures (capture/screen.hpp)

struct services {
    std::shared_ptr<screen> display;
    // Opens an address in the system browser without waiting for it; fails with the reason.
    std::function<result<void>(const std::string& address)> open_in_browser;
};

// This platform's layer (platform/…).
services platform_services();

}  // namespace quellmark
