// The shell's local origin: a custom scheme whose one host serves the embedded page's files.
#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

#include "app/page_assets.hpp"

namespace quellmark::wkg {

inline constexpr const char* page_scheme = "quellmark";
// The origin's root, with its trailing '/'; the window's start page is relative to it.
inline constexpr std::string_view page_origin = "quellmark://localhost/";

// True when `address` lies on `origin` (given with its trailing '/'): the same scheme, host and
// port, and nothing but a path, query or fragment after them.
bool is_on_origin(std::string_view address, std::string_view origin);

// Registers the scheme on the context as secure and CORS-enabled (never "local": module scripts
// are then refused) and answers every GET and HEAD on it from `assets`, which must outlive the
// context; any other method gets 405 and no body. Main thread.
void serve_page_assets(WebKitWebContext* context, const page_asset_table& assets);

}  // namespace quellmark::wkg
