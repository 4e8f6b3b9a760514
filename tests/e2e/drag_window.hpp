// What the drag and clipboard helpers share: a line for the test at a time, a type's name, and a
// small undecorated window of their own at a given place, which says "ready" once shown.
#pragma once

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace quellmark::testing {

inline void say(const std::string& words) {
    std::puts(words.c_str());
    std::fflush(stdout);
}

inline std::string name_of(GdkAtom atom) {
    gchar* name = gdk_atom_name(atom);
    std::string text = name;
    g_free(name);
    return text;
}

// The window's one child, which takes the pointer's drags; the window shows with `show_and_run`.
inline GtkWidget* make_drag_window(const char* title, int x, int y, int size) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), size, size);
    gtk_window_move(GTK_WINDOW(window), x, y);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         say("ready");
                         return FALSE;
                     }), nullptr);
    return area;
}

// Shows the window of `area` and runs until the helper quits its loop.
inline void show_and_run(GtkWidget* area) {
    gtk_widget_show_all(gtk_widget_get_toplevel(area));
    gtk_main();
}

}  // namespace quellmark::testing
