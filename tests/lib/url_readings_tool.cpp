// Prints the web view's reading of each address on standard input as one JSON line: the reading,
// or null. A line holds one JSON string (an absolute address) or an array of two (a reference and
// the address it is resolved against). The reader's check against Node's URL parser runs it.
#include <iostream>
#include <string>

#include "lib/json.hpp"
#include "lib/url_reading.hpp"

int main() {
    using quellmark::json;
    std::string line;
    while (std::getline(std::cin, line)) {
        const json input = json::parse(line);
        const auto reading = input.is_array() ? quellmark::web_url_reading(input[0].get<std::string>(), input[1].get<std::string>())
                                              : quellmark::web_url_reading(input.get<std::string>());
        json out = nullptr;
        if (reading)
            out = {{"scheme", reading->scheme}, {"user", reading->user}, {"password", reading->password}, {"host", reading->host},
                   {"port", reading->port},     {"path", reading->path}, {"query", reading->query}};
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
}
