// The window shell on WebKitGTK: one window whose web view shows the embedded page on the
// shell's local origin and carries the page's command calls to the handler.
#include "app/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/shell_bridge.hpp"
#include "platform/linux/wkg_automation.hpp"
#include "platform/linux/wkg_bridge.hpp"
#include "platform/linux/wkg_handle.hpp"
#include "platform/linux/wkg_navigation.hpp"
#include "platform/linux/wkg_page_scheme.hpp"
#include "platform/linux/wkg_settings.hpp"
#include "platform/linux/wkg_web_context.hpp"
#include "platform/linux/wkg_window.hpp"

namespace quellmark {

void prepare_shell_process() { wkg::set_script_engine_options(); }

result<void> run_shell(command_handler handler, app_context context) {
    using namespace wkg;
    if (!gtk_init_check(nullptr, nullptr)) return fail("failed to initialize GTK: no display could be opened");
    const window_settings& settings = context.manifest.window;
    g_set_prgname(context.manifest.identifier.c_str());
    g_set_application_name(context.manifest.product_name.c_str());

    // Everything below lives until the process ends: closing the window exits from inside the loop.
    handle<WebKitWebContext> web_context{make_window_web_context(context.manifest.identifier, context.assets)};

    handle<WebKitUserContentManager> content{webkit_user_content_manager_new()};
    // A development build shows the page from the development server instead of the embedded files.
    const std::string origin = context.manifest.use_dev_server ? context.manifest.dev_url : std::string(page_origin);
    invoke_bridge bridge{make_bridge_key(), origin, settings.label, std::move(handler)};
    install_bridge(content.get(), bridge);

    const bool automation = automation_requested();
    handle<WebKitSettings> web_settings{make_web_view_settings()};
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "web-context", web_context.get(),
                                              "user-content-manager", content.get(),
                                              "settings", web_settings.get(),
                                              "is-controlled-by-automation", automation,
                                              nullptr));
    if (!view) return fail("the web view could not be created");
    bridge.view = view;
    keep_page_on_origin(view, origin);
    if (automation) allow_automation(web_context.get(), view, context.manifest);

    GtkWidget* window = make_main_window(settings, context.icon, view);
    const std::string start_page = origin + settings.start_page;
    webkit_web_view_load_uri(view, start_page.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return {};
}

}  // namespace quellmark
