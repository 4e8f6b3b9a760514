// Capture benchmark, run by run-capture-bench.sh on a private Xvfb with a 1920×1080 and a
// 3840×2160 monitor: `capture_minimap` against its floor (one capture of the monitor plus the
// PNG encoding of the same crop), libpng against spng at their defaults, and the preview.
// Prints medians; every ratio compares figures taken in this same run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "capture/crop.hpp"
#include "capture/png_encode.hpp"
#include "capture/spng_encode.hpp"
#include "lib/base64.hpp"
#include "median.hpp"
#include "platform/linux/x11_screen.hpp"
#include "x11_paint.hpp"

namespace quellmark::bench {
namespace {

using clock_type = std::chrono::steady_clock;

double milliseconds_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double time_once(const std::function<void()>& work) {
    const auto start = clock_type::now();
    work();
    return milliseconds_since(start);
}

// A deterministic stand-in for a desktop with a game on it: gradient backdrop, windows with
// title bars and lines of glyph-like strokes, and a textured minimap with lanes and markers
// in the bottom-right corner of every 1920×1080 tile.
rgba_picture screen_like_content(std::uint32_t width, std::uint32_t height) {
    rgba_picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    const auto put = [&](std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x >= width || y >= height) return;
        std::uint8_t* p = &picture.pixels[(std::size_t{y} * width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 0xff;
    };
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) put(x, y, 10, static_cast<std::uint8_t>(20 + y * 40 / height), static_cast<std::uint8_t>(40 + y * 80 / height));
    }
    for (int window = 0; window < static_cast<int>(width * height / 120000); ++window) {
        const std::uint32_t wx = next() % width, wy = next() % height, ww = 200 + next() % 600, wh = 150 + next() % 400;
        const std::uint8_t shade = static_cast<std::uint8_t>(180 + next() % 60);
        for (std::uint32_t y = wy; y < wy + wh; ++y) {
            for (std::uint32_t x = wx; x < wx + ww; ++x) {
                if (y < wy + 24) put(x, y, 40, static_cast<std::uint8_t>(60 + (x - wx) * 100 / ww), 140);
                else put(x, y, shade, shade, shade);
            }
        }
        for (std::uint32_t line = wy + 34; line + 10 < wy + wh; line += 16) {
            const std::uint32_t length = ww * (40 + next() % 55) / 100;
            for (std::uint32_t x = wx + 8; x < wx + 8 + length; ++x) {
                if ((x - wx) % 7 == 6 || next() % 9 == 0) continue;  // gaps between glyphs
                for (std::uint32_t y = line; y < line + 9; ++y) {
                    if (next() % 3 == 0) put(x, y, 20, 20, 30);
                }
            }
        }
    }
    for (std::uint32_t tile_x = 0; tile_x + 1920 <= width; tile_x += 1920) {
        for (std::uint32_t tile_y = 0; tile_y + 1080 <= height; tile_y += 1080) {
            const std::uint32_t mx = tile_x + 1600, my = tile_y + 760;
            for (std::uint32_t y = 0; y < 300; ++y) {
                for (std::uint32_t x = 0; x < 300; ++x) {
                    const double terrain = std::sin(x * 0.05) * std::cos(y * 0.07) + std::sin((x + y) * 0.013);
                    const bool lane = x == y || x + y == 299 || (x > 20 && x < 26) || (y > 274 && y < 280);
                    const std::uint8_t noise = static_cast<std::uint8_t>(next() % 12);
                    if (lane) put(mx + x, my + y, 150, 130, 90);
                    else put(mx + x, my + y, static_cast<std::uint8_t>(30 + noise), static_cast<std::uint8_t>(90 + terrain * 30 + noise), static_cast<std::uint8_t>(40 + noise));
                }
            }
            for (int marker = 0; marker < 20; ++marker) {
                const std::uint32_t cx = mx + 10 + next() % 280, cy = my + 10 + next() % 280;
                const bool blue = marker % 2 == 0;
                for (int dy = -6; dy <= 6; ++dy) {
                    for (int dx = -6; dx <= 6; ++dx) {
                        if (dx * dx + dy * dy <= 36) put(cx + dx, cy + dy, blue ? 40 : 220, 60, blue ? 220 : 40);
                    }
                }
            }
        }
    }
    return picture;
}

class bench_host {
  public:
    bench_host() : host_{workers_, platform_services()} {}
    command_result call(const std::string& name, json args) {
        std::promise<command_result> settled;
        command_call call{name, std::move(args), "main", [&settled](command_result r) { settled.set_value(std::move(r)); }};
        if (!invoke_handler(host_, call)) return fail("refused");
        return settled.get_future().get();
    }

