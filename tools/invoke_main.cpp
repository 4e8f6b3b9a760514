// Developer tool: runs one command through the real dispatcher, argument readers and runtime,
// without a window, and prints its reply as JSON or its rejection text.
//   quellmark-invoke NAME [JSON-ARGS]     exit 0 on a reply, 1 on a rejection, 2 on bad usage
#include <cstdio>
#include <future>
#include <iostream>
#include <string>

#include "lib/dispatcher.hpp"
#include "lib/shell_bridge.hpp"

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
    std::promise<command_result> settled;
    command_call call{argv[1], std::move(args), "main", [&settled](command_result r) { settled.set_value(std::move(r)); }};
    runtime workers;
    command_host host{workers, platform_services()};
    if (!invoke_handler(host, call)) {
        std::cout << command_not_found(call.name) << '\n';
        return 1;
    }
    const command_result outcome = settled.get_future().get();
    std::cout << (outcome ? *outcome : outcome.error()) << '\n';
    return outcome ? 0 : 1;
}
