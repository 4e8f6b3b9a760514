// The top-level window "main": the manifest's window settings as GTK expresses them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_context.hpp"

namespace quellmark::wkg {

// Makes the window around `view` (not yet shown): title, default and minimum inner size,
// background before the page paints, icon (renderings of the compiled-in picture), resizability,
// zoom keys off unless the settings allow them, no navigation or save items in the context menu,
// and no drop taken: nothing dragged onto the window reaches the page. Closing the window, or the
// page closing itself, ends the process. Main thread.
GtkWidget* make_main_window(const window_settings& settings, const window_icon& icon, WebKitWebView* view);

// Ends the process with code 0 at once: output is flushed, but nothing is torn down and no
// worker thread is joined, so a command still running is abandoned unanswered.
[[noreturn]] void end_process_now();

}  // namespace quellmark::wkg
