// Test helper: closes the top-level window with the given title the way a window manager does
// (a WM_DELETE_WINDOW message), or destroys it outright with --destroy.
//   close-window TITLE [--destroy]      exit 0 when a window was found and asked, 1 otherwise
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "e2e/wm_close.hpp"

namespace {

Window find_titled(Display* display, Window parent, const std::string& title) {
    Window root, owner, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &owner, &children, &count)) return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (found == None) found = find_titled(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: close-window TITLE [--destroy]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window window = find_titled(display, DefaultRootWindow(display), argv[1]);
    if (window == None) return 1;
    if (argc > 2 && std::strcmp(argv[2], "--destroy") == 0) {
        XDestroyWindow(display, window);
    } else {
        quellmark::testing::send_close_request(display, window);
    }
    XCloseDisplay(display);
    return 0;
}
