// Keeps the web view from writing files: no download that it starts reaches the disk.
#pragma once

#include <webkit2/webkit2.h>

namespace quellmark::wkg {

// Cancels every download of `context` as it starts, before a destination is chosen, whatever
// started it (a menu item, a link with a `download` attribute, a response the view cannot show):
// no file, partial or temporary, is made for it. Main thread.
void refuse_downloads(WebKitWebContext* context);

}  // namespace quellmark::wkg
