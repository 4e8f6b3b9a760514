// The system browser on Linux desktops: xdg-open, started through GLib's process spawning.
#include "league/system_browser.hpp"

#include <signal.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include <glib.h>

#include "platform/linux/wkg_process_environment.hpp"

namespace quellmark {
namespace {

constexpr const char* opener = "xdg-open";

// In the child, between fork and exec, so only async-signal-safe calls: the default signal
// state. A blocked mask and ignored signals survive exec, whatever thread or library set them,
// and a browser started that way could not be stopped.
void reset_signals(gpointer) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);  // the C library's own signals refuse; harmless
}

// The errno behind a failed exec, as GLib names it; 0 for failures of another kind.
int exec_errno(const GError& error) {
    if (error.domain != G_SPAWN_ERROR) return 0;
    switch (error.code) {
        case G_SPAWN_ERROR_ACCES: return EACCES;
        case G_SPAWN_ERROR_PERM: return EPERM;
        case G_SPAWN_ERROR_TOO_BIG: return E2BIG;
        case G_SPAWN_ERROR_NOEXEC: return ENOEXEC;
        case G_SPAWN_ERROR_NAMETOOLONG: return ENAMETOOLONG;
        case G_SPAWN_ERROR_NOENT: return ENOENT;
        case G_SPAWN_ERROR_NOMEM: return ENOMEM;
        case G_SPAWN_ERROR_NOTDIR: return ENOTDIR;
        case G_SPAWN_ERROR_LOOP: return ELOOP;
        case G_SPAWN_ERROR_TXTBUSY: return ETXTBSY;
        case G_SPAWN_ERROR_IO: return EIO;
        case G_SPAWN_ERROR_NFILE: return ENFILE;
        case G_SPAWN_ERROR_MFILE: return EMFILE;
        case G_SPAWN_ERROR_INVAL: return EINVAL;
        case G_SPAWN_ERROR_ISDIR: return EISDIR;
        case G_SPAWN_ERROR_LIBBAD: return ELIBBAD;
        default: return 0;
    }
}

struct error_free {
    void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

result<void> open_in_system_browser(const std::string& address) {
    char* argv[] = {const_cast<char*>(opener), const_cast<char*>(address.c_str()), nullptr};
    // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib forks twice and reaps the middle child itself: the
    // opener is nobody's child of ours and never lingers as a zombie, however long it runs, and
    // no main loop is needed (this runs on a worker thread). GLib also searches PATH as execvp
    // does, closes every descriptor past the standard streams in the child and reports a failed
    // exec back through its own pipe.
    // The opener, and the browser it starts, get the player's environment: not the script engine
    // settings added for the web view's processes, which a browser on the same engine would take.
    const auto environment = wkg::player_environment();
    GError* raw_error = nullptr;
    if (g_spawn_async(nullptr, argv, environment.get(), G_SPAWN_SEARCH_PATH, &reset_signals, nullptr, nullptr, &raw_error))
        return {};
    const std::unique_ptr<GError, error_free> error(raw_error);
    if (const int code = exec_errno(*error)) return fail(std::generic_category().message(code));
    return fail(error->message);
}

}  // namespace quellmark
