// Builds the window "main" and ends the process when it closes.
#include "platform/linux/wkg_window.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/wkg_handle.hpp"

namespace quellmark::wkg {
namespace {

GdkRGBA to_gdk_color(const std::array<std::uint8_t, 4>& rgba) {
    return GdkRGBA{rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0};
}

void paint_background(GtkWidget* window, WebKitWebView* view, const std::array<std::uint8_t, 4>& rgba) {
    const GdkRGBA color = to_gdk_color(rgba);
    webkit_web_view_set_background_color(view, &color);
    text_handle css_color{gdk_rgba_to_string(&color)};
    const std::string css = std::string("window { background-color: ") + css_color.get() + "; }";
    handle<GtkCssProvider> provider{gtk_css_provider_new()};
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// X11 carries window icons in one property that GDK caps at 262144 values, which a 512×512
// picture alone exceeds: the window gets smaller renderings of it, from which window managers pick.
// The pixels are decompressed for this alone and go once the renderings are made.
void set_icon(GtkWidget* window, const window_icon& icon) {
    const auto pixels = window_icon_pixels(icon);
    if (!pixels) {
        std::fprintf(stderr, "%s\n", pixels.error().c_str());
        return;
    }
    handle<GdkPixbuf> picture{gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(pixels->data()), GDK_COLORSPACE_RGB,
                                                       TRUE, 8, static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                       static_cast<int>(icon.width * 4), nullptr, nullptr)};
    GList* renderings = nullptr;
    for (const int size : {256, 128, 64, 48, 32, 16}) {
        if (static_cast<std::uint32_t>(size) > icon.width) continue;
        renderings = g_list_append(renderings, gdk_pixbuf_scale_simple(picture.get(), size, size, GDK_INTERP_BILINEAR));
    }
    if (!renderings) renderings = g_list_append(renderings, gdk_pixbuf_copy(picture.get()));
    gtk_window_set_icon_list(GTK_WINDOW(window), renderings);
    g_list_free_full(renderings, &g_object_unref);
}

bool is_zoom_key(guint key) {
    switch (key) {
        case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add:
        case GDK_KEY_minus: case GDK_KEY_underscore: case GDK_KEY_KP_Subtract:
        case GDK_KEY_0: case GDK_KEY_KP_0: case GDK_KEY_KP_Insert:
            return true;
        default:
            return false;
    }
}

gboolean swallow_zoom_key(GtkWidget*, GdkEventKey* event, gpointer) {
    return (event->state & GDK_CONTROL_MASK) && is_zoom_key(event->keyval);
}

gboolean swallow_zoom_wheel(GtkWidget*, GdkEventScroll* event, gpointer) {
    return (event->state & GDK_CONTROL_MASK) != 0;
}

// The page is the whole application: reloading it or stepping through history would lose its
// state. And the program writes no files: saving a picture, a link's target or a medium would
// write one where WebKit chooses, without asking (downloads are cancelled anyway); a copied
// picture is offered in every image type GDK can save, and GDK writes many of them to a
// temporary file as another program reads the clipboard (its address is still copied).
bool is_dropped_item(WebKitContextMenuItem* item) {
    switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK: case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
            return true;
        default:
            return false;
    }
}

gboolean drop_menu_items(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    for (GList* item = webkit_context_menu_get_items(menu); item;) {
        GList* next = item->next;
        auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        if (is_dropped_item(entry)) webkit_context_menu_remove(menu, entry);
        item = next;
    }
    return webkit_context_menu_get_n_items(menu) == 0;  // TRUE shows nothing
}

// The web view would take what other programs drop on it as the page's own input: a dropped
// `javascript:` link runs as the page with its bridge key, a link on the page's own origin
// reloads it with new launch parameters, text lands in its fields. The view is no drop target at
// all, so a drag that starts in the page finds none either. Pointer events are no drops: the
// region drag on the monitor preview still reaches the page.
void refuse_drops(WebKitWebView* view) {
    gtk_drag_dest_unset(GTK_WIDGET(view));
}

bool offers_picture(GdkDragContext* context) {
    std::vector<GdkAtom> types;
    for (GList* type = gdk_drag_context_list_targets(context); type; type = type->next)
        types.push_back(GDK_POINTER_TO_ATOM(type->data));
    return gtk_targets_include_image(types.data(), static_cast<gint>(types.size()), FALSE);
}

// The program writes no files, and a picture dragged out of the page would make it write some:
// WebKit offers it in every image type GDK can save, and GDK writes many of them to a
// temporary file as the other program asks for each. Such a drag is cancelled before any other
// program hears of it; text and links dragged out are offered as they are, and the region drag on
// the monitor preview is the page's own pointer events, no drag at all. GTK is still starting the
// drag while it announces it, so the cancel waits for that to finish: it runs first thing after,
// before any event that could carry a request for the picture.
void refuse_picture_drags(WebKitWebView* view) {
    auto cancel_picture = +[](GtkWidget*, GdkDragContext* context, gpointer) {
        if (!offers_picture(context)) return;
        g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer drag) {
            gtk_drag_cancel(GDK_DRAG_CONTEXT(drag));
            return G_SOURCE_REMOVE;
        }, g_object_ref(context), &g_object_unref);
    };
    g_signal_connect(view, "drag-begin", G_CALLBACK(cancel_picture), nullptr);
}

// Another X client destroying the window is a close too. GDK learns of it only through the error
// that the web view's next request about the vanished window raises, and would exit with code 1.
Window closed_toplevel = None;
XErrorHandler gdk_error_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (error->resourceid == closed_toplevel && (error->error_code == BadWindow || error->error_code == BadDrawable))
        end_process_now();
    return gdk_error_handler ? gdk_error_handler(display, error) : 0;
}

void end_process_when_destroyed_by_others(GtkWidget* window) {
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(window)) || gdk_error_handler) return;
    gtk_widget_realize(window);
    closed_toplevel = GDK_WINDOW_XID(gtk_widget_get_window(window));
    gdk_error_handler = XSetErrorHandler(&on_x_error);
}

}  // namespace

GtkWidget* make_main_window(const window_settings& settings, const window_icon& icon, WebKitWebView* view) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, settings.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(settings.width), static_cast<int>(settings.height));
    GdkGeometry limits{};
    limits.min_width = static_cast<int>(settings.min_width);
    limits.min_height = static_cast<int>(settings.min_height);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    gtk_window_set_deletable(GTK_WINDOW(window), settings.closable);
    paint_background(window, view, settings.background);
    set_icon(window, icon);

    if (!settings.zoom_hotkeys) {
        g_signal_connect(window, "key-press-event", G_CALLBACK(&swallow_zoom_key), nullptr);
        g_signal_connect(view, "scroll-event", G_CALLBACK(&swallow_zoom_wheel), nullptr);
    }
    g_signal_connect(view, "context-menu", G_CALLBACK(&drop_menu_items), nullptr);
    refuse_drops(view);
    refuse_picture_drags(view);

    auto end = +[](gpointer) { end_process_now(); };
    g_signal_connect_swapped(window, "delete-event", G_CALLBACK(end), nullptr);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(end), nullptr);
    g_signal_connect_swapped(view, "close", G_CALLBACK(end), nullptr);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    end_process_when_destroyed_by_others(window);
    return window;
}

void end_process_now() {
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace quellmark::wkg
