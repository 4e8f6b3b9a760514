// Converts the X server's image formats to RGBA, apart from any connection.
#include "platform/linux/x11_pixels.hpp"

#include <bit>
#include <cstring>

namespace quellmark {
namespace {

// One colour channel of a pixel value scaled to 8 bits.
struct channel {
    // Derived from the mask: `shift` is the channel's lowest bit, `bits` its width, `largest` its
    // top value. For a 5-bit red mask 0xf800 these are 11, 5 and 31.
    explicit channel(std::uint32_t mask)
        : mask(mask), shift(std::countr_zero(mask)), bits(std::popcount(mask)), largest((mask >> shift)) {}
    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & mask) >> shift;
        // Eight bits or more keep only the top eight: a 10-bit 1023 shifted right by 2 is 255.
        if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
        // Fewer bits are scaled to 0–255 with rounding: a 5-bit 16 gives (16·255 + 15) / 31 = 132.
        return static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
    }
    std::uint32_t mask;
    int shift;
    int bits;
    std::uint32_t largest;
};

}  // namespace

// Row bits are rounded up to a multiple of `scanline_pad` and then turned into bytes: a width of 3
// at 24 bits with a pad of 32 gives 72 → 96 bits, so 12 bytes.
std::size_t row_stride(const x11_pixel_format& format, std::uint32_t width) {
    const std::size_t bits = std::size_t{width} * format.bits_per_pixel;
    return (bits + format.scanline_pad - 1) / format.scanline_pad * format.scanline_pad / 8;
}

rgba_picture to_rgba(const std::uint8_t* data, const x11_pixel_format& format, std::uint32_t width, std::uint32_t height) {
    rgba_picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    to_rgba_rows(data, format, width, height, picture.pixels.data());
    return picture;
}

// `data` holds `height` rows, each `row_stride` bytes long. `out` gets width·height·4 bytes, with
// rows packed and no padding.
void to_rgba_rows(const std::uint8_t* data, const x11_pixel_format& format, std::uint32_t width, std::uint32_t height,
                  std::uint8_t* out) {
    const std::size_t stride = row_stride(format, width);
    const bool common = std::endian::native == std::endian::little && format.bits_per_pixel == 32 &&
                        format.lsb_first && format.red_mask == 0xff0000 &&
                        format.green_mask == 0xff00 && format.blue_mask == 0xff;
    if (common) {
        // 0x00RRGGBB little-endian words: the case of every usual 24- and 32-bit server. Whole
        // words keep this near a copy's speed.
        for (std::uint32_t row = 0; row < height; ++row) {
            const std::uint8_t* in = data + row * stride;
            for (std::uint32_t column = 0; column < width; ++column, in += 4, out += 4) {
                std::uint32_t pixel;
                std::memcpy(&pixel, in, 4);
                // Stored bytes B,G,R,X become R in the low byte, G in the middle and B at bit 16,
                // with alpha 0xff on top. Written little-endian, that is R,G,B,A.
                const std::uint32_t rgba = (pixel >> 16 & 0xff) | (pixel & 0xff00) | (pixel & 0xff) << 16 | 0xff000000u;
                std::memcpy(out, &rgba, 4);
            }
        }
        return;
    }
    const channel red(format.red_mask), green(format.green_mask), blue(format.blue_mask);
    const unsigned bytes_per_pixel = format.bits_per_pixel / 8;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* in = data + row * stride;
        for (std::uint32_t column = 0; column < width; ++column, in += bytes_per_pixel, out += 4) {
            std::uint32_t pixel = 0;
            for (unsigned i = 0; i < bytes_per_pixel; ++i) {
                // With `lsb_first` the first byte is the lowest. Otherwise the order is reversed,
                // so the 16-bit bytes F8,00 read as 0xf800.
                const unsigned byte = format.lsb_first ? i : bytes_per_pixel - 1 - i;
                pixel |= std::uint32_t{in[byte]} << (8 * i);
            }
            out[0] = red(pixel);
            out[1] = green(pixel);
            out[2] = blue(pixel);
            out[3] = 0xff;
        }
    }
}

}  // namespace quellmark
