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

// A rectangle of a monitor's picture, in its pixels, counted from the monitor's top-left corner.
struct crop_rectangle {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const crop_rectangle&) const = default;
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

    // The whole area of a listed monitor, neither scaled nor cut: `which.width` × `which.height`.
    virtual result<rgba_picture> capture_monitor(const monitor& which) = 0;

    // Only `area` of a listed monitor: the same pixels as that rectangle of `capture_monitor`'s
    // picture, without reading the rest of the monitor. `area` must lie within the monitor; an
    // area without columns or rows gives a picture of that size without pixels.
    virtual result<rgba_picture> capture_area(const monitor& which, const crop_rectangle& area) = 0;
};

}  // namespace quellmark
