// Test tooling for the page benchmark, never linked into the program: preloaded into a program
// (LD_PRELOAD) that serves its page on its custom scheme, it stands between the page scheme's
// handler and WebKitGTK's webkit_uri_scheme_request_get_uri, the first thing the handler asks of
// every request. The first request to reach the handler is the navigation's own: the page's
// entry document, nothing else can be asked before it. Its moment on the monotonic clock (the
// one paint_probe times with), in nanoseconds, goes into the file named by
// QUELLMARK_NAVIGATION_MARK. The program's own behaviour is unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> marked{false};

void mark_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("QUELLMARK_NAVIGATION_MARK");
    if (path == nullptr) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    if (!marked.exchange(true)) mark_now();
    return real(request);
}
