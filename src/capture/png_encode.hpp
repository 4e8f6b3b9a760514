// PNG files of captured pictures, written in memory with the encoder's default settings.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/screen.hpp"
#include "lib/result.hpp"

namespace quellmark {

// The picture as an 8-bit RGBA PNG file; fails with the encoder's description (a picture
// without columns or rows cannot be written).
result<std::vector<std::uint8_t>> encode_png(const rgba_picture& picture);

}  // namespace quellmark
