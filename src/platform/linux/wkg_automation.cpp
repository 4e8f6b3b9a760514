// Lets WebKitWebDriver drive the window: the driver starts the program with `--automation` and
// the address of its inspector server in the environment, then asks for a web view.
#include "platform/linux/wkg_automation.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/linux/wkg_handle.hpp"

namespace quellmark::wkg {
namespace {

struct automation_target {
    WebKitWebView* view;
    const manifest* identity;
};

WebKitWebView* hand_over_view(WebKitAutomationSession*, gpointer target) {
    return static_cast<automation_target*>(target)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer target_pointer) {
    auto& target = *static_cast<automation_target*>(target_pointer);
    handle<WebKitApplicationInfo, &webkit_application_info_unref> info{webkit_application_info_new()};
    webkit_application_info_set_name(info.get(), target.identity->product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(target.identity->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info.get(), major, minor, micro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(&hand_over_view), target_pointer);
}

}  // namespace

bool automation_requested() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // NUL-separated; the first word is the program itself.
    std::size_t start = line.find('\0');
    while (start != std::string::npos && start + 1 < line.size()) {
        const std::size_t end = line.find('\0', start + 1);
        if (line.compare(start + 1, end - start - 1, automation_flag) == 0) return true;
        start = end;
    }
    return false;
}

void allow_automation(WebKitWebContext* context, WebKitWebView* view, const manifest& identity) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // Lives as long as the context: for the whole run.
    static automation_target target;
    target = {view, &identity};
    g_signal_connect(context, "automation-started", G_CALLBACK(&on_automation_started), &target);
}

}  // namespace quellmark::wkg
