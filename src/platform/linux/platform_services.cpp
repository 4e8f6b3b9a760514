// This platform's seams for the commands.
#include "lib/services.hpp"

#include "platform/linux/x11_screen.hpp"

namespace quellmark {

services platform_services() {
    services platform;
    platform.display = make_x11_screen();
    return platform;
}

}  // namespace quellmark
