/*
 * Paints a square RGBA icon of any size: a background blended bilinearly between four corner
 * colours, with two nested diamonds centred on it whose sizes scale with the icon.
 */
#include "window_icon_art.hpp"

#include <cmath>
#include <cstdlib>

namespace quellmark {
namespace {

struct rgb {
    double r, g, b;
};

rgb mix(rgb a, rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

}  // namespace

std::vector<std::uint8_t> draw_window_icon(std::uint32_t size) {
    constexpr rgb top_left{0x05, 0x09, 0x0e}, top_right{0x13, 0x09, 0x1a};
    constexpr rgb bottom_left{0x05, 0x1e, 0x1a}, bottom_right{0x13, 0x1e, 0x26};
    constexpr rgb teal{0x38, 0xc8, 0xd2}, gold{0xc3, 0x9d, 0x55};
    // Corner distances at 512 pixels: the teal diamond reaches 169, the gold one 119.
    const double scale = size / 512.0;
    const double outer = 169 * scale, inner = 119 * scale;
    const double centre = size / 2.0;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Sampling at pixel centres keeps gradient and diamonds symmetric: at size 512, pixel
            // 0 sits at u = 0.5/512.
            const double u = (x + 0.5) / size, v = (y + 0.5) / size;
            rgb colour = mix(mix(top_left, top_right, u), mix(bottom_left, bottom_right, u), v);
            // A diamond is the set of points whose Manhattan distance to the centre is small enough.
            const double distance = std::abs(x + 0.5 - centre) + std::abs(y + 0.5 - centre);
            // Gold is tested first, so the inner diamond covers the teal one; at size 256, gold
            // reaches 59.5 and teal 84.5 from the centre.
            if (distance <= inner) colour = gold;
            else if (distance <= outer) colour = teal;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            // lround rounds each blended channel, which stays within the range of its corner
            // colours.
            p[0] = static_cast<std::uint8_t>(std::lround(colour.r));
            p[1] = static_cast<std::uint8_t>(std::lround(colour.g));
            p[2] = static_cast<std::uint8_t>(std::lround(colour.b));
            p[3] = 255;
        }
    }
    return pixels;
}

}  // namespace quellmark
