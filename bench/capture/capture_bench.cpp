// Capture benchmark, run by run-capture-bench.sh on a private Xvfb with a 1920×1080 and a
// 3840×2160 monitor: `capture_minimap` and `capture_monitor_preview` against a raw floor (one
// XCB connection and one shared segment kept for the run, XShm read, crop, the same PNG
// encoder), what one call costs step by step, and libpng against spng at their defaults.
// Each figure is the median of its run, floor and subject in turns, printed as min / median /
// max over the runs; every ratio compares figures of the same run.
//   capture_bench [RUNS]      (default 5, at least 3)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "capture/crop.hpp"
#include "capture/png_encode.hpp"
#include "capture/raw_capture.hpp"
#include "capture/spng_encode.hpp"
#include "lib/base64.hpp"
#include "spread.hpp"
#include "platform/linux/x11_pixels.hpp"
#include "platform/linux/x11_screen.hpp"
#include "x11_paint.hpp"

namespace quellmark::bench {
namespace {

using clock_type = std::chrono::steady_clock;

// Milliseconds since `start` on the steady clock, as a fractional double, so steps far shorter
// than a millisecond keep their precision.
double milliseconds_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The cost of calling through std::function is in every figure, floor and subject alike, so it
// cancels out of the ratios.
double time_once(const std::function<void()>& work) {
    const auto start = clock_type::now();
    work();
    return milliseconds_since(start);
}

// A deterministic stand-in for a desktop with a game on it: gradient backdrop, windows with
// title bars and lines of glyph-like strokes, and a textured minimap with lanes and markers
// in the bottom-right corner of every 1920×1080 tile.
rgba_picture screen_like_content(std::uint32_t width, std::uint32_t height) {
    // Four bytes a pixel in R, G, B, A order, rows packed with no padding; the size is computed in
    // std::size_t.
    rgba_picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    // Coordinates past the right or bottom edge are dropped, so windows and markers placed near an
    // edge run off the picture without checks where they are drawn.
    const auto put = [&](std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x >= width || y >= height) return;
        std::uint8_t* p = &picture.pixels[(std::size_t{y} * width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 0xff;
    };
    // A fixed seed makes every run paint the same picture, so timings and encoded sizes compare
    // between runs.
    std::uint32_t seed = 12345;
    // One linear congruential step; it returns the upper 24 bits of the new state.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        // Vertical gradient with red fixed at 10: green goes from 20 at the top to 59 at the
        // bottom, and blue from 40 to 119.
        for (std::uint32_t x = 0; x < width; ++x) put(x, y, 10, static_cast<std::uint8_t>(20 + y * 40 / height), static_cast<std::uint8_t>(40 + y * 80 / height));
    }
    // One window per 120000 pixels of screen, e.g. 17 on a 1920×1080 area (2073600 / 120000,
    // rounded down).
    for (int window = 0; window < static_cast<int>(width * height / 120000); ++window) {
        // Origins fall anywhere on the screen and sizes range from 200–799 by 150–549, so many
        // windows overlap or spill past the edge.
        const std::uint32_t wx = next() % width, wy = next() % height, ww = 200 + next() % 600, wh = 150 + next() % 400;
        const std::uint8_t shade = static_cast<std::uint8_t>(180 + next() % 60);
        for (std::uint32_t y = wy; y < wy + wh; ++y) {
            for (std::uint32_t x = wx; x < wx + ww; ++x) {
                // The top 24 rows form a title bar that shades green from left to right; the body
                // is a flat grey between 180 and 239.
                if (y < wy + 24) put(x, y, 40, static_cast<std::uint8_t>(60 + (x - wx) * 100 / ww), 140);
                else put(x, y, shade, shade, shade);
            }
        }
        // Text lines are 9 rows tall, one every 16 rows starting 34 rows below the window top, and
        // none starts within 10 rows of the bottom.
        for (std::uint32_t line = wy + 34; line + 10 < wy + wh; line += 16) {
            // Each line covers 40 to 94 percent of the window width.
            const std::uint32_t length = ww * (40 + next() % 55) / 100;
            for (std::uint32_t x = wx + 8; x < wx + 8 + length; ++x) {
                // Every seventh column is left empty, and so is about one in nine of the others.
                if ((x - wx) % 7 == 6 || next() % 9 == 0) continue;  // gaps between glyphs
                for (std::uint32_t y = line; y < line + 9; ++y) {
                    // About a third of the pixels in a stroke column are darkened, giving a
                    // speckle that compresses roughly like text.
                    if (next() % 3 == 0) put(x, y, 20, 20, 30);
                }
            }
        }
    }
    // One minimap per whole 1920×1080 tile of the screen's bounding box; a strip narrower or
    // shorter than a tile gets none.
    for (std::uint32_t tile_x = 0; tile_x + 1920 <= width; tile_x += 1920) {
        for (std::uint32_t tile_y = 0; tile_y + 1080 <= height; tile_y += 1080) {
            // The minimap uses the same offset (1600, 760) and size (300×300) as the first crop
            // case's region.
            const std::uint32_t mx = tile_x + 1600, my = tile_y + 760;
            for (std::uint32_t y = 0; y < 300; ++y) {
                for (std::uint32_t x = 0; x < 300; ++x) {
                    // Terrain lies in −2..2, so green ranges from 30 to 161 once the noise of 0–11
                    // is added, and it never wraps a byte.
                    const double terrain = std::sin(x * 0.05) * std::cos(y * 0.07) + std::sin((x + y) * 0.013);
                    // Lanes are both diagonals, a vertical band at columns 21–25 and a horizontal
                    // band at rows 275–279.
                    const bool lane = x == y || x + y == 299 || (x > 20 && x < 26) || (y > 274 && y < 280);
                    const std::uint8_t noise = static_cast<std::uint8_t>(next() % 12);
                    if (lane) put(mx + x, my + y, 150, 130, 90);
                    else put(mx + x, my + y, static_cast<std::uint8_t>(30 + noise), static_cast<std::uint8_t>(90 + terrain * 30 + noise), static_cast<std::uint8_t>(40 + noise));
                }
            }
            for (int marker = 0; marker < 20; ++marker) {
                // Centres lie 10 to 289 pixels into the minimap, so a disc of radius 6 stays
                // inside it.
                const std::uint32_t cx = mx + 10 + next() % 280, cy = my + 10 + next() % 280;
                const bool blue = marker % 2 == 0;
                for (int dy = -6; dy <= 6; ++dy) {
                    for (int dx = -6; dx <= 6; ++dx) {
                        // A disc of radius 6 (dx² + dy² ≤ 36); even-numbered markers are blue and
                        // odd-numbered ones red.
                        if (dx * dx + dy * dy <= 36) put(cx + dx, cy + dy, blue ? 40 : 220, 60, blue ? 220 : 40);
                    }
                }
            }
        }
    }
    return picture;
}

// Runs command calls through the dispatcher and blocks until each one answers, as the page's
// caller would.
class bench_host {
  public:
    bench_host() : host_{workers_, platform_services()} {}
    // The reply callback captures the local promise by reference; the wait on its future keeps
    // this frame alive until an accepted call answers.
    command_result call(const std::string& name, json args) {
        std::promise<command_result> settled;
        command_call call{name, std::move(args), "main", [&settled](command_result r, kept_until_answered) { settled.set_value(std::move(r)); }};
        if (!invoke_handler(host_, call)) return fail("refused");
        return settled.get_future().get();
    }

