/*
 * Crops a minimap region out of a monitor picture: clamp_region moves the requested region onto
 * the picture one axis at a time, covered_part trims a rectangle to the picture, and
 * copy_rectangle copies the covered rows byte for byte.
 */
#include "capture/crop.hpp"

#include <algorithm>
#include <cstring>

namespace quellmark {
namespace {

// One axis: the start moved into [0, extent - 1] and the length cut to what is left, at least 1.
void clamp_axis(std::int32_t start, std::uint32_t length, std::uint32_t extent, std::uint32_t& clamped_start,
                std::uint32_t& clamped_length) {
    // With extent 0 the last index is 0 instead of wrapping below zero.
    const std::uint32_t last = extent == 0 ? 0 : extent - 1;
    clamped_start = std::min(static_cast<std::uint32_t>(std::max(start, 0)), last);
    // Example: start 1800 and length 300 on extent 1920 give length 120, while start 2000 becomes
    // 1919 with length 1; the inner min keeps the subtraction from wrapping when extent is 0.
    clamped_length = std::max(std::min(length, extent - std::min(clamped_start, extent)), std::uint32_t{1});
}

}  // namespace

crop_rectangle clamp_region(const minimap_region& region, std::uint32_t width, std::uint32_t height) {
    crop_rectangle rectangle;
    clamp_axis(region.x, region.width, width, rectangle.x, rectangle.width);
    clamp_axis(region.y, region.height, height, rectangle.y, rectangle.height);
    return rectangle;
}

crop_rectangle covered_part(const crop_rectangle& rectangle, std::uint32_t width, std::uint32_t height) {
    const auto covered = [](std::uint32_t start, std::uint32_t length, std::uint32_t extent) {
        return start >= extent ? 0 : std::min(length, extent - start);
    };
    return {rectangle.x, rectangle.y, covered(rectangle.x, rectangle.width, width),
            covered(rectangle.y, rectangle.height, height)};
}

rgba_picture copy_rectangle(const rgba_picture& picture, const crop_rectangle& rectangle) {
    const crop_rectangle covered = covered_part(rectangle, picture.width, picture.height);
    rgba_picture crop;
    crop.width = covered.width;
    crop.height = covered.height;
    crop.pixels.resize(std::size_t{crop.width} * crop.height * 4);
    const std::size_t row_bytes = std::size_t{crop.width} * 4;
    if (row_bytes == 0) return crop;
    for (std::uint32_t row = 0; row < crop.height; ++row) {
        // Byte offset of the row's first pixel, e.g. width 1920, x 10, y 5, row 0: (5 × 1920 + 10)
        // × 4 = 38440.
        const std::size_t from = ((std::size_t{rectangle.y} + row) * picture.width + rectangle.x) * 4;
        std::memcpy(crop.pixels.data() + row * row_bytes, picture.pixels.data() + from, row_bytes);
    }
    return crop;
}

}  // namespace quellmark
