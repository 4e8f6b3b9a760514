// The capture commands through the real dispatcher with a counting stand-in screen: what the
// argument readers accept and refuse, the failure texts, and that refused calls never reach
// the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_replies.hpp"
#include "capture/command_harness.hpp"
#include "capture/crop.hpp"
#include "capture/screen.hpp"

namespace quellmark {
namespace {

class counting_screen final : public screen {
  public:
    // Monitor 1 starts at x 1920 and has scale 1.5. A preview of index 1 reports exactly these
    // values (1280, 720, 1.5), and the missing-monitor test trims this list down to its first two,
    // one or zero entries.
    std::vector<monitor> monitors{{0, 0, 1920, 1080, 1.0f}, {1920, 0, 1280, 720, 1.5f}};
    // When set, list_monitors fails with this text, and the commands pass it on after "failed to
    // enumerate monitors: ".
    std::optional<std::string> listing_failure;
    // When set, every read that passes the area check fails with this text; the command then adds
    // a prefix for the stage that asked.
    std::optional<std::string> capture_failure;
    std::atomic<int> listings{0};
    // Counts reads of whole monitors and of areas together, so a successful call of either command
    // adds exactly one.
    std::atomic<int> captures{0};        // reads of either kind
    std::atomic<int> whole_monitors{0};  // reads of a whole monitor
    // The area given to the last capture_area call. The test compares it with the crop the reply
    // names, so a read of a different rectangle shows up as a mismatch.
    std::optional<crop_rectangle> last_area;

    result<std::vector<monitor>> list_monitors() override {
        // Counted before the failure check, so a call that failed in the listing still shows one
        // listing, while an argument refusal shows none.
        ++listings;
        if (listing_failure) return fail(*listing_failure);
        return monitors;
    }
    result<rgba_picture> capture_monitor(const monitor& which) override {
        // A whole-monitor read is counted here and again in read, which receives the full
        // rectangle. A preview therefore leaves whole_monitors and captures at 1 each, while a
        // minimap leaves whole_monitors at 0.
        ++whole_monitors;
        return read(which, {0, 0, which.width, which.height});
    }
    result<rgba_picture> capture_area(const monitor& which, const crop_rectangle& area) override {
        // Recorded before the read, so the area is kept even when the read then fails.
        last_area = area;
        return read(which, area);
    }

