// Test helper: a small window at (X, Y) that takes whatever is dragged onto it and asks the drag's
// source for every type it offers, as a program that keeps all it can get would.
//   drop-target X Y
//                            prints "ready" once shown, "offered TYPE..." the first time a drag
//                            comes over it, then on a drop "received TYPE LENGTH" for each type
//                            answered (LENGTH -1 when the source gave nothing) and "dropped"
//                            once every answer is in, and exits 0
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/drag_window.hpp"

namespace {

using quellmark::testing::name_of;
using quellmark::testing::say;

constexpr const char* target_title = "quellmark drop target";

bool told_offers = false;
guint answers_awaited = 0;

gboolean hover(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (!told_offers) {
        std::string offers = "offered";
        for (GList* type = gdk_drag_context_list_targets(context); type; type = type->next)
            offers += " " + name_of(GDK_POINTER_TO_ATOM(type->data));
        say(offers);
        told_offers = true;
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

// Asks for every offered type at once; the drop is finished when the last answer is in.
gboolean take(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    GList* types = gdk_drag_context_list_targets(context);
    answers_awaited = g_list_length(types);
    if (answers_awaited == 0) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        say("dropped");
        gtk_main_quit();
        return TRUE;
    }
    for (GList* type = types; type; type = type->next)
        gtk_drag_get_data(widget, context, GDK_POINTER_TO_ATOM(type->data), time);
    return TRUE;
}

void received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time, gpointer) {
    say("received " + name_of(gtk_selection_data_get_target(data)) + " " + std::to_string(gtk_selection_data_get_length(data)));
    if (answers_awaited == 0 || --answers_awaited > 0) return;
    gtk_drag_finish(context, TRUE, FALSE, time);
    say("dropped");
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: drop-target X Y\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    if (!gtk_init_check(nullptr, nullptr)) return 1;

    GtkWidget* area = quellmark::testing::make_drag_window(target_title, x, y, 200);
    // No default handling: every type is taken, none is looked up in a list of its own.
    gtk_drag_dest_set(area, static_cast<GtkDestDefaults>(0), nullptr, 0,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    g_signal_connect(area, "drag-motion", G_CALLBACK(&hover), nullptr);
    g_signal_connect(area, "drag-drop", G_CALLBACK(&take), nullptr);
    g_signal_connect(area, "drag-data-received", G_CALLBACK(&received), nullptr);
    quellmark::testing::show_and_run(area);
    return 0;
}
