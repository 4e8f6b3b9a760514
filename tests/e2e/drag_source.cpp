// Test helper: a small window at (X, Y) from which the pointer drags what another program would
// offer: a file as a file manager does, a link or a piece of text as a browser does.
//   drag-source X Y TYPE DATA [TYPE DATA]...
//                            offers DATA, as it stands, for each target TYPE (text/uri-list,
//                            text/plain, text/html, ...); prints "ready" once shown, "accepted"
//                            when the window under the pointer would take the drop, "offered
//                            TYPE" each time a drop target reads one of them, then "dropped" or
//                            "cancelled" when the drag is over, and exits 0
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/drag_window.hpp"

namespace {

using quellmark::testing::say;

constexpr const char* source_title = "quellmark drag source";

struct offer_entry {
    std::string type;
    std::string data;
};

// `info` is the entry's index in the offer list.
void offer(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer entries) {
    const auto& entry = static_cast<const std::vector<offer_entry>*>(entries)->at(info);
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(entry.data.data()), static_cast<gint>(entry.data.size()));
    say("offered " + entry.type);
}

void watch_target(GtkWidget*, GdkDragContext* context, gpointer) {
    g_signal_connect(context, "action-changed", G_CALLBACK(+[](GdkDragContext*, GdkDragAction action, gpointer) {
                         if (action != 0) say("accepted");
                     }), nullptr);
}

// GDK reports a drag that no window took as succeeded: only a drop that was made can fail.
bool refused = false;

gboolean note_refusal(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
    refused = true;
    return FALSE;  // GTK's own ending of a failed drag
}

void end(GtkWidget*, GdkDragContext* context, gpointer) {
    say(!refused && gdk_drag_drop_succeeded(context) ? "dropped" : "cancelled");
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: drag-source X Y TYPE DATA [TYPE DATA]...\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    std::vector<offer_entry> entries;
    for (int i = 3; i + 1 < argc; i += 2) entries.push_back({argv[i], argv[i + 1]});
    if (!gtk_init_check(nullptr, nullptr)) return 1;

    GtkWidget* area = quellmark::testing::make_drag_window(source_title, x, y, 120);
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    for (guint i = 0; i < entries.size(); ++i)
        gtk_target_list_add(targets, gdk_atom_intern(entries[i].type.c_str(), FALSE), 0, i);
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0,
                        static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
    gtk_drag_source_set_target_list(area, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(&offer), &entries);
    g_signal_connect(area, "drag-begin", G_CALLBACK(&watch_target), nullptr);
    g_signal_connect(area, "drag-failed", G_CALLBACK(&note_refusal), nullptr);
    g_signal_connect(area, "drag-end", G_CALLBACK(&end), nullptr);
    quellmark::testing::show_and_run(area);
    return 0;
}
