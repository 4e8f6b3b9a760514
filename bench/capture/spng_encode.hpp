// spng at its default settings, the other well-kept PNG encoder, for comparing against the
// program's own encoder on captured pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/screen.hpp"
#include "lib/result.hpp"

namespace quellmark::bench {

// The picture as an 8-bit RGBA PNG file, or spng's description of its refusal.
result<std::vector<std::uint8_t>> encode_png_with_spng(const rgba_picture& picture);

}  // namespace quellmark::bench
