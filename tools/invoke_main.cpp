// Developer tool: runs one command through the real dispatcher, argument readers and runtime,
// without a window, and prints its reply as JSON or its rejection text.
//   quellmark-invoke NAME [JSON-ARGS]     exit 0 on a reply, 1 on a rejection, 2 on bad usage
#include <iostream>

#include "app/dispatcher.hpp"

int main(int argc, char** argv) {
    using namespace quellmark;
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: quellmark-invoke NAME [JSON-ARGS]\n";
        return 2;
    }
    json args = json::object();
    if (argc == 3) {
        args = json::parse(argv[2], nullptr, /*allow_exceptions=*/false);
        if (!args.is_object()) {
            std::cerr << "quellmark-invoke: JSON-ARGS must be a JSON object\n";
            return 2;
        }
    }
    runtime workers;
    command_host host{workers, platform_services()};
    const command_result outcome = *invoke_and_wait(host, argv[1], std::move(args));
    std::cout << (outcome ? *outcome : outcome.error()) << '\n';
    return outcome ? 0 : 1;
}
