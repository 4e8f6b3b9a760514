// The pixels of an X server's Z-pixmap image as RGBA: the server's own format, passed as a plain
// record so the conversion needs no connection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/screen.hpp"

namespace quellmark {

// What the server's setup and the image's visual say about its pixels.
struct x11_pixel_format {
    unsigned bits_per_pixel = 0;  // 16, 24 or 32
    unsigned scanline_pad = 0;    // rows are padded to a multiple of this many bits
    bool lsb_first = true;        // the image byte order: least significant byte first
    std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};

// Bytes from the start of one row to the start of the next.
std::size_t row_stride(const x11_pixel_format& format, std::uint32_t width);

// The image (rows padded to the scanline unit, `row_stride` × `height` bytes) as RGBA with
// opaque alpha; each channel scaled to 8 bits, whatever its width in the mask.
rgba_picture to_rgba(const std::uint8_t* data, const x11_pixel_format& format, std::uint32_t width,
                     std::uint32_t height);

// The same conversion into `out`, `width` × `height` × 4 bytes already there: one band of rows of
// a picture read in bands.
void to_rgba_rows(const std::uint8_t* data, const x11_pixel_format& format, std::uint32_t width, std::uint32_t height,
                  std::uint8_t* out);

}  // namespace quellmark
