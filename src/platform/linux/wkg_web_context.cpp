// Makes the window's web context: its storage, its engine options, its origin, no downloads.
#include "platform/linux/wkg_web_context.hpp"

#include "platform/linux/wkg_downloads.hpp"
#include "platform/linux/wkg_page_scheme.hpp"
#include "platform/linux/wkg_settings.hpp"
#include "platform/linux/wkg_storage.hpp"

namespace quellmark::wkg {

WebKitWebContext* make_window_web_context(const std::string& identifier, const page_asset_table& assets) {
    WebKitWebContext* context = make_persistent_web_context(identifier);
    tune_web_context(context);
    // The program writes no files: nothing the page or its menu would save is kept.
    refuse_downloads(context);
    serve_page_assets(context, assets);
    return context;
}

}  // namespace quellmark::wkg
