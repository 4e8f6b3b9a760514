// The screen seam: the monitors of this machine and their pictures. The platform layer
// implements it (X11 on Linux); tests put counting stand-ins in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/result.hpp"

namespace quellmark {

// One monitor's area on the screen, in device pixels.
struct monitor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float scale_factor = 1.0f;  // device pixels per logical pixel (1.5 at 150 %)
};

// 8-bit RGBA, rows top to bottom, 4 bytes per pixel, no padding between rows.
struct rgba_picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Any thread, any number of calls at once: each call opens what it needs and releases it
// before returning, so calls share nothing. Errors are the facility's own one-line description.
class screen {
  public:
    virtual ~screen() = default;

    // The monitors in a stable order: the same order for as long as the layout is unchanged.
    virtual result<std::vector<monitor>> list_monitors() = 0;

    // The whole area of a listed monitor, neither scaled nor cut.
    virtual result<rgba_picture> capture_monitor(const monitor& which) = 0;
};

}  // namespace quellmark