  private:
    runtime workers_;
    command_host host_;
};

int run() {
    auto display = make_x11_screen();
    auto monitors = display->list_monitors();
    if (!monitors) {
        std::fprintf(stderr, "capture_bench: %s\n", monitors.error().c_str());
        return 1;
    }
    std::size_t hd = monitors->size(), uhd = monitors->size();
    std::uint32_t screen_width = 0, screen_height = 0;
    for (std::size_t i = 0; i < monitors->size(); ++i) {
        const monitor& m = (*monitors)[i];
        if (m.width == 1920 && m.height == 1080) hd = i;
        if (m.width == 3840 && m.height == 2160) uhd = i;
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
    const auto hd_picture = display->capture_monitor(hd_monitor);
    const auto uhd_picture = display->capture_monitor(uhd_monitor);
    if (!hd_picture || !uhd_picture) {
        std::fprintf(stderr, "capture_bench: the capture failed\n");
        return 1;
    }

    struct crop_case {
        const char* name;
        minimap_region region;
    };
    const crop_case crops[] = {
        {"300x300 minimap", {1600, 760, 300, 300, hd, 1.0}},
        {"1200x1200 (cut to 1200x1080)", {700, 0, 1200, 1200, hd, 1.0}},
    };

    std::printf("PNG encoders at default settings: libpng (the program's) and spng (median ms, file size)\n");
    std::printf("  %-30s %10s %10s %8s %12s %12s\n", "picture", "libpng", "spng", "ratio", "libpng B", "spng B");
    struct encoder_case {
        std::string name;
        rgba_picture picture;
        int rounds;
    };
    std::vector<encoder_case> encoder_cases;
    for (const auto& c : crops) {
        encoder_cases.push_back({c.name, copy_rectangle(*hd_picture, clamp_region(c.region, 1920, 1080)), 15});
    }
    encoder_cases.push_back({"1920x1080 monitor", *hd_picture, 7});
    encoder_cases.push_back({"3840x2160 monitor", *uhd_picture, 5});
    rgba_picture noisy = encoder_cases[1].picture;
    std::uint32_t seed = 7;
    for (auto& byte : noisy.pixels) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    encoder_cases.push_back({"1200x1080 noise", noisy, 3});
    for (const auto& c : encoder_cases) {
        std::vector<double> with_libpng, with_spng;
        std::size_t libpng_size = 0, spng_size = 0;
        for (int round = 0; round < c.rounds; ++round) {
            with_libpng.push_back(time_once([&] { libpng_size = encode_png(c.picture)->size(); }));
            with_spng.push_back(time_once([&] { spng_size = encode_png_with_spng(c.picture)->size(); }));
        }
        std::printf("  %-30s %10.2f %10.2f %8.2f %12zu %12zu\n", c.name.c_str(), median(with_libpng), median(with_spng),
                    median(with_spng) / median(with_libpng), libpng_size, spng_size);
    }

    bench_host host;
    std::printf("\ncapture_minimap on the 1920x1080 monitor against its floor (median ms)\n");
    std::printf("  %-30s %10s %10s %10s %10s %8s\n", "crop", "command", "floor", "capture", "encode", "ratio");
    for (const auto& c : crops) {
        const rgba_picture crop = copy_rectangle(*hd_picture, clamp_region(c.region, 1920, 1080));
        const json args = {{"region", {{"x", c.region.x}, {"y", c.region.y}, {"width", c.region.width},
                                       {"height", c.region.height}, {"monitorIndex", hd}}}};
        std::vector<double> command, floor, capture, encode;
        for (int round = 0; round < 25; ++round) {
            command.push_back(time_once([&] {
                if (!host.call("capture_minimap", args)) std::fprintf(stderr, "capture_minimap failed\n");
            }));
            const double captured = time_once([&] { (void)display->capture_monitor(hd_monitor); });
            const double encoded = time_once([&] { (void)encode_png(crop); });
            capture.push_back(captured);
            encode.push_back(encoded);
            floor.push_back(captured + encoded);
        }
        std::printf("  %-30s %10.2f %10.2f %10.2f %10.2f %8.2f\n", c.name, median(command), median(floor), median(capture),
                    median(encode), median(command) / median(floor));
    }

    std::printf("\ncapture_monitor_preview (median ms)\n");
    std::printf("  %-30s %10s %10s %10s %10s %12s\n", "monitor", "command", "capture", "encode", "base64", "reply chars");
    for (const std::size_t index : {hd, uhd}) {
        const monitor& m = (*monitors)[index];
        const rgba_picture& picture = index == hd ? *hd_picture : *uhd_picture;
        std::vector<double> command, capture, encode, base64;
        std::size_t reply_size = 0;
        for (int round = 0; round < (index == hd ? 9 : 5); ++round) {
            command.push_back(time_once([&] {
                const auto reply = host.call("capture_monitor_preview", {{"monitorIndex", index}});
                reply_size = reply ? reply->size() : 0;
            }));
            capture.push_back(time_once([&] { (void)display->capture_monitor(m); }));
            std::vector<std::uint8_t> png;
            encode.push_back(time_once([&] { png = *encode_png(picture); }));
            base64.push_back(time_once([&] { (void)base64_encode(png); }));
        }
        std::printf("  %-30s %10.2f %10.2f %10.2f %10.2f %12zu\n",
                    (std::to_string(m.width) + "x" + std::to_string(m.height)).c_str(), median(command), median(capture),
                    median(encode), median(base64), reply_size);
    }
    return 0;
}

}  // namespace
}  // namespace quellmark::bench

int main() { return quellmark::bench::run(); }
