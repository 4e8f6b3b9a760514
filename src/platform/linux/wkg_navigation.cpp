// Refuses the navigations that would replace the page, so its log and its bridge stay.
#include "platform/linux/wkg_navigation.hpp"

#include "platform/linux/wkg_page_scheme.hpp"

namespace quellmark::wkg {
namespace {

// A navigation action does not say which frame it is for in this WebKit, and the page makes no
// frames of its own: every frame is held to the origin. Refusing before any request goes out
// keeps the window's address, which the bridge checks, on the page the whole time.
bool leaves_origin(WebKitNavigationPolicyDecision* decision, const std::string& origin) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return !address || !is_on_origin(address, origin);
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer origin) {
    const bool refused =
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
        (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
         leaves_origin(WEBKIT_NAVIGATION_POLICY_DECISION(decision), *static_cast<const std::string*>(origin)));
    if (!refused) return FALSE;  // WebKit's own decision
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void keep_page_on_origin(WebKitWebView* view, const std::string& origin) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(&decide), const_cast<std::string*>(&origin));
}

}  // namespace quellmark::wkg
