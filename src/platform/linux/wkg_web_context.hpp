// The web context of the window's view: what the shell sets on it before the view exists.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "app/page_assets.hpp"

namespace quellmark::wkg {

// A new web context that keeps the page's storage between runs (`make_persistent_web_context`),
// runs the engine with the window's options, serves `assets` on the page's origin and refuses
// every download, so nothing the page or its menus would save reaches the disk. `assets` must
// outlive the context. Caller owns it. Main thread.
WebKitWebContext* make_window_web_context(const std::string& identifier, const page_asset_table& assets);

}  // namespace quellmark::wkg