  private:
    // Holds the callers to the seam's contract: an area off the monitor is a fault of theirs.
    result<rgba_picture> read(const monitor& which, const crop_rectangle& area) {
        ++captures;
        // Each width is compared with the room left after the offset, and that subtraction only
        // happens once the offset is known not to exceed the size, so no unsigned sum can wrap.
        // For example, x 1900 with width 300 on a 1920-wide monitor leaves 20 columns, so the area
        // is refused.
        if (area.x > which.width || area.width > which.width - area.x || area.y > which.height ||
            area.height > which.height - area.y) {
            return fail("area off the monitor");
        }
        // The area check comes before the configured failure, so an area off the monitor is
        // reported even when a capture failure is set.
        if (capture_failure) return fail(*capture_failure);
        // The byte count is worked out in size_t: width times height times 4 zeroed bytes, so a
        // 300 × 300 crop holds 360000 bytes.
        return rgba_picture{area.width, area.height, std::vector<std::uint8_t>(std::size_t{area.width} * area.height * 4)};
    }
};

// Each test gets a fresh screen. display has to be declared before harness, because members are
// initialised in declaration order and the harness's services are built from display.
class capture_commands : public ::testing::Test {
  protected:
    // Cases are written as JSON text and parsed here, before they reach the dispatcher.
    command_result call(const std::string& name, const std::string& args) {
        return harness.call(name, json::parse(args));
    }
    std::shared_ptr<counting_screen> display = std::make_shared<counting_screen>();
    quellmark::testing::command_harness harness{services{display, {}}};
};

constexpr const char* minimap = "capture_minimap";
constexpr const char* preview = "capture_monitor_preview";

// The prefix the dispatcher puts on a refused minimap region: it names the argument and then the
// command.
std::string region_refused(const std::string& message) {
    return "invalid args `region` for command `capture_minimap`: " + message;
}
std::string index_refused(const std::string& message) {
    return "invalid args `monitorIndex` for command `capture_monitor_preview`: " + message;
}
// The expected minimap reply after without_varying_values has replaced the picture and the
// timestamp with "…"; only the crop part differs from case to case.
std::string minimap_reply(const std::string& crop) {
    return R"({"kind":"minimap","mimeType":"image/png","imageBase64":"…","capturedAt":"…","crop":)" + crop + "}";
}

// Exactly one of reply and refusal is set: a reply means the call must succeed with that text, and
// a refusal means it must fail with that exact error.
struct argument_case {
    const char* command;
    std::string args;
    std::optional<std::string> reply;  // with imageBase64 and capturedAt as "…"
    std::optional<std::string> refusal;
};

TEST_F(capture_commands, arguments_are_read_or_refused_before_the_screen_is_touched) {
    const auto ok = [](std::string reply) { return std::optional<std::string>(std::move(reply)); };
    const std::optional<std::string> none;
    // The successful object-form cases show clamping to monitor 0. x -40 becomes 0. y 2147483647
    // with a height of 1 becomes 1079, the last row. A request of 1200 × 1200 keeps its width but
    // gets a height of 1080. Unknown keys such as "label" and "picked" are dropped from the crop,
    // and scaleFactor 2 is written as 2.0.
    const argument_case cases[] = {
        // Object form.
        {minimap, R"({"region":{"x":-40,"y":12,"width":300,"height":280}})",
         ok(minimap_reply(R"({"x":0,"y":12,"width":300,"height":280,"monitorIndex":0,"scaleFactor":null})")), none},
        {minimap, R"({"region":{"x":10,"y":20,"width":300,"height":300,"monitorIndex":1,"scaleFactor":1.5,"label":"minimap","picked":{"at":[1]}}})",
         ok(minimap_reply(R"({"x":10,"y":20,"width":300,"height":300,"monitorIndex":1,"scaleFactor":1.5})")), none},
        {minimap, R"({"region":{"x":1,"y":2,"width":3,"height":4,"scaleFactor":null}})",
         ok(minimap_reply(R"({"x":1,"y":2,"width":3,"height":4,"monitorIndex":0,"scaleFactor":null})")), none},
        {minimap, R"({"region":{"x":1,"y":2,"width":3,"height":4,"scaleFactor":2}})",
         ok(minimap_reply(R"({"x":1,"y":2,"width":3,"height":4,"monitorIndex":0,"scaleFactor":2.0})")), none},
        {minimap, R"({"region":{"x":-2147483648,"y":2147483647,"width":1,"height":1}})",
         ok(minimap_reply(R"({"x":0,"y":1079,"width":1,"height":1,"monitorIndex":0,"scaleFactor":null})")), none},
        {minimap, R"({"other":1,"region":{"x":0,"y":0,"width":1200,"height":1200}})",
         ok(minimap_reply(R"({"x":0,"y":0,"width":1200,"height":1080,"monitorIndex":0,"scaleFactor":null})")), none},
        {minimap, R"({"region":{"x":10.5,"y":0,"width":300,"height":300}})", none,
         region_refused("invalid type: floating point `10.5`, expected i32")},
        {minimap, R"({"region":{"x":0,"y":0,"width":-5,"height":300}})", none,
         region_refused("invalid value: integer `-5`, expected u32")},
        {minimap, R"({"region":{"x":0,"y":0,"width":320.0,"height":300}})", none,
         region_refused("invalid type: floating point `320.0`, expected u32")},
        {minimap, R"({"region":{"x":0,"y":0,"width":3e2,"height":300}})", none,
         region_refused("invalid type: floating point `300.0`, expected u32")},
        {minimap, R"({"region":{"x":0,"y":0,"width":"300","height":300}})", none,
         region_refused("invalid type: string \"300\", expected u32")},
        {minimap, R"({"region":{"x":2147483648,"y":0,"width":1,"height":1}})", none,
         region_refused("invalid value: integer `2147483648`, expected i32")},
        {minimap, R"({"region":{"x":0,"y":0,"width":4294967296,"height":1}})", none,
         region_refused("invalid value: integer `4294967296`, expected u32")},
        {minimap, R"({"region":{"x":0,"y":0,"width":1,"height":1,"monitorIndex":null}})", none,
         region_refused("invalid type: null, expected u64")},
        {minimap, R"({"region":{"x":0,"y":0,"width":1,"height":1,"monitorIndex":-1}})", none,
         region_refused("invalid value: integer `-1`, expected u64")},
        {minimap, R"({"region":{"x":0,"y":0,"width":1,"height":1,"scaleFactor":"1.5"}})", none,
         region_refused("invalid type: string \"1.5\", expected f64")},
        // Keys are visited in byte order: "height" before "y", whatever the text's order.
        {minimap, R"({"region":{"y":"top","x":0,"width":1,"height":true}})", none,
         region_refused("invalid type: boolean `true`, expected u32")},
        {minimap, R"({"region":{"y":0,"height":1}})", none, region_refused("missing field `x`")},
        {minimap, R"({"region":{"x":0,"y":0,"width":1,"Height":1}})", none, region_refused("missing field `height`")},
        // Array form.
        {minimap, R"({"region":[10,20,300,300,0,null]})",
         ok(minimap_reply(R"({"x":10,"y":20,"width":300,"height":300,"monitorIndex":0,"scaleFactor":null})")), none},
        {minimap, R"({"region":[10,20,300,300,1,1.25]})",
         ok(minimap_reply(R"({"x":10,"y":20,"width":300,"height":300,"monitorIndex":1,"scaleFactor":1.25})")), none},
        {minimap, R"({"region":[10,20,300,300,0]})", none,
         region_refused("invalid length 5, expected struct MinimapRegion with 6 elements")},
        {minimap, R"({"region":[10,20,300,300]})", none,
         region_refused("invalid length 4, expected struct MinimapRegion with 6 elements")},
        {minimap, R"({"region":[10,20,300,300,0,null,7]})", none,
         region_refused("invalid length 7, expected struct MinimapRegion with 6 elements")},
        {minimap, R"({"region":[10,20,300,300,null,null]})", none, region_refused("invalid type: null, expected u64")},
        {minimap, R"({"region":["10",20]})", none, region_refused("invalid type: string \"10\", expected i32")},
        // Neither form.
        {minimap, R"({"region":"minimap"})", none,
         region_refused("invalid type: string \"minimap\", expected struct MinimapRegion")},
        {minimap, R"({"region":null})", none, region_refused("invalid type: null, expected struct MinimapRegion")},
        {minimap, R"({"region":5})", none, region_refused("invalid type: integer `5`, expected struct MinimapRegion")},
        {minimap, R"({"Region":{}})", none,
         region_refused("command capture_minimap missing required key region")},
        // The size check, before any screen access.
        {minimap, R"({"region":{"x":0,"y":0,"width":1500,"height":300}})", none,
         "Minimap region must be a minimap crop, not a full-screen screenshot"},
        {minimap, R"({"region":{"x":0,"y":0,"width":1201,"height":100}})", none,
         "Minimap region must be a minimap crop, not a full-screen screenshot"},
        {minimap, R"({"region":{"x":0,"y":0,"width":0,"height":5000}})", none,
         "Minimap region width and height must be greater than zero"},
        {minimap, R"({"region":{"x":0,"y":0,"width":10,"height":0,"monitorIndex":99}})", none,
         "Minimap region width and height must be greater than zero"},
        // The preview's one argument.
        {preview, R"({"monitorIndex":1})",
         ok(R"({"kind":"monitor-preview","mimeType":"image/png","imageBase64":"…","monitorIndex":1,"width":1280,"height":720,"scaleFactor":1.5})"),
         none},
        {preview, R"({"monitorIndex":0,"unused":true})",
         ok(R"({"kind":"monitor-preview","mimeType":"image/png","imageBase64":"…","monitorIndex":0,"width":1920,"height":1080,"scaleFactor":1.0})"),
         none},
        {preview, R"({})", none, index_refused("command capture_monitor_preview missing required key monitorIndex")},
        {preview, R"({"monitorIndex":1.5})", none, index_refused("invalid type: floating point `1.5`, expected u64")},
        {preview, R"({"monitorIndex":1.0})", none, index_refused("invalid type: floating point `1.0`, expected u64")},
        {preview, R"({"monitorIndex":-1})", none, index_refused("invalid value: integer `-1`, expected u64")},
        {preview, R"({"monitorIndex":null})", none, index_refused("invalid type: null, expected u64")},
        {preview, R"({"monitorIndex":"0"})", none, index_refused("invalid type: string \"0\", expected u64")},
        {preview, R"({"monitorIndex":[0]})", none, index_refused("invalid type: sequence, expected u64")},
        {preview, R"({"monitorIndex":18446744073709551616})", none,
         index_refused("invalid type: floating point `18446744073709552000.0`, expected u64")},
    };
    // The counters and the last area are cleared for each case, so its counts reflect only its own
    // call and a stale area from an earlier case cannot match.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        display->listings = 0;
        display->captures = 0;
        display->whole_monitors = 0;
        display->last_area.reset();
        const auto outcome = call(c.command, c.args);
        if (c.reply) {
            ASSERT_TRUE(outcome) << outcome.error();
            // The reply is compared only after the base64 picture and the capture time have been
            // masked, since both vary between runs.
            EXPECT_EQ(quellmark::testing::without_varying_values(*outcome), *c.reply);
            EXPECT_EQ(display->captures, 1);
            // c.command is a char pointer; wrapping one side in std::string makes this a
            // comparison of contents rather than of addresses.
            if (c.command == std::string(minimap)) {
                // Only the crop is read, never the whole monitor around it.
                EXPECT_EQ(display->whole_monitors, 0);
                // The crop the reply reports is the clamped rectangle, and it has to be exactly
                // the area that was read. For the x -40 case, both are {0, 12, 300, 280}.
                const json crop = json::parse(*outcome)["crop"];
                EXPECT_EQ(display->last_area, (crop_rectangle{crop["x"], crop["y"], crop["width"], crop["height"]}));
            } else {
                EXPECT_EQ(display->whole_monitors, 1);
            }
        } else {
            ASSERT_FALSE(outcome) << *outcome;
            EXPECT_EQ(outcome.error(), *c.refusal);
            // A refused call has neither listed the monitors nor read anything. This holds for
            // type errors, missing keys and the size checks alike, so all of them run before the
            // screen is touched.
            EXPECT_EQ(display->listings, 0);
            EXPECT_EQ(display->captures, 0);
        }
    }
}

TEST_F(capture_commands, monitor_past_the_list_is_not_available_and_never_captured) {
    // Each index at the end of the list as well as far past it: the first index past the list
    // is the one a check off by one lets through to a read beyond the list.
    struct missing_case {
        std::size_t monitors;
        const char* command;
        std::string args;
        std::string refusal;
    };
    // Each index is either equal to the list's length or larger. With two monitors, index 2 is the
    // first position past the end, and the largest u64 value is refused with its digits written
    // out in full.
    const missing_case cases[] = {
        {2, preview, R"({"monitorIndex":2})", "monitor 2 is not available; try another monitor number"},
        {2, minimap, R"({"region":{"x":0,"y":0,"width":300,"height":300,"monitorIndex":2}})",
         "monitor 2 is not available; recalibrate minimap region"},
        {2, minimap, R"({"region":[0,0,300,300,2,null]})", "monitor 2 is not available; recalibrate minimap region"},
        {2, minimap, R"({"region":{"x":0,"y":0,"width":300,"height":300,"monitorIndex":3}})",
         "monitor 3 is not available; recalibrate minimap region"},
        {2, preview, R"({"monitorIndex":18446744073709551615})",
         "monitor 18446744073709551615 is not available; try another monitor number"},
        {2, minimap, R"({"region":[0,0,300,300,18446744073709551615,null]})",
         "monitor 18446744073709551615 is not available; recalibrate minimap region"},
        {1, preview, R"({"monitorIndex":1})", "monitor 1 is not available; try another monitor number"},
        {1, minimap, R"({"region":[0,0,300,300,1,null]})", "monitor 1 is not available; recalibrate minimap region"},
        {0, preview, R"({"monitorIndex":0})", "monitor 0 is not available; try another monitor number"},
        {0, minimap, R"({"region":[0,0,300,300,0,null]})", "monitor 0 is not available; recalibrate minimap region"},
    };
    // The full list is kept here, and each case rebuilds a prefix of c.monitors entries from it,
    // down to an empty list.
    const std::vector<monitor> all = display->monitors;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.monitors) + " monitors, " + c.command + " " + c.args);
        display->monitors.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.monitors));
        display->listings = 0;
        display->captures = 0;
        const auto outcome = call(c.command, c.args);
        ASSERT_FALSE(outcome) << *outcome;
        EXPECT_EQ(outcome.error(), c.refusal);
        // Exactly one listing and no read: the index is checked against the list that was just
        // fetched, and the check comes before any capture.
        EXPECT_EQ(display->listings, 1);
        EXPECT_EQ(display->captures, 0);
    }
}

