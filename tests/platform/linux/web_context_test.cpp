// The window's web context writes no file for a download, whatever starts one in a web view of
// it: the view's own download of an address (what its menus' download items do), a page's link
// with a download attribute, or a response sent as an attachment.
#include "platform/linux/wkg_web_context.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/xvfb_server.hpp"
#include "loopback_server.hpp"
#include "platform/linux/wkg_handle.hpp"
#include "scoped_environment.hpp"
#include "temporary_folder.hpp"

// Fontconfig keeps the fonts GTK matched for the life of the process, and WebKit a few bytes of
// each web view it made (from its allocator, in the script engine's library), in blocks the leak
// checker finds no pointer to: no leak of this code's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.1.so\n";
}

namespace quellmark::wkg {
namespace {

using testing::loopback_server;
using testing::received_request;
using testing::scripted_response;
using testing::temporary_folder;

// Far beyond the few hundred milliseconds a download of a few bytes over loopback takes here;
// only a download that never ends reaches it.
constexpr guint download_limit_ms = 30000;

// The files under `folder` and its subfolders, each by its path from `folder`.
std::vector<std::string> files_under(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
    return files;
}

scripted_response serve(const received_request& request) {
    const auto text = [](std::string type, std::string body, std::string disposition = "") {
        scripted_response response{.headers = {{"Content-Type", std::move(type)}}, .body = std::move(body)};
        if (!disposition.empty()) response.headers.emplace_back("Content-Disposition", std::move(disposition));
        return response;
    };
    if (request.target == "/notes.txt") return text("text/plain", "kept by the stand-in\n");
    if (request.target == "/link")
        return text("text/html", "<!doctype html><a id=notes download=notes.txt href=/notes.txt>notes</a>"
                                 "<script>document.getElementById('notes').click()</script>");
    if (request.target == "/attachment") return text("text/plain", "sent as an attachment\n", "attachment; filename=\"kept.txt\"");
    return {.status = 404, .reason = "Not Found", .headers = {{"Content-Type", "text/plain"}}};
}

// The first download the context starts, and whether it has ended.
struct download_watch {
    bool started = false;
    bool ended = false;
};

void watch_download(WebKitWebContext*, WebKitDownload* download, gpointer watch_pointer) {
    auto& watch = *static_cast<download_watch*>(watch_pointer);
    if (watch.started) return;
    watch.started = true;
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer ended) {
                         *static_cast<bool*>(ended) = true;
                     }), &watch.ended);
}

struct download_case {
    const char* what;
    void (*start)(WebKitWebView* view, const std::string& base);
};

TEST(WindowWebContext, NoDownloadItsWebViewStartsWritesAFile) {
    // The program's own home, download, temporary and XDG folders, set before GLib reads them.
    temporary_folder folder;
    const auto home = folder.path() / "home";
    const auto temporary = folder.path() / "tmp";
    std::filesystem::create_directories(home / "Downloads");
    std::filesystem::create_directories(temporary);
    folder.write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    auto xvfb = testing::xvfb_server::start("1280x800x24");
    ASSERT_TRUE(xvfb);
    testing::scoped_environment environment({
        {"DISPLAY", xvfb->display_name()},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"NO_AT_BRIDGE", "1"},  // no accessibility bus to look for
        {"HOME", home.string()},
        {"TMPDIR", temporary.string()},
        {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
        {"XDG_DATA_HOME", (folder.path() / "data").string()},
        {"XDG_CACHE_HOME", (folder.path() / "cache").string()},
    });
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

    loopback_server stand_in(&serve);
    static const page_asset_table no_assets{};
    handle<WebKitWebContext> context{make_window_web_context("com.varnix.quellmark.test", no_assets)};

    const download_case cases[] = {
        {"the view's own download of an address, as its menus' items start it",
         [](WebKitWebView* view, const std::string& base) { g_object_unref(webkit_web_view_download_uri(view, (base + "/notes.txt").c_str())); }},
        {"a page's link with a download attribute",
         [](WebKitWebView* view, const std::string& base) { webkit_web_view_load_uri(view, (base + "/link").c_str()); }},
        {"a response sent as an attachment",
         [](WebKitWebView* view, const std::string& base) { webkit_web_view_load_uri(view, (base + "/attachment").c_str()); }},
    };
    for (const auto& [what, start] : cases) {
        SCOPED_TRACE(what);
        download_watch watch;
        const gulong watcher = g_signal_connect(context.get(), "download-started", G_CALLBACK(&watch_download), &watch);
        // A view of its own for each case, without the window's hold on the page's origin: the
        // context alone keeps the download off the disk.
        GtkWidget* view = gtk_widget_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), nullptr);
        g_object_ref_sink(view);
        start(WEBKIT_WEB_VIEW(view), stand_in.base_url());

        bool ran_out = false;
        const guint limit = g_timeout_add(download_limit_ms, +[](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        }, &ran_out);
        while (!watch.ended && !ran_out) g_main_context_iteration(nullptr, TRUE);
        if (!ran_out) g_source_remove(limit);
        g_signal_handler_disconnect(context.get(), watcher);
        gtk_widget_destroy(view);
        g_object_unref(view);

        EXPECT_TRUE(watch.started);
        EXPECT_TRUE(watch.ended);
        EXPECT_EQ(files_under(home), std::vector<std::string>{});
        EXPECT_EQ(files_under(temporary), std::vector<std::string>{});
        // Each case on empty folders, whatever the one before left.
        for (const auto& kept : {home / "Downloads", temporary})
            for (const auto& entry : std::filesystem::directory_iterator(kept)) std::filesystem::remove_all(entry.path());
        for (const auto& entry : std::filesystem::directory_iterator(home))
            if (entry.path().filename() != "Downloads") std::filesystem::remove_all(entry.path());
    }
}

}  // namespace
}  // namespace quellmark::wkg
