// This platform's seams for the commands.
#include "lib/services.hpp"

#include "platform/browser.hpp"

namespace quellmark {

services platform_services() {
    services platform;
    platform.open_in_browser = &open_in_system_browser;
    return platform;
}

}  // namespace quellmark
