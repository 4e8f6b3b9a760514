// Cutting a minimap region out of a monitor's picture.
#pragma once

#include <cstdint>

#include "capture/minimap_region.hpp"
#include "capture/screen.hpp"

namespace quellmark {

// The region moved onto a picture of width × height and shortened to fit it: a region left
// of or above the picture keeps its size, one past the right or bottom edge is cut, one that
// starts beyond an edge becomes the last column or row, 1 pixel wide or high. Width and height
// are at least 1, even when the picture has no columns or rows.
crop_rectangle clamp_region(const minimap_region& region, std::uint32_t width, std::uint32_t height);

// The part of the rectangle that lies on a picture of width × height: the rectangle itself
// whenever the picture has pixels, without columns or rows when it has none.
crop_rectangle covered_part(const crop_rectangle& rectangle, std::uint32_t width, std::uint32_t height);

// A copy of the part of `picture` that the rectangle covers; exactly the rectangle whenever
// the picture has pixels, and without columns or rows when it has none.
rgba_picture copy_rectangle(const rgba_picture& picture, const crop_rectangle& rectangle);

}  // namespace quellmark
