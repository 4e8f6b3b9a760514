// WebDriver support for development and tests: with `--automation` a WebKitWebDriver session
// can drive the real window.
#pragma once

#include <webkit2/webkit2.h>

#include "app/app_context.hpp"

namespace quellmark::wkg {

inline constexpr const char* automation_flag = "--automation";

// True when the process was started with `--automation` (read from its own command line).
bool automation_requested();

// Allows automation on the context and answers each automation session's request for a
// browsing context with `view`, which must have been created controlled by automation.
// Main thread.
void allow_automation(WebKitWebContext* context, WebKitWebView* view, const manifest& identity);

}  // namespace quellmark::wkg
