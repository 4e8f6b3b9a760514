// Both capture commands on a real X server: a private Xvfb with two monitors and a pattern in
// which every pixel tells where on the screen it lies.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "capture/command_harness.hpp"
#include "capture/xvfb_server.hpp"
#include "platform/linux/x11_screen.hpp"
#include "x11_paint.hpp"

namespace quellmark {
namespace {

using quellmark::testing::decode_reply_image;

// Red and green: the low bytes of x and y; blue: their high nibbles.
std::array<std::uint8_t, 4> pattern_at(std::uint32_t x, std::uint32_t y) {
    // Example: screen pixel (1925, 127) gives red 133, green 127 and blue 7. The 12 bits kept per
    // axis tell apart every position up to 4095, which covers the 3840 × 1200 screen.
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 4),
            0xff};
}

rgba_picture pattern_picture(std::uint32_t width, std::uint32_t height) {
    // Pixels are row-major at four bytes each, the same layout pixels_off_pattern reads from
    // decoded and captured pictures.
    rgba_picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto pixel = pattern_at(x, y);
            std::copy(pixel.begin(), pixel.end(), picture.pixels.begin() + (std::size_t{y} * width + x) * 4);
        }
    }
    return picture;
}

// The number of pixels of `picture` that differ from the screen pattern at (left, top) onwards;
// all of them, counted as one at least, when the picture did not decode.
std::size_t pixels_off_pattern(const rgba_picture& picture, std::uint32_t left, std::uint32_t top) {
    // A picture with no pixels counts as one wrong pixel, so an image that failed to decode can
    // never pass an expectation of zero.
    if (picture.pixels.empty()) return 1;
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // Picture coordinates plus the offset give the screen position whose pattern this
            // pixel should hold.
            const auto expected = pattern_at(left + x, top + y);
            wrong += !std::equal(expected.begin(), expected.end(), picture.pixels.begin() + (std::size_t{y} * picture.width + x) * 4);
        }
    }
    return wrong;
}

// Monitors are found by their x origin, so the test does not depend on the order of the listing.
// When no monitor matches it returns size(), which the callers' ASSERT_LT rejects.
std::size_t index_of(const std::vector<monitor>& monitors, std::int32_t x) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].x == x) return i;
    }
    return monitors.size();
}

// Screen 3840 × 1200: "left" 1920 × 1200 at (0, 0) and "right" 1920 × 1080 at (1920, 120).
class two_monitors : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One Xvfb serves every test in the suite. It is released from its unique_ptr into a
        // static pointer and deleted in TearDownTestSuite. If it fails to start, the pointer stays
        // null and SetUp stops each test.
        server = quellmark::testing::xvfb_server::start("3840x1200x24").release();
        ASSERT_NE(server, nullptr) << "Xvfb did not start";
        // The first monitor takes the server's one output, so no automatic monitor is left.
        ASSERT_TRUE(server->xrandr({"--setmonitor", "left", "1920/508x1200/318+0+0", "screen"}));
        // The right monitor sits 120 pixels down and is 120 pixels shorter, so its bottom edge
        // meets the screen's bottom at 120 + 1080 = 1200.
        ASSERT_TRUE(server->xrandr({"--setmonitor", "right", "1920/508x1080/286+1920+120", "none"}));
        // The pattern is painted once over the whole root, so any capture from either monitor can
        // be checked against pattern_at.
        ASSERT_TRUE(quellmark::testing::paint_root(server->display_name(), pattern_picture(3840, 1200)));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server, nullptr);
        // Each test gets a fresh screen and harness on the shared server, and looks up the two
        // monitors again by their x origins, 0 and 1920.
        display = make_x11_screen(server->display_name());
        harness = std::make_unique<quellmark::testing::command_harness>(services{display, {}});
        const auto monitors = display->list_monitors();
        ASSERT_TRUE(monitors) << monitors.error();
        listed = *monitors;
        left = index_of(listed, 0);
        right = index_of(listed, 1920);
        ASSERT_LT(left, listed.size());
        ASSERT_LT(right, listed.size());
    }

    inline static quellmark::testing::xvfb_server* server = nullptr;
    std::shared_ptr<screen> display;
    std::unique_ptr<quellmark::testing::command_harness> harness;
    std::vector<monitor> listed;
    std::size_t left = 0;
    std::size_t right = 0;
};

