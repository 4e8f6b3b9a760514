// This platform's seams for the commands.
#include "lib/services.hpp"

#include "league/system_browser.hpp"
#include "platform/linux/x11_screen.hpp"

namespace quellmark {

services platform_services() {
    services platform;
    platform.display = make_x11_screen();
    platform.open_in_browser = &open_in_system_browser;
    return platform;
}

}  // namespace quellmark
