/*
 * Assembles the application context from build-time manifest values: one main window's settings,
 * the manifest with package data and icons, the page assets handed in, and an empty permission
 * list. is_allowed is a linear, exact and case-sensitive lookup of a command name in
 * allowed_commands.
 */
#include "lib/app_context.hpp"

#include <algorithm>

#include "manifest_values.hpp"

namespace quellmark {

// An empty allowed_commands refuses every command.
bool permission_authority::is_allowed(std::string_view command) const {
    return std::find(allowed_commands.begin(), allowed_commands.end(), command) != allowed_commands.end();
}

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
        .maximizable = m::window_maximizable,
        .minimizable = m::window_minimizable,
        .closable = m::window_closable,
        .zoom_hotkeys = m::window_zoom_hotkeys,
    };
    // The elaborated "struct manifest" names the type while a variable of the same name is
    // declared. use_dev_server is set only when QUELLMARK_DEV_SERVER is defined, and otherwise
    // takes its default.
    struct manifest manifest{
        .product_name = m::product_name,
        .version = m::version,
        .identifier = m::identifier,
        .package_name = m::package_name,
        .package_authors = m::package_authors,
        .package_description = m::package_description,
        .build_package_name = m::build_package_name,
        .dev_url = m::dev_url,
#ifdef QUELLMARK_DEV_SERVER
        .use_dev_server = true,
#endif
        .frontend_dist = m::frontend_dist,
        .icons = {m::icon_png, m::icon_ico},
        .windows = {std::move(main_window)},
    };
    return app_context{
        .manifest = std::move(manifest),
        .assets = assets,
        .icon = embedded_window_icon(),
        .permissions = {},
    };
}

}  // namespace quellmark
