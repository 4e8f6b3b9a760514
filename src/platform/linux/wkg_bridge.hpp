// The page's command bridge on a WebKit web view: the keyed global injected into the page's own
// document and the message handler that turns posted calls into command calls.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "app/shell.hpp"

namespace quellmark::wkg {

// The name the page posts to: `window.webkit.messageHandlers.quellmark`.
inline constexpr const char* bridge_handler_name = "quellmark";

struct invoke_bridge {
    std::string key;           // this run's key, given only to the page's own top document
    std::string origin;        // the page's origin with its final '/': calls come only from there
    std::string window_label;  // handed to every command call
    command_handler handler;
    WebKitWebView* view = nullptr;  // whose main frame must be on `origin` at each call
};

// Injects the keyed global at document start (top frame, page origin only) and registers the
// message handler. `bridge` must outlive the content manager. Main thread.
void install_bridge(WebKitUserContentManager* content, invoke_bridge& bridge);

}  // namespace quellmark::wkg