TEST_F(capture_commands, screen_failures_carry_their_cause) {
    display->listing_failure = "cannot open the X display \":9\"";
    // The listing failure is passed on for both commands with the same prefix, whichever command
    // asked for the list.
    EXPECT_EQ(call(preview, R"({"monitorIndex":0})").error(), "failed to enumerate monitors: cannot open the X display \":9\"");
    EXPECT_EQ(call(minimap, R"({"region":[0,0,10,10,0,null]})").error(),
              "failed to enumerate monitors: cannot open the X display \":9\"");
    // Neither call got past the failed listing, so no read took place.
    EXPECT_EQ(display->captures, 0);

    // With listing working again, both calls reach the read, and each command names its own stage
    // in front of the capture failure.
    display->listing_failure.reset();
    display->capture_failure = "the X server refused the image read: BadMatch";
    EXPECT_EQ(call(preview, R"({"monitorIndex":0})").error(),
              "failed to capture monitor preview: the X server refused the image read: BadMatch");
    EXPECT_EQ(call(minimap, R"({"region":[0,0,10,10,0,null]})").error(),
              "failed to capture monitor for minimap crop: the X server refused the image read: BadMatch");
}

TEST_F(capture_commands, host_without_a_screen_cannot_enumerate) {
    // Default services have no screen, and the dispatcher reports that through the same
    // enumeration prefix used for a failed listing.
    quellmark::testing::command_harness bare{services{}};
    EXPECT_EQ(bare.call(preview, json::parse(R"({"monitorIndex":0})")).error(),
              "failed to enumerate monitors: no screen capture on this platform");
}

