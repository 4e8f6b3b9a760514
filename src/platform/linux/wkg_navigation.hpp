// Keeps the page in the window: the main frame never leaves the page's origin.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace quellmark::wkg {

// Refuses every navigation to an address that is not on `origin` (given with its trailing '/'),
// whatever asked for it: a link, a script, a form. The page makes no frames, so frames are held
// to the origin too. Requests for a new window are refused: the shell has one window. `origin`
// must outlive the view. Main thread.
void keep_page_on_origin(WebKitWebView* view, const std::string& origin);

}  // namespace quellmark::wkg
