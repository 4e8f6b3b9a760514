// The window's web view settings, chosen by measuring start-up and memory (bench/).
#include "platform/linux/wkg_settings.hpp"

namespace quellmark::wkg {

WebKitSettings* make_web_view_settings() {
    return webkit_settings_new_with_settings(
        // Compositing off: software painting straight into the window starts sooner and keeps
        // tens of megabytes of GL buffers out of the web process; the page needs no 3D layers.
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        // One page that never navigates away: a back-forward cache would only hold memory.
        "enable-page-cache", FALSE,
        "enable-developer-extras", FALSE,
        nullptr);
}

void tune_web_context(WebKitWebContext* context) {
    // Every file comes from memory on each request; a browser-sized memory cache buys nothing.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

}  // namespace quellmark::wkg