TEST_F(two_monitors, lists_both_monitors_with_their_areas) {
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[left].y, 0);
    EXPECT_EQ(listed[left].width, 1920u);
    EXPECT_EQ(listed[left].height, 1200u);
    EXPECT_EQ(listed[right].y, 120);
    EXPECT_EQ(listed[right].width, 1920u);
    EXPECT_EQ(listed[right].height, 1080u);
    // With no Xft.dpi resource set, the scale factor is 1.0.
    EXPECT_EQ(listed[right].scale_factor, 1.0f);
    // A second listing must give the right monitor the same index, so an index read once still
    // holds for later calls.
    const auto again = display->list_monitors();
    ASSERT_TRUE(again);
    EXPECT_EQ(index_of(*again, 1920), right);
}

TEST_F(two_monitors, minimap_crop_is_the_clamped_rectangle_of_the_chosen_monitor) {
    // These regions are on the right monitor, which is 1920 × 1080. The origin is clamped into the
    // monitor and the size is cut at its edges. So (1800, 900) keeps 1920 − 1800 = 120 by 1080 −
    // 900 = 180, (-40, 100) moves to x 0 but keeps its full width of 300, and (5000, 5000) ends at
    // the last pixel, 1 × 1.
    const struct {
        std::int32_t x, y;
        std::uint32_t width, height;
        std::uint32_t crop_x, crop_y, crop_width, crop_height;
    } cases[] = {
        {-40, 100, 300, 300, 0, 100, 300, 300},
        {1800, 900, 300, 300, 1800, 900, 120, 180},
        {5000, 5000, 300, 300, 1919, 1079, 1, 1},
        {0, 0, 1200, 1200, 0, 0, 1200, 1080},
        {640, 400, 280, 260, 640, 400, 280, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        json region = {{"x", c.x}, {"y", c.y}, {"width", c.width}, {"height", c.height}, {"monitorIndex", right}, {"scaleFactor", 1.25}};
        const auto reply = harness->call("capture_minimap", {{"region", region}});
        ASSERT_TRUE(reply) << reply.error();
        const auto crop = json::parse(*reply)["crop"];
        // The crop echoes the scale factor 1.25 given in the region, not the monitor's own.
        EXPECT_EQ(crop, (json{{"x", c.crop_x}, {"y", c.crop_y}, {"width", c.crop_width}, {"height", c.crop_height},
                              {"monitorIndex", right}, {"scaleFactor", 1.25}}));
        const rgba_picture image = decode_reply_image(*reply);
        EXPECT_EQ(image.width, c.crop_width);
        EXPECT_EQ(image.height, c.crop_height);
        // Crop coordinates are relative to the monitor, so the right monitor's origin (1920, 120)
        // is added to find them on the screen.
        EXPECT_EQ(pixels_off_pattern(image, 1920 + c.crop_x, 120 + c.crop_y), 0u);
    }
}

TEST_F(two_monitors, area_is_that_rectangle_of_the_monitor_and_nothing_around_it) {
    // capture_area takes the area relative to the monitor, and the area must lie within it. (1620,
    // 900) plus 300 ends at 1920 × 1200, and (700, 333) plus 1200 × 747 ends at 1900 × 1080, so
    // both fit.
    const struct {
        std::size_t monitor;
        crop_rectangle area;
    } cases[] = {
        {left, {0, 0, 1, 1}},
        {left, {1620, 900, 300, 300}},  // the bottom-right corner, next to the other monitor
        {right, {0, 0, 300, 300}},      // the monitor's own origin, (1920, 120) on the screen
        {right, {1919, 1079, 1, 1}},
        {right, {700, 333, 1200, 747}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.monitor) + ": " + std::to_string(c.area.x) + "," + std::to_string(c.area.y));
        const monitor& chosen = listed[c.monitor];
        const auto picture = display->capture_area(chosen, c.area);
        ASSERT_TRUE(picture) << picture.error();
        EXPECT_EQ(picture->width, c.area.width);
        EXPECT_EQ(picture->height, c.area.height);
        EXPECT_EQ(pixels_off_pattern(*picture, chosen.x + c.area.x, chosen.y + c.area.y), 0u);
    }
    // Past the monitor's edge would read the other monitor or beyond the screen.
    EXPECT_EQ(display->capture_area(listed[right], {1800, 0, 121, 10}).error(), "the area does not lie within the monitor");
    // Unlike capture_minimap, capture_area refuses an area instead of clamping it. 1800 + 121 =
    // 1921 passes the right monitor's edge, and row 1201 lies below the left monitor's 1200 rows.
    EXPECT_EQ(display->capture_area(listed[left], {0, 1201, 1, 1}).error(), "the area does not lie within the monitor");
    // A zero-width area is not an error: the picture keeps its height of 10 and has no pixel
    // bytes.
    const auto empty = display->capture_area(listed[left], {5, 5, 0, 10});
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->width, 0u);
    EXPECT_EQ(empty->height, 10u);
    EXPECT_TRUE(empty->pixels.empty());
}

