// Test tooling for the page benchmark, never linked into the program: preloaded into a program
// (LD_PRELOAD) that serves its page on its custom scheme, it stands between the program and three
// WebKitGTK calls and notes moments on the monotonic clock (the one paint_probe times with), in
// nanoseconds, each into a file named from QUELLMARK_NAVIGATION_MARK:
//   - the file itself: the navigation, when the first request reaches the page scheme's handler
//     (webkit_uri_scheme_request_get_uri, the first thing the handler asks of every request); the
//     navigation's own request, the entry document, is the first that can be asked;
//   - FILE.module: when the shell's script-interface module ("/assets/core-…") is first requested,
//     that is when the page, having found the shell, starts to load it;
//   - FILE.status: when the first command reply is handed back to the page
//     (webkit_script_message_reply_return_error_message, which carries every reply's text): the
//     desktop status, the first command a page calls in the window.
// The program's own behaviour is unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> navigated{false};
std::atomic<bool> module_requested{false};
std::atomic<bool> replied{false};

// Writes the moment into QUELLMARK_NAVIGATION_MARK followed by `suffix`.
void mark_now(const char* suffix) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* base = std::getenv("QUELLMARK_NAVIGATION_MARK");
    if (base == nullptr) return;
    const std::string path = std::string(base) + suffix;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) return;
    if (write(file, text, static_cast<std::size_t>(length)) != length) std::perror("navigation_mark");
    close(file);
}

// The web, network and other helper processes the program starts do not load it.
__attribute__((constructor)) void keep_out_of_helpers() { unsetenv("LD_PRELOAD"); }

}  // namespace

extern "C" const char* webkit_uri_scheme_request_get_uri(void* request) {
    using get_uri = const char* (*)(void*);
    static const auto real = reinterpret_cast<get_uri>(dlsym(RTLD_NEXT, "webkit_uri_scheme_request_get_uri"));
    if (!navigated.exchange(true)) mark_now("");
    const char* address = real(request);
    if (address != nullptr && std::strstr(address, "/assets/core-") != nullptr && !module_requested.exchange(true))
        mark_now(".module");
    return address;
}

extern "C" void webkit_script_message_reply_return_error_message(void* reply, const char* text) {
    using return_text = void (*)(void*, const char*);
    static const auto real = reinterpret_cast<return_text>(dlsym(RTLD_NEXT, "webkit_script_message_reply_return_error_message"));
    if (!replied.exchange(true)) mark_now(".status");
    real(reply, text);
}