TEST_F(capture_commands, picture_without_columns_reaches_the_encoder_and_fails_there) {
    // A monitor with no columns gets through every argument check: the crop is refused only later,
    // when the PNG encoder finds that the width is zero.
    display->monitors = {{0, 0, 0, 1080, 1.0f}};
    const auto crop = call(minimap, R"({"region":{"x":40,"y":10,"width":300,"height":300}})");
    ASSERT_FALSE(crop);
    EXPECT_TRUE(crop.error().starts_with("failed to encode minimap PNG: ")) << crop.error();
    EXPECT_NE(crop.error().find("width is zero"), std::string::npos) << crop.error();
    const auto whole = call(preview, R"({"monitorIndex":0})");
    ASSERT_FALSE(whole);
    EXPECT_TRUE(whole.error().starts_with("failed to encode monitor preview PNG: ")) << whole.error();

    // The record still names one column; the picture handed on has none.
    const minimap_region region{40, 10, 300, 300, 0, std::nullopt};
    // Clamping against a width of 0 still leaves a rectangle one column wide: x 40 becomes 0 and
    // the width becomes 1, while y 10 and height 300 pass unchanged because they fit within 1080
    // rows.
    const crop_rectangle clamped = clamp_region(region, 0, 1080);
    EXPECT_EQ(clamped, (crop_rectangle{0, 10, 1, 300}));
    // Copying that rectangle out of a picture with no pixels gives a width of 0 and a height of
    // 300, and it is this empty picture that the encoder refuses.
    const rgba_picture empty = copy_rectangle(rgba_picture{0, 1080, {}}, clamped);
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 300u);
}