// Small areas are read the plain way and large ones through shared memory, both in bands of rows:
// every shape reads the screen's own pixels, across band edges and on both sides of that choice.
TEST_F(two_monitors, areas_of_every_shape_read_the_screens_pixels) {
    // At four bytes per pixel, 511 × 511 is 1,044,484 bytes and 512 × 512 is 1,048,576, one on
    // each side of a mebibyte.
    const crop_rectangle areas[] = {
        {0, 0, 1920, 1200},  // the whole monitor
        {3, 5, 1917, 1195},  // odd sizes: the last band is a short one
        {0, 0, 1, 1200},     // one column: every row in one band
        {0, 1199, 1920, 1},  // one row
        {1, 1, 511, 511},    // just under a mebibyte
        {0, 0, 512, 512},    // a mebibyte
        {7, 9, 1300, 1000},
    };
    // The left monitor starts at (0, 0), so each area's own x and y are also its position on the
    // screen.
    const monitor& chosen = listed[left];
    for (const auto& area : areas) {
        SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height));
        const auto picture = display->capture_area(chosen, area);
        ASSERT_TRUE(picture) << picture.error();
        EXPECT_EQ(picture->width, area.width);
        EXPECT_EQ(picture->height, area.height);
        EXPECT_EQ(pixels_off_pattern(*picture, area.x, area.y), 0u);
    }
}

TEST_F(two_monitors, preview_is_the_whole_monitor_at_full_size) {
    for (const std::size_t index : {left, right}) {
        const monitor& chosen = listed[index];
        // The preview reports the monitor's size and index and carries the whole monitor, which is
        // checked from the monitor's origin on the screen.
        const auto reply = harness->call("capture_monitor_preview", {{"monitorIndex", index}});
        ASSERT_TRUE(reply) << reply.error();
        const json parsed = json::parse(*reply);
        EXPECT_EQ(parsed["width"], chosen.width);
        EXPECT_EQ(parsed["height"], chosen.height);
        EXPECT_EQ(parsed["monitorIndex"], index);
        const rgba_picture image = decode_reply_image(*reply);
        EXPECT_EQ(image.width, chosen.width);
        EXPECT_EQ(image.height, chosen.height);
        EXPECT_EQ(pixels_off_pattern(image, chosen.x, chosen.y), 0u);
    }
}

