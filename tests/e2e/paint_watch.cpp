// Test helper: starts a windowed program on the current X display and reads every picture its
// window shows, from the first until the window has held still for QUIET-MS, in the given
// rectangles of the window. Prints one JSON line: for each picture that differs from the one
// before in any rectangle, the list of the rectangles' fingerprints. The program is then closed
// as a window manager would. The pixel format is the 24-bit TrueColor of Xvfb's default screen.
//   quellmark-paint-watch QUIET-MS X,Y,W,H [X,Y,W,H...] -- PROGRAM [ARGS...]
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "e2e/x11_window_watch.hpp"

namespace {

using clock_type = std::chrono::steady_clock;
using namespace quellmark::testing;

constexpr const char* tool = "paint_watch";

struct rectangle {
    int x, y, width, height;
};

// FNV-1a over the rectangle's pixels, clipped to the picture.
std::uint64_t fingerprint(const XImage* image, const rectangle& r) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image->height); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image->width); ++x) {
            hash ^= row[x] & 0xffffff;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    int split = 1;
    while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
    if (argc < 5 || split >= argc - 1 || split < 3) {
        std::fprintf(stderr, "usage: quellmark-paint-watch QUIET-MS X,Y,W,H [X,Y,W,H...] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const int quiet_ms = std::atoi(argv[1]);
    std::vector<rectangle> rectangles;
    for (int i = 2; i < split; ++i) {
        rectangle r{};
        if (std::sscanf(argv[i], "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4) give_up(tool, "a rectangle is X,Y,W,H", 0);
        rectangles.push_back(r);
    }
    const window_watch watch = open_window_watch(tool);

    const auto started = clock_type::now();
    const pid_t child = start_program(argv + split + 1);

    watched_window watched;
    std::vector<std::vector<std::uint64_t>> pictures;
    auto changed_at = clock_type::now();
    const auto see_picture = [&] {
        if (!read_picture(watch.display, watched)) return;
        std::vector<std::uint64_t> prints;
        for (const auto& r : rectangles) prints.push_back(fingerprint(watched.image, r));
        if (!pictures.empty() && pictures.back() == prints) return;
        pictures.push_back(std::move(prints));
        changed_at = clock_type::now();
    };
    while (watched.window == None || std::chrono::duration<double, std::milli>(clock_type::now() - changed_at).count() < quiet_ms) {
        if (clock_type::now() - started > std::chrono::seconds(30)) give_up(tool, "the window did not hold still within 30 s", child);
        XEvent event;
        if (!next_event(watch.display, event, 50)) continue;
        if (take_mapped_window(watch, event, watched) || take_damage(watch, event, watched)) see_picture();
    }

    close_and_reap(watch.display, watched.window, child);
    std::printf("{\"pictures\":[");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        std::printf("%s[", i ? "," : "");
        for (std::size_t j = 0; j < pictures[i].size(); ++j) std::printf("%s\"%016llx\"", j ? "," : "", static_cast<unsigned long long>(pictures[i][j]));
        std::printf("]");
    }
    std::printf("]}\n");
}
