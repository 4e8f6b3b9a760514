// This platform's seams for the commands.
#include "lib/services.hpp"

namespace quellmark {

services platform_services() { return services{}; }

}  // namespace quellmark