TEST_F(two_monitors, scale_factor_is_the_server_dpi_setting_over_96) {
    // Xft.dpi 144 over 96 gives the expected 1.5.
    ASSERT_TRUE(quellmark::testing::set_root_resources(server->display_name(), "Xft.antialias:\t1\nXft.dpi:\t144\n"));
    const auto scaled = harness->call("capture_monitor_preview", {{"monitorIndex", right}});
    // The resources are cleared before any assertion, so a failed check cannot leave 144 set on
    // the shared server for later tests.
    ASSERT_TRUE(quellmark::testing::set_root_resources(server->display_name(), ""));
    ASSERT_TRUE(scaled) << scaled.error();
    EXPECT_EQ(json::parse(*scaled)["scaleFactor"], 1.5);
    // The serialised text ends with scaleFactor, written as 1.5.
    EXPECT_TRUE(scaled->ends_with(",\"scaleFactor\":1.5}"));

    const auto unset = harness->call("capture_monitor_preview", {{"monitorIndex", right}});
    ASSERT_TRUE(unset) << unset.error();
    // With the setting gone, the value is written as 1.0, keeping the decimal point.
    EXPECT_TRUE(unset->ends_with(",\"scaleFactor\":1.0}"));
}

TEST_F(two_monitors, captures_running_at_once_each_get_their_own_picture) {
    // Every call has its own connection and shared memory segment; mixed up segments would
    // show here as a crop of the wrong place.
    std::vector<std::future<std::pair<std::uint32_t, command_result>>> calls;
    // Six concurrent calls alternate monitors, even i on the right and odd i on the left, each at
    // its own spot. For example, i = 5 asks for 200 × 150 at (1350, 200) on the left monitor.
    for (std::uint32_t i = 0; i < 6; ++i) {
        calls.push_back(std::async(std::launch::async, [this, i] {
            const std::uint32_t x = 100 + i * 250;
            json region = {{"x", x}, {"y", 40 * i}, {"width", 200}, {"height", 150}, {"monitorIndex", i % 2 == 0 ? right : left}};
            return std::pair{x, harness->call("capture_minimap", {{"region", region}})};
        }));
    }
    // Results are taken in order, and each is checked at its own monitor's origin plus its own
    // offset, so a picture from another call would fail.
    for (std::uint32_t i = 0; i < calls.size(); ++i) {
        const auto [x, reply] = calls[i].get();
        ASSERT_TRUE(reply) << reply.error();
        const monitor& chosen = listed[i % 2 == 0 ? right : left];
        EXPECT_EQ(pixels_off_pattern(decode_reply_image(*reply), chosen.x + x, chosen.y + 40 * i), 0u) << i;
    }
}

TEST_F(two_monitors, monitor_past_the_list_is_not_available) {
    // Index 2 is one past the two monitors. Each command words its refusal differently.
    EXPECT_EQ(harness->call("capture_monitor_preview", {{"monitorIndex", 2}}).error(),
              "monitor 2 is not available; try another monitor number");
    // The region may also be given as an array: x, y, width, height, monitor 3 and a null scale
    // factor.
    EXPECT_EQ(harness->call("capture_minimap", json::parse(R"({"region":[0,0,300,300,3,null]})")).error(),
              "monitor 3 is not available; recalibrate minimap region");
}

TEST(x11_screen, missing_server_fails_the_listing_with_its_cause) {
    // Monitors are listed before the capture, so failing to open the display is reported as a
    // listing failure that names the display.
    quellmark::testing::command_harness harness{services{make_x11_screen(":65000"), {}}};
    const auto outcome = harness.call("capture_monitor_preview", {{"monitorIndex", 0}});
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("failed to enumerate monitors: cannot open the X display \":65000\""))
        << outcome.error();
}

