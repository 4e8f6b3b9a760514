// A burst of screen captures posted at once through the real dispatcher on a private Xvfb: every
// call is answered as it would be alone, and the memory the burst takes stays far below that of a
// whole-monitor picture held for every call at once, however detailed the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "capture/command_harness.hpp"
#include "capture/xvfb_server.hpp"
#include "lib/blocking_threads.hpp"
#include "platform/linux/x11_screen.hpp"
#include "x11_paint.hpp"

namespace quellmark {
namespace {

// A desktop's own programs hold many of the X server's clients; this server takes 64 in all, so a
// burst whose calls each hold a connection at once loses some of them.
constexpr const char* server_clients = "64";

// A 1920 × 1080 picture is 8 MiB in RGBA: a burst of 100 that holds one for each of its calls at
// once grows by some 500 MiB. Taking turns, a few at a time, it stays under 60 MiB. A detailed
// screen's call holds some 30 MiB (the picture, its PNG, the base64 text and the reply): its
// burst of 24, all at once, would grow by 700 MiB; taking turns, it stays under 140 MiB.
constexpr std::size_t growth_limit_kib = 200 * 1024;
constexpr std::size_t detailed_growth_limit_kib = 320 * 1024;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps up to 256 MiB of freed memory aside before it is handed out again.
constexpr std::size_t set_aside_kib = 256 * 1024;
#else
constexpr std::size_t set_aside_kib = 0;
#endif

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
std::size_t status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::stoul(line.substr(field.size() + 1));
    }
    return 0;
}

// Sets the process's peak resident memory (VmHWM) back to what it holds now.
bool reset_peak_memory() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    clear_refs.flush();
    return clear_refs.good();
}

// A picture whose every row has a shade of its own: a mixed-up read shows as a different file.
rgba_picture shaded_rows(std::uint32_t width, std::uint32_t height) {
    rgba_picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0xff)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            auto* pixel = picture.pixels.data() + (std::size_t{y} * width + x) * 4;
            pixel[0] = static_cast<std::uint8_t>(y);
            pixel[1] = static_cast<std::uint8_t>(x / 8);
            pixel[2] = static_cast<std::uint8_t>(y >> 8 | x >> 7 << 3);
        }
    }
    return picture;
}

// Fine detail, as a game's frame has: random pixels, which no encoder can shrink (its preview's
// reply is some 8 MB, that of the plain screen above 0.4 MB).
rgba_picture noise(std::uint32_t width, std::uint32_t height) {
    rgba_picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0xff)};
    std::mt19937 random(25);
    for (std::size_t at = 0; at < picture.pixels.size(); at += 4) {
        const auto bits = random();
        picture.pixels[at] = static_cast<std::uint8_t>(bits);
        picture.pixels[at + 1] = static_cast<std::uint8_t>(bits >> 8);
        picture.pixels[at + 2] = static_cast<std::uint8_t>(bits >> 16);
    }
    return picture;
}

// The one part of a minimap's reply that differs between two captures of the same screen.
std::string without_captured_at(std::string reply) {
    constexpr std::string_view key = R"("capturedAt":")";
    if (const auto at = reply.find(key); at != std::string::npos) reply.erase(at + key.size(), reply.find('"', at + key.size()) - at - key.size());
    return reply;
}

// The outcomes of posted calls, compared with the reply expected of each; the replies themselves
// are not kept, so that they add nothing to the memory measured.
class outcomes {
  public:
    explicit outcomes(std::string expected) : expected_(without_captured_at(std::move(expected))) {}

    void add(const command_result& outcome) {
        std::lock_guard lock(mutex_);
        if (!outcome) {
            failures_.push_back(outcome.error());
        } else if (without_captured_at(*outcome) != expected_) {
            failures_.push_back("a reply unlike the lone call's (" + std::to_string(outcome->size()) + " bytes)");
        }
        ++count_;
        changed_.notify_all();
    }
    // Whether `count` outcomes came within `limit`.
    bool wait_for(int count, std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
    }
    std::vector<std::string> failures() {
        std::lock_guard lock(mutex_);
        return failures_;
    }

  private:
    const std::string expected_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    std::vector<std::string> failures_;
};

struct burst {
    const char* name;
    rgba_picture (*screen)(std::uint32_t width, std::uint32_t height);
    const char* command;
    json args;
    int calls;
    std::size_t growth_limit_kib;
};

void PrintTo(const burst& row, std::ostream* out) { *out << row.name; }

class capture_burst : public ::testing::TestWithParam<burst> {};