TEST(capture_replies, scale_factors_are_written_in_their_shortest_form) {
    // monitorIndex is written out as an exact integer, even at the largest u64 value.
    minimap_region region{-3, 4, 5, 6, 18446744073709551615ull, std::nullopt};
    EXPECT_EQ(serialize_minimap_region(region),
              R"({"x":-3,"y":4,"width":5,"height":6,"monitorIndex":18446744073709551615,"scaleFactor":null})");
    // Written as the JSON writer writes every double: the shortest digits, an exponent for the far ends.
    const std::pair<double, const char*> doubles[] = {{1.0, "1.0"}, {1.25, "1.25"}, {1.1, "1.1"}, {2.0 / 3, "0.6666666666666666"},
                                                      {std::nan(""), "null"}, {INFINITY, "null"}, {-INFINITY, "null"},
                                                      {1e-7, "1e-07"}, {1e308, "1e+308"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
                                                      {5e-324, "5e-324"}, {1e21, "1e+21"}, {1e14, "100000000000000.0"}, {1e15, "1e+15"},
                                                      {-0.0, "-0.0"}, {0.001, "0.001"}, {-2.5, "-2.5"}};
    // Only the end of the record is checked: each double must appear as the scaleFactor value. NaN
    // and the infinities become null, 1e14 stays plain digits with ".0", and 1e15 switches to an
    // exponent.
    for (const auto& [value, text] : doubles) {
        region.scale_factor = value;
        EXPECT_TRUE(serialize_minimap_region(region).ends_with(std::string(",\"scaleFactor\":") + text + "}")) << text;
    }
    // Floats are written in their own shortest form, so 1.1f becomes "1.1" and not the longer
    // digits it would have as a widened double.
    const std::pair<float, const char*> floats[] = {{1.0f, "1.0"}, {1.5f, "1.5"}, {1.1f, "1.1"}, {1.3333334f, "1.3333334"},
                                                    {NAN, "null"}};
    for (const auto& [value, text] : floats) {
        EXPECT_TRUE(serialize_monitor_preview({"", 0, 1, 1, value}).ends_with(std::string(",\"scaleFactor\":") + text + "}"))
            << text;
    }
}

TEST(command_harness, hides_the_varying_values_of_a_full_screen_picture) {
    // A 4K screen's PNG runs to megabytes of base64; comparing such a reply must not overflow
    // the stack.
    const std::string picture(12u << 20, 'A');
    // A 12 MiB run of base64 inside imageBase64. Both capturedAt and imageBase64 must come out as
    // "…", while width passes through unchanged.
    const std::string reply = R"({"capturedAt":"2024-01-01T00:00:00Z","imageBase64":")" + picture + R"(","width":3840})";
    EXPECT_EQ(quellmark::testing::without_varying_values(reply), R"({"capturedAt":"…","imageBase64":"…","width":3840})");
}

}  // namespace
}  // namespace quellmark