// Without MIT-SHM the picture is read the plain way; without RandR the screen is the one monitor.
TEST(x11_screen, server_without_shared_memory_or_monitor_list_still_captures) {
    // -extension turns each named extension off in Xvfb. Monitor 0 is then the whole 800 × 600
    // screen.
    const auto server = quellmark::testing::xvfb_server::start("800x600x24", {"-extension", "MIT-SHM", "-extension", "RANDR"});
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(quellmark::testing::paint_root(server->display_name(), pattern_picture(800, 600)));
    quellmark::testing::command_harness harness{services{make_x11_screen(server->display_name()), {}}};

    const auto reply = harness.call("capture_monitor_preview", {{"monitorIndex", 0}});
    ASSERT_TRUE(reply) << reply.error();
    const rgba_picture image = decode_reply_image(*reply);
    EXPECT_EQ(image.width, 800u);
    EXPECT_EQ(image.height, 600u);
    EXPECT_EQ(pixels_off_pattern(image, 0, 0), 0u);
    // Odd sizes, down to a single row or column, across the bands of the read.
    const auto display = make_x11_screen(server->display_name());
    for (const crop_rectangle area : {crop_rectangle{1, 2, 799, 597}, {0, 0, 1, 600}, {0, 599, 800, 1}}) {
        const auto picture = display->capture_area({0, 0, 800, 600}, area);
        ASSERT_TRUE(picture) << picture.error();
        EXPECT_EQ(pixels_off_pattern(*picture, area.x, area.y), 0u) << area.width << "x" << area.height;
    }

    // The 300 × 300 region at (700, 550) is cut to 800 − 700 = 100 by 600 − 550 = 50.
    const auto crop = harness.call("capture_minimap", json::parse(R"({"region":[700,550,300,300,0,null]})"));
    ASSERT_TRUE(crop) << crop.error();
    const rgba_picture cut = decode_reply_image(*crop);
    EXPECT_EQ(cut.width, 100u);
    EXPECT_EQ(cut.height, 50u);
    EXPECT_EQ(pixels_off_pattern(cut, 700, 550), 0u);
    // Without RandR, only index 0 exists.
    EXPECT_EQ(harness.call("capture_monitor_preview", {{"monitorIndex", 1}}).error(),
              "monitor 1 is not available; try another monitor number");
}

// The plain read cuts at a monitor's offset too: two monitors, no MIT-SHM.
TEST(x11_screen, server_without_shared_memory_reads_the_crop_at_the_monitors_offset) {
    // Only MIT-SHM is off here, so RandR still splits the screen into two monitors.
    const auto server = quellmark::testing::xvfb_server::start("1600x900x24", {"-extension", "MIT-SHM"});
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->xrandr({"--setmonitor", "left", "800/212x900/238+0+0", "screen"}));
    // The right monitor is 800 × 800 at (800, 100), ending on the screen's bottom row at 900.
    ASSERT_TRUE(server->xrandr({"--setmonitor", "right", "800/212x800/212+800+100", "none"}));
    ASSERT_TRUE(quellmark::testing::paint_root(server->display_name(), pattern_picture(1600, 900)));
    const auto display = make_x11_screen(server->display_name());
    const auto monitors = display->list_monitors();
    ASSERT_TRUE(monitors) << monitors.error();
    const std::size_t right = index_of(*monitors, 800);
    ASSERT_LT(right, monitors->size());
    quellmark::testing::command_harness harness{services{display, {}}};

    json region = {{"x", 700}, {"y", 750}, {"width", 300}, {"height", 300}, {"monitorIndex", right}};
    const auto crop = harness.call("capture_minimap", {{"region", region}});
    ASSERT_TRUE(crop) << crop.error();
    // The region gave no scale factor, so the crop's scaleFactor is null. 300 × 300 at (700, 750)
    // is cut to 100 × 50 and read at screen position (1500, 850).
    EXPECT_EQ(json::parse(*crop)["crop"],
              (json{{"x", 700}, {"y", 750}, {"width", 100}, {"height", 50}, {"monitorIndex", right}, {"scaleFactor", nullptr}}));
    const rgba_picture cut = decode_reply_image(*crop);
    EXPECT_EQ(cut.width, 100u);
    EXPECT_EQ(cut.height, 50u);
    EXPECT_EQ(pixels_off_pattern(cut, 800 + 700, 100 + 750), 0u);
}

}  // namespace
}  // namespace quellmark
