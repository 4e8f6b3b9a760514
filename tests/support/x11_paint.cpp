/*
 * Opens its own connection to the named X display for each call, then either draws an RGBA picture
 * onto the root window or replaces the root window's RESOURCE_MANAGER property. Each call flushes
 * with XSync before the connection closes, so the server has the change when the call returns.
 */
#include "x11_paint.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <vector>

namespace quellmark::testing {
namespace {

struct display_close {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using display_handle = std::unique_ptr<Display, display_close>;

}  // namespace

bool paint_root(const std::string& display_name, const rgba_picture& picture, int x, int y) {
    const display_handle display(XOpenDisplay(display_name.c_str()));
    if (!display) return false;
    const int screen = DefaultScreen(display.get());
    Visual* visual = DefaultVisual(display.get(), screen);
    // Only a 24-bit layout with red in the high byte and blue in the low byte is handled; anything
    // else returns false without drawing.
    if (DefaultDepth(display.get(), screen) != 24 || visual->red_mask != 0xff0000 || visual->blue_mask != 0xff) return false;
    // The server's layout for depth 24: 32 bits per pixel, 0x00RRGGBB.
    std::vector<char> data(picture.pixels.size());
    // Each RGBA pixel becomes B, G, R, 0 in memory, which in LSBFirst order is the 32-bit value
    // 0x00RRGGBB; the picture's alpha is dropped.
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        data[i] = static_cast<char>(picture.pixels[i + 2]);
        data[i + 1] = static_cast<char>(picture.pixels[i + 1]);
        data[i + 2] = static_cast<char>(picture.pixels[i]);
        data[i + 3] = 0;
    }
    XImage* image = XCreateImage(display.get(), visual, 24, ZPixmap, 0, data.data(), picture.width, picture.height, 32,
                                 static_cast<int>(picture.width * 4));
    if (image == nullptr) return false;
    // Declares the buffer little-endian, so Xlib converts if the server's byte order differs.
    image->byte_order = LSBFirst;
    const Window root = RootWindow(display.get(), screen);
    const GC gc = XCreateGC(display.get(), root, 0, nullptr);
    // Large images are split into several requests by Xlib itself.
    XPutImage(display.get(), root, gc, image, 0, 0, x, y, picture.width, picture.height);
    XSync(display.get(), False);
    XFreeGC(display.get(), gc);
    image->data = nullptr;  // owned by `data`
    XDestroyImage(image);
    return true;
}

bool set_root_resources(const std::string& display_name, const std::string& resources) {
    const display_handle display(XOpenDisplay(display_name.c_str()));
    if (!display) return false;
    const Window root = DefaultRootWindow(display.get());
    if (resources.empty()) {
        XDeleteProperty(display.get(), root, XA_RESOURCE_MANAGER);
    } else {
        XChangeProperty(display.get(), root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    }
    XSync(display.get(), False);
    return true;
}

}  // namespace quellmark::testing
