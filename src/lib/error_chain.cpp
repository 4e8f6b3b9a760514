/*
 * Builds the one-line text for an error; with no causes it is the description alone.
 */
#include "lib/error_chain.hpp"

namespace quellmark {

std::string error_chain_message(const error_with_causes& error) {
    std::string line = error.description;
    for (const auto& cause : error.causes) {
        line += "; caused by: ";
        line += cause;
    }
    return line;
}

}  // namespace quellmark
