// Drawing on a test X server's root window and setting its resources, with Xlib.
#pragma once

#include <string>

#include "capture/screen.hpp"

namespace quellmark::testing {

// Puts an RGBA picture on the root window of `display` at (x, y); true once the server has it.
bool paint_root(const std::string& display, const rgba_picture& picture, int x = 0, int y = 0);

// Replaces the root window's RESOURCE_MANAGER text ("Xft.dpi:\t144\n"); an empty text removes it.
bool set_root_resources(const std::string& display, const std::string& resources);

}  // namespace quellmark::testing