TEST_P(capture_burst, every_call_of_a_burst_is_answered_as_alone_in_bounded_memory) {
    const burst& row = GetParam();
    const auto server = quellmark::testing::xvfb_server::start("1920x1080x24", {"-maxclients", server_clients});
    ASSERT_NE(server, nullptr) << "Xvfb did not start";
    ASSERT_TRUE(quellmark::testing::paint_root(server->display_name(), row.screen(1920, 1080)));

    // Declared before the harness: calls still under way when a wait gives up answer into it.
    std::unique_ptr<outcomes> seen;
    quellmark::testing::command_harness harness{services{make_x11_screen(server->display_name()), {}}};
    const auto alone = harness.call(row.command, row.args);
    ASSERT_TRUE(alone) << alone.error();
    seen = std::make_unique<outcomes>(*alone);

    ASSERT_TRUE(reset_peak_memory());
    const std::size_t before = status_kib("VmRSS");
    ASSERT_NE(before, 0u);
    for (int i = 0; i < row.calls; ++i) harness.post(row.command, row.args, [&seen](command_result r) { seen->add(r); });
    ASSERT_TRUE(seen->wait_for(row.calls, std::chrono::seconds(90))) << "the burst was not answered within 90 s";
    const std::size_t growth = status_kib("VmHWM") - before;

    const auto failures = seen->failures();
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << row.calls << " calls failed, the first: " << failures.front();
    EXPECT_LT(growth, row.growth_limit_kib + set_aside_kib) << "the burst grew the process by " << growth / 1024 << " MiB at its peak";
    std::cout << "burst of " << row.calls << " " << row.name << ": peak growth " << growth / 1024 << " MiB\n";
}

const json whole_monitor = {{"monitorIndex", 0}};
// The largest crop a minimap may be: its capture reads 1200 × 1080 of the screen.
const json largest_minimap = {{"region", {{"x", 0}, {"y", 0}, {"width", 1200}, {"height", 1200}, {"monitorIndex", 0}}}};

// Replies a slow page has not taken in yet, and what each keeps.
class page_taking_its_time {
  public:
    void add(command_result outcome, kept_until_answered kept) {
        std::lock_guard lock(mutex_);
        if (!outcome) failures_.push_back(outcome.error());
        kept_.push_back(std::move(kept));
        changed_.notify_all();
    }
    // Whether `count` replies in all came within `limit`.
    bool wait_for(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return kept_.size() >= count; });
    }
    std::size_t replies() {
        std::lock_guard lock(mutex_);
        return kept_.size();
    }
    // Takes in the replies so far.
    void take_in() {
        std::vector<kept_until_answered> taken;
        {
            std::lock_guard lock(mutex_);
            for (auto& kept : kept_) taken.push_back(std::move(kept));
        }
    }
    std::vector<std::string> failures() {
        std::lock_guard lock(mutex_);
        return failures_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<kept_until_answered> kept_;
    std::vector<std::string> failures_;
};

// The window's page takes a whole-screen reply in slower than the captures make them when the
// screen is detailed: replies it has not taken in yet keep their places, so no more captures run
// and no more replies pile up than the lane makes at once.
TEST(capture_burst_to_a_slow_page, replies_not_taken_in_yet_hold_the_next_captures_back) {
    constexpr std::size_t lane = 4;  // the runtime's lane for captures runs four at once
    constexpr int calls = 12;
    // Once replies are taken in, the next captures start at once, as their places are let go. An
    // idle thread of the lane whose wait times out would start them too, but only once the idle
    // limit has passed since the replies came, some 9 s after they are taken in here: a wait well
    // below that tells the two apart.
    constexpr auto next_replies_within = blocking_threads::idle_limit / 2;
    const auto server = quellmark::testing::xvfb_server::start("1920x1080x24");
    ASSERT_NE(server, nullptr) << "Xvfb did not start";
    ASSERT_TRUE(quellmark::testing::paint_root(server->display_name(), shaded_rows(1920, 1080)));
    page_taking_its_time page;  // before the harness: calls still under way answer into it
    quellmark::testing::command_harness harness{services{make_x11_screen(server->display_name()), {}}};
    for (int i = 0; i < calls; ++i) {
        const char* command = i % 2 ? "capture_minimap" : "capture_monitor_preview";
        harness.post_to_page(command, i % 2 ? largest_minimap : whole_monitor,
                             [&page](command_result r, kept_until_answered kept) { page.add(std::move(r), std::move(kept)); });
    }
    ASSERT_TRUE(page.wait_for(lane, std::chrono::seconds(60)));
    // A capture takes some 50 ms here: had a place come free, the next replies would be in.
    EXPECT_FALSE(page.wait_for(lane + 1, std::chrono::seconds(1))) << page.replies() << " replies, none taken in";
    page.take_in();
    ASSERT_TRUE(page.wait_for(2 * lane, next_replies_within)) << page.replies() << " replies, " << lane << " taken in";
    EXPECT_FALSE(page.wait_for(2 * lane + 1, std::chrono::seconds(1))) << page.replies() << " replies, " << lane << " taken in";
    page.take_in();
    ASSERT_TRUE(page.wait_for(calls, next_replies_within)) << page.replies() << " replies, " << 2 * lane << " taken in";
    const auto failures = page.failures();
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << calls << " calls failed, the first: " << failures.front();
}

// A detailed screen takes longer to encode: fewer of its calls make as large a burst.
INSTANTIATE_TEST_SUITE_P(, capture_burst,
                         ::testing::Values(burst{"previews_of_a_plain_screen", &shaded_rows, "capture_monitor_preview", whole_monitor, 100, growth_limit_kib},
                                           burst{"previews_of_a_detailed_screen", &noise, "capture_monitor_preview", whole_monitor, 24, detailed_growth_limit_kib},
                                           burst{"minimaps", &shaded_rows, "capture_minimap", largest_minimap, 100, growth_limit_kib}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quellmark
