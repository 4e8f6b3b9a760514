// Where the page's storage lives between runs.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace quellmark::wkg {

// A new web context whose website data (local storage, IndexedDB, cookies) is kept under the
// user's data folder and whose caches under the user's cache folder, each in a folder named
// after the application identifier ($XDG_DATA_HOME/…, $XDG_CACHE_HOME/…). Caller owns it.
WebKitWebContext* make_persistent_web_context(const std::string& identifier);

}  // namespace quellmark::wkg
