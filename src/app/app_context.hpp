// The application context: the compiled-in manifest with the page's files and the window icon,
// from which the window shell starts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/page_assets.hpp"
#include "lib/result.hpp"

namespace quellmark {

struct window_settings {
    std::string label;
    std::string start_page;  // on the shell's local origin
    std::string title;
    double width, height;          // inner size, logical pixels
    double min_width, min_height;  // no maximum
    std::array<std::uint8_t, 4> background;  // RGBA shown before the page paints
    bool resizable, closable;
    bool zoom_hotkeys;
};

struct manifest {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string dev_url;          // build time only
    bool use_dev_server = false;  // a development build loads the page from `dev_url`
    window_settings window;       // the one window, "main"
};

struct window_icon {
    std::uint32_t width, height;
    std::span<const std::uint8_t> rgba_brotli;  // the RGBA pixels, Brotli-compressed; borrowed from the compiled-in bytes
};

struct app_context {
    struct manifest manifest;
    page_asset_table assets;
    struct window_icon icon;
};

// Builds the one context of the run; takes the table over. Runs on the context thread.
app_context build_app_context(page_asset_table assets);

// The 512×512 RGBA window icon compiled into the program (generated source).
window_icon embedded_window_icon();

// The icon's pixels, `width` × `height` × 4 bytes of RGBA, decompressed anew on every call.
// Fails when the compressed bytes do not decode to exactly that many.
result<std::string> window_icon_pixels(const window_icon& icon);

}  // namespace quellmark
