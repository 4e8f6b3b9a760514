// The window icon the program carries compressed: its pixels are the generator's, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "app/app_context.hpp"
#include "window_icon_art.hpp"

namespace quellmark {
namespace {

TEST(window_icon, decompresses_to_the_generators_pixels) {
    const window_icon icon = embedded_window_icon();
    EXPECT_EQ(icon.width, 512u);
    EXPECT_EQ(icon.height, 512u);
    // The executable holds the compressed form alone, a small fraction of the raw picture.
    EXPECT_LT(icon.rgba_brotli.size(), 64u * 1024);
    const auto pixels = window_icon_pixels(icon);
    ASSERT_TRUE(pixels) << pixels.error();
    const auto drawn = draw_window_icon();
    ASSERT_EQ(pixels->size(), drawn.size());
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), reinterpret_cast<const std::uint8_t*>(pixels->data())));
}

TEST(window_icon, bytes_that_do_not_decode_to_the_picture_are_refused) {
    const window_icon embedded = embedded_window_icon();
    const auto cut = embedded.rgba_brotli.first(embedded.rgba_brotli.size() / 2);
    EXPECT_FALSE(window_icon_pixels({512, 512, cut}));
    // Decodes in full, but to a picture of another size.
    EXPECT_FALSE(window_icon_pixels({256, 256, embedded.rgba_brotli}));
    const unsigned char noise[] = {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02};
    EXPECT_FALSE(window_icon_pixels({512, 512, noise}));
}

}  // namespace
}  // namespace quellmark