  private:
    // Declared before `host_`, so it is built first and destroyed last, as the constructor that
    // passes it to `host_` needs.
    runtime workers_;
    command_host host_;
};

// `rounds` calls of each, floor and subject in turns; the run's figure is each one's median.
void pair_run(paired_runs& into, int rounds, const std::function<void()>& floor, const std::function<void()>& subject) {
    std::vector<double> floor_ms, subject_ms;
    for (int round = 0; round < rounds; ++round) {
        // Floor and subject alternate within each round, so drift in clock speed, caches or server
        // load touches both alike.
        floor_ms.push_back(time_once(floor));
        subject_ms.push_back(time_once(subject));
    }
    into.add(median(floor_ms), median(subject_ms));
}

// One step alone: the median of `rounds` timings in each run.
struct step_runs {
    // Printed, padded to 44 columns, in the step table.
    const char* label;
    std::function<void()> work;
    // One entry per run, holding the median of that run's nine timings.
    std::vector<double> medians;
};

// Returns 1 when the monitors cannot be listed, either required size is missing, the screen cannot
// be painted or the first captures fail, and 0 otherwise.
int run(int runs) {
    auto display = make_x11_screen();
    auto monitors = display->list_monitors();
    if (!monitors) {
        std::fprintf(stderr, "capture_bench: %s\n", monitors.error().c_str());
        return 1;
    }
    // `size()` stands for "not found"; when several monitors have a wanted size, the last one
    // wins.
    std::size_t hd = monitors->size(), uhd = monitors->size();
    std::uint32_t screen_width = 0, screen_height = 0;
    for (std::size_t i = 0; i < monitors->size(); ++i) {
        const monitor& m = (*monitors)[i];
        if (m.width == 1920 && m.height == 1080) hd = i;
        if (m.width == 3840 && m.height == 2160) uhd = i;
        // The bounding box of all monitors; e.g. 1920×1080 at (0,0) beside 3840×2160 at (1920,0)
        // gives 5760×2160.
        screen_width = std::max(screen_width, static_cast<std::uint32_t>(m.x) + m.width);
        screen_height = std::max(screen_height, static_cast<std::uint32_t>(m.y) + m.height);
    }
    if (hd == monitors->size() || uhd == monitors->size()) {
        std::fprintf(stderr, "capture_bench: needs a 1920x1080 and a 3840x2160 monitor\n");
        return 1;
    }
    const rgba_picture content = screen_like_content(screen_width, screen_height);
    if (!quellmark::testing::paint_root("", content)) {
        std::fprintf(stderr, "capture_bench: cannot paint the screen\n");
        return 1;
    }
    const monitor& hd_monitor = (*monitors)[hd];
    const monitor& uhd_monitor = (*monitors)[uhd];
    // One capture of the 1920×1080 monitor, reused below as the source for the crop and encoder
    // cases.
    const auto hd_picture = display->capture_monitor(hd_monitor);
    // The kept segment is sized for the 3840×2160 monitor, the largest read made, so the smaller
    // monitor's reads fit in it too.
    auto raw = raw_capture::open(uhd_monitor.width, uhd_monitor.height);
    if (!hd_picture || !raw) {
        std::fprintf(stderr, "capture_bench: the capture failed%s\n", raw ? "" : (": " + raw.error()).c_str());
        return 1;
    }
    // `raw` stays in scope until the function returns, so this reference stays valid for the whole
    // run.
    raw_capture& kept = **raw;
    bench_host host;
    std::printf("Capture benchmark: %d interleaved runs, every figure min / median / max of the runs' medians (ms)\n\n", runs);

    struct crop_case {
        const char* name;
        minimap_region region;
    };
    // The second region asks for 1200 rows from y 0 on a 1080-row monitor, and clamp_region cuts
    // it to 1200×1080, as its label says.
    const crop_case crops[] = {
        {"300x300 minimap", {1600, 760, 300, 300, hd, 1.0}},
        {"1200x1200 (cut to 1200x1080)", {700, 0, 1200, 1200, hd, 1.0}},
    };

    // The floor keeps its connection and segment for the run: per call it reads the monitor
    // through shared memory, converts only the crop's pixels and encodes them with the same encoder.
    std::printf("capture_minimap on the 1920x1080 monitor against the raw floor (one connection and one\n"
                "segment kept for the run; XShm read of the monitor + crop + the program's PNG encoder)\n");
    print_pair_heading("ms");
    for (const auto& c : crops) {
        // The floor crops the clamped rectangle, while the command receives the region exactly as
        // given, in JSON.
        const crop_rectangle rectangle = clamp_region(c.region, hd_monitor.width, hd_monitor.height);
        const json args = {{"region", {{"x", c.region.x}, {"y", c.region.y}, {"width", c.region.width},
                                       {"height", c.region.height}, {"monitorIndex", hd}}}};
        paired_runs figures;
        for (int r = 0; r < runs; ++r) {
            pair_run(
                figures, 9,
                [&] {
                    // The floor reads the whole monitor and then converts only the crop's pixels;
                    // a failure is printed and its time still counts.
                    if (!kept.read(hd_monitor.x, hd_monitor.y, hd_monitor.width, hd_monitor.height) ||
                        !encode_png(kept.crop(hd_monitor.width, rectangle)))
                        std::fprintf(stderr, "the floor's capture failed\n");
                },
                [&] {
                    if (!host.call("capture_minimap", args)) std::fprintf(stderr, "capture_minimap failed\n");
                });
        }
        print_pair(c.name, figures);
    }

    // What one call pays beyond the floor, step by step: the program keeps nothing between calls,
    // and reads only the crop (capture_area); the whole-monitor read is the preview's. The fresh
    // segments and single plain reads are the ways the program's banded reads avoid.
    const crop_rectangle minimap = clamp_region(crops[0].region, hd_monitor.width, hd_monitor.height);
    // Cropped once here, so the PNG step below times encoding alone.
    const rgba_picture minimap_crop = copy_rectangle(*hd_picture, minimap);
    const crop_rectangle large_crop = clamp_region(crops[1].region, hd_monitor.width, hd_monitor.height);
    // A uniform 1920×1080 buffer, so to_rgba is timed apart from any read.
    const std::vector<std::uint8_t> bgrx(std::size_t{1920} * 1080 * 4, 0x5a);
    // The masks follow the 0x00RRGGBB word layout that the kept segment's crop assumes.
    const x11_pixel_format bgrx_format{32, 32, true, 0xff0000, 0xff00, 0xff};
    using use = raw_capture::segment_use;
    // Each step runs alone, and results are thrown away, so only the time is measured; no step
    // feeds the next.
    std::vector<step_runs> steps = {
        {"new X connection (connect + close)", [] { connect_once(); }, {}},
        {"program's monitor list (own connection)", [&] { (void)display->list_monitors(); }, {}},
        {"RandR monitor list, kept connection", [&] { kept.monitor_count(); }, {}},
        {"fresh 1920x1080 segment, unused", [&] { kept.fresh_segment(1920, 1080, use::none); }, {}},
        {"fresh 1920x1080 segment, read into", [&] { kept.fresh_segment(1920, 1080, use::server_writes); }, {}},
        {"fresh 1920x1080 segment, read + touched", [&] { kept.fresh_segment(1920, 1080, use::both_sides_touch); }, {}},
        {"fresh 300x300 segment, read + touched", [&] { kept.fresh_segment(300, 300, use::both_sides_touch); }, {}},
        {"XShm read 1920x1080, kept segment", [&] { kept.read(hd_monitor.x, hd_monitor.y, 1920, 1080); }, {}},
        {"XShm read 300x300 only, kept segment", [&] { kept.read(hd_monitor.x + 1600, hd_monitor.y + 760, 300, 300); }, {}},
        {"plain read 1920x1080, one request", [&] { kept.plain_read(hd_monitor.x, hd_monitor.y, 1920, 1080); }, {}},
        {"plain read 300x300, one request", [&] { kept.plain_read(hd_monitor.x + 1600, hd_monitor.y + 760, 300, 300); }, {}},
        {"BGRX to RGBA of 1920x1080 (to_rgba)", [&] { (void)to_rgba(bgrx.data(), bgrx_format, 1920, 1080); }, {}},
        {"program's capture_monitor 1920x1080", [&] { (void)display->capture_monitor(hd_monitor); }, {}},
        {"program's capture_area 1200x1080", [&] { (void)display->capture_area(hd_monitor, large_crop); }, {}},
        {"program's capture_area 300x300", [&] { (void)display->capture_area(hd_monitor, minimap); }, {}},
        {"crop of the RGBA picture (copy_rectangle)", [&] { (void)copy_rectangle(*hd_picture, minimap); }, {}},
        {"PNG of the 300x300 crop", [&] { (void)encode_png(minimap_crop); }, {}},
    };
    // Runs are the outer loop, so each run times every step once in turn and drift spreads over
    // all of them.
    for (int r = 0; r < runs; ++r) {
        for (auto& step : steps) {
            std::vector<double> ms;
            for (int round = 0; round < 9; ++round) ms.push_back(time_once(step.work));
            step.medians.push_back(median(ms));
        }
    }
    std::printf("\nOne capture_minimap call, step by step (each timed alone; min / median / max ms)\n");
    for (const auto& step : steps) std::printf("  %-44s %s\n", step.label, show(spread_of(step.medians), 3).c_str());

    // The preview's floor: the same kept connection and segment, the whole monitor converted,
    // encoded with the program's encoder and put in base64.
    std::printf("\ncapture_monitor_preview against the raw floor (kept connection and segment; read + RGBA +\n"
                "PNG + base64)\n");
    print_pair_heading("ms");
    // The 1920×1080 monitor first, then the 3840×2160 one.
    for (const monitor* m : {&hd_monitor, &uhd_monitor}) {
        const std::size_t index = m == &hd_monitor ? hd : uhd;
        paired_runs figures;
        for (int r = 0; r < runs; ++r) {
            // Three rounds a run on the smaller monitor and one on the larger, whose run figure is
            // then that single timing.
            pair_run(
                figures, m == &hd_monitor ? 3 : 1,
                [&] {
                    // The floor reads the whole monitor, converts it to RGBA, encodes it as PNG
                    // and puts it in base64, matching what the preview command returns.
                    kept.read(m->x, m->y, m->width, m->height);
                    (void)base64_encode(*encode_png(kept.crop(m->width, {0, 0, m->width, m->height})));
                },
                [&] { (void)host.call("capture_monitor_preview", {{"monitorIndex", index}}); });
        }
        // A row label such as "3840x2160".
        print_pair((std::to_string(m->width) + "x" + std::to_string(m->height)).c_str(), figures);
    }

    // libpng (the program's encoder, the floor here) against spng, both at their defaults.
    std::printf("\nPNG encoders at default settings: libpng (floor) against spng\n");
    print_pair_heading("ms");
    // The same 1200×1080 crop with every byte overwritten by a second LCG, alpha included: a
    // near-incompressible worst case.
    rgba_picture noisy = copy_rectangle(*hd_picture, clamp_region(crops[1].region, 1920, 1080));
    std::uint32_t seed = 7;
    for (auto& byte : noisy.pixels) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    // The array holds its own copies of the pictures, so the encoders read these copies, not
    // `noisy` or `minimap_crop`.
    const std::pair<const char*, rgba_picture> encoder_cases[] = {
        {"300x300 minimap", minimap_crop},
        {"1200x1080 screen content", copy_rectangle(*hd_picture, clamp_region(crops[1].region, 1920, 1080))},
        {"1920x1080 monitor", *hd_picture},
        {"1200x1080 noise", noisy},
    };
    for (const auto& [name, picture] : encoder_cases) {
        paired_runs figures;
        // Sizes from the last call of each encoder in the last run.
        std::size_t libpng_size = 0, spng_size = 0;
        for (int r = 0; r < runs; ++r) {
            pair_run(
                figures, 3, [&] { libpng_size = encode_png(picture)->size(); },
                [&] { spng_size = encode_png_with_spng(picture)->size(); });
        }
        print_pair(name, figures);
        std::printf("  %-34s libpng %zu B, spng %zu B\n", "", libpng_size, spng_size);
    }
    return 0;
}

}  // namespace
}  // namespace quellmark::bench

// RUNS below 3, or not a number (atoi gives 0), becomes 3.
int main(int argc, char** argv) { return quellmark::bench::run(argc > 1 ? std::max(3, std::atoi(argv[1])) : 5); }
