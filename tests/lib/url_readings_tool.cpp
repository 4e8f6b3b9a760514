// Prints the web view's reading of each address on standard input (one JSON string per line) as
// one JSON line: the reading, or null. The reader's check against Node's URL parser runs it.
#include <iostream>
#include <string>

#include "lib/json.hpp"
#include "lib/url_reading.hpp"

int main() {
    using quellmark::json;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto reading = quellmark::web_url_reading(json::parse(line).get<std::string>());
        json out = nullptr;
        if (reading)
            out = {{"scheme", reading->scheme}, {"user", reading->user}, {"password", reading->password}, {"host", reading->host},
                   {"port", reading->port},     {"path", reading->path}, {"query", reading->query}};
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
}
