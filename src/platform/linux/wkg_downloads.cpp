// Cancels the web view's downloads before anything is written.
#include "platform/linux/wkg_downloads.hpp"

namespace quellmark::wkg {
namespace {

// Left to WebKit, a destination would be picked without asking: the player's download folder, or
// the home folder when there is none. A download cancelled as it starts asks for none; should one
// ask anyway, it is handled here, so none is ever set.
gboolean refuse_destination(WebKitDownload* download, const gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(&refuse_destination), nullptr);
    webkit_download_cancel(download);
}

}  // namespace

void refuse_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(&cancel_download), nullptr);
}

}  // namespace quellmark::wkg
