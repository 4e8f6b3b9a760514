/*
 * Builds the app's context from build-time manifest values: the main window's settings, the
 * manifest that carries them, the given page asset table and the embedded window icon. It also
 * decodes that icon's brotli-compressed RGBA pixels and checks that their byte count matches width
 * × height × 4.
 */
#include "app/app_context.hpp"

#include "lib/brotli.hpp"
#include "manifest_values.hpp"

namespace quellmark {

app_context build_app_context(page_asset_table assets) {
    namespace m = manifest_values;
    window_settings main_window{
        .label = m::window_label,
        .start_page = m::window_url,
        .title = m::window_title,
        .width = m::window_width,
        .height = m::window_height,
        .min_width = m::window_min_width,
        .min_height = m::window_min_height,
        .background = m::window_background,
        .resizable = m::window_resizable,
        .closable = m::window_closable,
        .zoom_hotkeys = m::window_zoom_hotkeys,
    };
    // The use_dev_server field is set only when QUELLMARK_DEV_SERVER is defined at build time;
    // otherwise it keeps the struct's default.
    struct manifest manifest{
        .product_name = m::product_name,
        .version = m::version,
        .identifier = m::identifier,
        .dev_url = m::dev_url,
#ifdef QUELLMARK_DEV_SERVER
        .use_dev_server = true,
#endif
        .window = std::move(main_window),
    };
    return app_context{
        .manifest = std::move(manifest),
        .assets = assets,
        .icon = embedded_window_icon(),
    };
}

result<std::string> window_icon_pixels(const window_icon& icon) {
    // Four bytes per RGBA pixel, with the product computed in size_t; for example, a 32×32 icon
    // expects 32*32*4 = 4096 bytes.
    const std::size_t size = std::size_t{icon.width} * icon.height * 4;
    auto pixels = brotli_decompress(icon.rgba_brotli, size);
    if (!pixels) return fail("cannot decompress the window icon: " + pixels.error());
    // Output of the wrong length, shorter or longer, is refused with both counts rather than
    // returned as pixels.
    if (pixels->size() != size) return fail("the window icon has " + std::to_string(pixels->size()) + " bytes, not " + std::to_string(size));
    return pixels;
}

}  // namespace quellmark
