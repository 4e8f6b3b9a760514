// The web view settings the window uses, shared with the bare WebKit floor of the benchmarks
// so that both measure the same engine configuration.
#pragma once

#include <webkit2/webkit2.h>

namespace quellmark::wkg {

// New settings for the window's web view: software rendering without compositing, no page
// cache, no developer tools. Caller owns the reference.
WebKitSettings* make_web_view_settings();

// Sets the engine-wide options of a web context (its memory cache model).
void tune_web_context(WebKitWebContext* context);

// Sets the script engine's options that the web view's processes take from their environment at
// start. Call first, while the process has no other thread: it changes the environment.
void set_script_engine_options();

}  // namespace quellmark::wkg
