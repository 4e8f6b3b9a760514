// Test helper: reads the clipboard in every type its owner offers, as a clipboard manager or a
// program that keeps all it can get would.
//   clipboard-reader
//                            prints "offered TYPE..." with the types the CLIPBOARD's owner
//                            offers, then "received TYPE LENGTH" for each type answered (LENGTH
//                            -1 when the owner gave nothing) and "read" once every answer is in,
//                            and exits 0
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/drag_window.hpp"

namespace {

using quellmark::testing::name_of;
using quellmark::testing::say;

// Types that ask about the selection itself rather than for what it holds.
bool is_about_selection(const std::string& type) {
    return type == "TARGETS" || type == "MULTIPLE" || type == "TIMESTAMP" || type == "SAVE_TARGETS";
}

guint answers_awaited = 0;

void finish() {
    say("read");
    gtk_main_quit();
}

void received(GtkClipboard*, GtkSelectionData* data, gpointer) {
    say("received " + name_of(gtk_selection_data_get_target(data)) + " " + std::to_string(gtk_selection_data_get_length(data)));
    if (--answers_awaited == 0) finish();
}

// Asks for every offered type at once; the reading is done when the last answer is in.
void offered(GtkClipboard* clipboard, GdkAtom* types, gint count, gpointer) {
    std::string offers = "offered";
    std::vector<GdkAtom> wanted;
    for (gint i = 0; i < count; ++i) {
        const std::string name = name_of(types[i]);
        offers += " " + name;
        if (!is_about_selection(name)) wanted.push_back(types[i]);
    }
    say(offers);
    answers_awaited = static_cast<guint>(wanted.size());
    if (wanted.empty()) finish();
    for (GdkAtom type : wanted) gtk_clipboard_request_contents(clipboard, type, &received, nullptr);
}

}  // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: clipboard-reader\n");
        return 2;
    }
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &offered, nullptr);
    gtk_main();
    return 0;
}
