// Test helper: a small window at (X, Y) from which the pointer drags FILE as a text/uri-list, the
// way a file manager offers a file.
//   drag-source FILE X Y     prints "ready" once shown, "accepted" when the window under the
//                            pointer would take the drop, "offered" each time a drop target reads
//                            the file, then "dropped" or "cancelled" when the drag is over, and
//                            exits 0
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* source_title = "quellmark drag source";

void say(const char* word) {
    std::puts(word);
    std::fflush(stdout);
}

void offer(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
    gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
    gtk_selection_data_set_uris(data, uris);
    say("offered");
}

void watch_target(GtkWidget*, GdkDragContext* context, gpointer) {
    g_signal_connect(context, "action-changed", G_CALLBACK(+[](GdkDragContext*, GdkDragAction action, gpointer) {
                         if (action != 0) say("accepted");
                     }), nullptr);
}

void end(GtkWidget*, GdkDragContext* context, gpointer) {
    say(gdk_drag_drop_succeeded(context) ? "dropped" : "cancelled");
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: drag-source FILE X Y\n");
        return 2;
    }
    gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    if (!uri || !gtk_init_check(nullptr, nullptr)) return 1;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), source_title);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), x, y);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    static const GtkTargetEntry offered_types[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, offered_types, 1,
                        static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
    g_signal_connect(area, "drag-data-get", G_CALLBACK(&offer), uri);
    g_signal_connect(area, "drag-begin", G_CALLBACK(&watch_target), nullptr);
    g_signal_connect(area, "drag-end", G_CALLBACK(&end), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         say("ready");
                         return FALSE;
                     }), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    g_free(uri);
    return 0;
}
