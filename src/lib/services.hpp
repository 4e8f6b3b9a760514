// The seams through which commands reach the machine: the program fills them with this
// platform's layer, tests with stand-ins that count or record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace quellmark {

class screen;  // monitors and their pictures (capture/screen.hpp)

struct services {
    std::shared_ptr<screen> display;
    // Opens an address in the system browser without waiting for it; fails with the reason.
    std::function<result<void>(const std::string& address)> open_in_browser;
    // Tests only: a shorter time limit for the Coach Engine's requests than the product's 90 s.
    std::optional<std::uint64_t> coach_timeout_ms_override;
};

// This platform's layer (platform/…).
services platform_services();

}  // namespace quellmark
