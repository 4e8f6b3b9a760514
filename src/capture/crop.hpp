// Cutting a minimap region out of a monitor's picture.
#pragma once

#include <cstdint>

#include "capture/minimap_region.hpp"
#include "capture/screen.hpp"

namespace quellmark {

struct crop_rectangle {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;  // at least 1, even when the picture has no columns
    std::uint32_t height = 0;

    bool operator==(const crop_rectangle&) const = default;
};

// The region moved onto a picture of width × height and shortened to fit it: a region left
// of or above the picture keeps its size, one past the right or bottom edge is cut, one that
// starts beyond an edge becomes the last column or row, 1 pixel wide or high.
crop_rectangle clamp_region(const minimap_region& region, std::uint32_t width, std::uint32_t height);

// A copy of the part of `picture` that the rectangle covers; exactly the rectangle whenever
// the picture has pixels, and without columns or rows when it has none.
rgba_picture copy_rectangle(const rgba_picture& picture, const crop_rectangle& rectangle);

}  // namespace quellmark
