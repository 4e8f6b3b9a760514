// The shell's local origin: a custom scheme whose one host serves the embedded page's files.
#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

#include "app/page_assets.hpp"

namespace quellmark::wkg {

inline constexpr const char* page_scheme = "quellmark";
// The origin's root, with its trailing '/'; the window's start page is relative to it.
inline constexpr std::string_view page_origin = "quellmark://localhost/";

// Registers the scheme on the context as secure and CORS-enabled (never "local": module scripts
// are then refused) and answers every request on it from `assets`, which must outlive the
// context. Main thread.
void serve_page_assets(WebKitWebContext* context, const page_asset_table& assets);

}  // namespace quellmark::wkg
