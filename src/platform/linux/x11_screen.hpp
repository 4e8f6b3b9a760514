// The screen seam on X11: RandR monitors, pictures read in bands of rows, larger ones through
// shared memory where the server offers it.
#pragma once

#include <memory>
#include <string>

#include "capture/screen.hpp"

namespace quellmark {

// The screen of the X display `display_name` ("" for $DISPLAY). Holds no connection: every
// call connects, does its work and disconnects.
std::shared_ptr<screen> make_x11_screen(std::string display_name = {});

}  // namespace quellmark
