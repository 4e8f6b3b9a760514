// The window icon's artwork: a gold diamond in a teal frame on a dark four-corner gradient.
#pragma once

#include <cstdint>
#include <vector>

namespace quellmark {

inline constexpr std::uint32_t window_icon_size = 512;

// RGBA pixels, row by row, of a square icon of the given size (512 for the window).
std::vector<std::uint8_t> draw_window_icon(std::uint32_t size = window_icon_size);

}  // namespace quellmark
