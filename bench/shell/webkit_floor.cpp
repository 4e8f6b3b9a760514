// The window's floor: a bare WebKitGTK window showing an empty page from memory, with the same
// web view settings as the program's window. With `--page` it shows the program's embedded page
// instead, served the same way but without bridge, storage or runtime: what the page itself
// costs. With `--automation` a WebKitWebDriver session can drive it, and its message handler
// `floor` echoes each posted text straight back: the bare WebKit message round trip.
//   webkit_floor [--page] [--automation]
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/page_assets.hpp"
#include "platform/linux/wkg_page_scheme.hpp"
#include "platform/linux/wkg_settings.hpp"

namespace {

// White, so that its first paint shows against the dark background set before it.
constexpr const char* empty_page = "<!doctype html><html><body style=\"margin:0;background:#fff\"></body></html>";

gboolean echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    gchar* text = jsc_value_to_string(message);
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_free(text);
    return TRUE;
}

WebKitWebView* hand_over_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(&hand_over_view), view);
}

bool has_flag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool automation = has_flag(argc, argv, "--automation");
    const bool page = has_flag(argc, argv, "--page");
    quellmark::wkg::set_script_engine_options();
    if (!gtk_init_check(nullptr, nullptr)) return 101;
    WebKitWebContext* context = webkit_web_context_new();
    quellmark::wkg::tune_web_context(context);
    static const quellmark::page_asset_table assets = quellmark::embedded_page_assets();
    if (page) quellmark::wkg::serve_page_assets(context, assets);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(&echo), nullptr);
    WebKitSettings* settings = quellmark::wkg::make_web_view_settings();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, "is-controlled-by-automation",
                                              automation, nullptr));
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(&on_automation_started), view);
    }
    const GdkRGBA background{5 / 255.0, 9 / 255.0, 14 / 255.0, 1};
    webkit_web_view_set_background_color(view, &background);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkCssProvider* dark = gtk_css_provider_new();
    gtk_css_provider_load_from_data(dark, "window { background-color: #05090e; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(dark),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_window_set_title(GTK_WINDOW(window), "WebKit floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 860);
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { _exit(0); }), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { _exit(0); }), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    if (page) {
        const std::string entry = std::string(quellmark::wkg::page_origin) + "index.html";
        webkit_web_view_load_uri(view, entry.c_str());
    } else {
        webkit_web_view_load_html(view, empty_page, "about:blank");
    }
    gtk_widget_show_all(window);
    gtk_main();
}
