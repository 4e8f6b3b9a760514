// The X image formats a server may hand out, each turned into RGBA without a server.
#include "platform/linux/x11_pixels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quellmark {
namespace {

struct format_case {
    std::string name;
    x11_pixel_format format;
    std::array<std::uint32_t, 3> pixels;  // pixel values as the masks read them
    std::array<std::array<std::uint8_t, 3>, 3> expected;  // RGB of each
};

// Rows of the three pixels, written in the format's byte order and padded to its scanline unit
// with bytes the conversion must skip.
std::vector<std::uint8_t> server_image(const format_case& c, std::uint32_t rows) {
    const std::size_t stride = row_stride(c.format, 3);
    const unsigned bytes_per_pixel = c.format.bits_per_pixel / 8;
    std::vector<std::uint8_t> image(stride * rows, 0xaa);
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            for (unsigned i = 0; i < bytes_per_pixel; ++i) {
                const unsigned byte = c.format.lsb_first ? i : bytes_per_pixel - 1 - i;
                image[row * stride + column * bytes_per_pixel + byte] =
                    static_cast<std::uint8_t>(c.pixels[column] >> (8 * i));
            }
        }
    }
    return image;
}

TEST(X11Pixels, TurnsEveryServerFormatIntoOpaqueRgba) {
    constexpr bool lsb = true, msb = false;
    const format_case cases[] = {
        {"32-bit BGRX, least significant byte first", {32, 32, lsb, 0xff0000, 0xff00, 0xff},
         {0x00123456, 0xffffffff, 0x00ff0001}, {{{0x12, 0x34, 0x56}, {0xff, 0xff, 0xff}, {0xff, 0x00, 0x01}}}},
        {"32-bit XRGB, most significant byte first", {32, 32, msb, 0xff0000, 0xff00, 0xff},
         {0x00123456, 0xff000000, 0x00ff0001}, {{{0x12, 0x34, 0x56}, {0x00, 0x00, 0x00}, {0xff, 0x00, 0x01}}}},
        {"32-bit with red in the low byte", {32, 32, lsb, 0xff, 0xff00, 0xff0000},
         {0x00123456, 0x000000ff, 0x00ff0001}, {{{0x56, 0x34, 0x12}, {0xff, 0x00, 0x00}, {0x01, 0x00, 0xff}}}},
        {"24-bit packed, rows padded to 32 bits", {24, 32, lsb, 0xff0000, 0xff00, 0xff},
         {0x123456, 0xabcdef, 0x000001}, {{{0x12, 0x34, 0x56}, {0xab, 0xcd, 0xef}, {0x00, 0x00, 0x01}}}},
        {"24-bit packed, most significant byte first", {24, 32, msb, 0xff0000, 0xff00, 0xff},
         {0x123456, 0xabcdef, 0x000001}, {{{0x12, 0x34, 0x56}, {0xab, 0xcd, 0xef}, {0x00, 0x00, 0x01}}}},
        // 5 and 6 bit channels stretch to the full 8-bit range, rounded.
        {"16-bit 565, least significant byte first", {16, 32, lsb, 0xf800, 0x07e0, 0x001f},
         {0xf800, 0x8408, 0xffff}, {{{0xff, 0x00, 0x00}, {132, 130, 66}, {0xff, 0xff, 0xff}}}},
        {"16-bit 565, most significant byte first", {16, 32, msb, 0xf800, 0x07e0, 0x001f},
         {0x07e0, 0x8408, 0x001f}, {{{0x00, 0xff, 0x00}, {132, 130, 66}, {0x00, 0x00, 0xff}}}},
        // 10-bit channels keep their top eight bits.
        {"30-bit 10-10-10, least significant byte first", {32, 32, lsb, 0x3ff00000, 0x000ffc00, 0x000003ff},
         {0x3ff80004, 0x3fffffff, 0x000013ff}, {{{0xff, 0x80, 0x01}, {0xff, 0xff, 0xff}, {0x00, 0x01, 0xff}}}},
        {"30-bit 10-10-10, most significant byte first", {32, 32, msb, 0x3ff00000, 0x000ffc00, 0x000003ff},
         {0x3ff80004, 0x00000000, 0x000013ff}, {{{0xff, 0x80, 0x01}, {0x00, 0x00, 0x00}, {0x00, 0x01, 0xff}}}},
    };
    constexpr std::uint32_t rows = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = server_image(c, rows);
        const rgba_picture picture = to_rgba(image.data(), c.format, 3, rows);
        ASSERT_EQ(picture.width, 3u);
        ASSERT_EQ(picture.height, rows);
        ASSERT_EQ(picture.pixels.size(), 3u * rows * 4);
        for (std::uint32_t row = 0; row < rows; ++row) {
            for (std::size_t column = 0; column < 3; ++column) {
                const std::uint8_t* rgba = &picture.pixels[(row * 3 + column) * 4];
                const auto& want = c.expected[column];
                EXPECT_EQ((std::array<int, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}),
                          (std::array<int, 4>{want[0], want[1], want[2], 0xff}))
                    << "row " << row << ", pixel " << column;
            }
        }
    }
}

TEST(X11Pixels, RowStrideRoundsUpToTheScanlineUnit) {
    EXPECT_EQ(row_stride({24, 32, true, 0xff0000, 0xff00, 0xff}, 3), 12u);  // 9 bytes of pixels
    EXPECT_EQ(row_stride({16, 32, true, 0xf800, 0x07e0, 0x1f}, 3), 8u);     // 6 bytes of pixels
    EXPECT_EQ(row_stride({32, 32, true, 0xff0000, 0xff00, 0xff}, 3), 12u);
    EXPECT_EQ(row_stride({16, 8, true, 0xf800, 0x07e0, 0x1f}, 3), 6u);
}

}  // namespace
}  // namespace quellmark
