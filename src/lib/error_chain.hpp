// An error with its chain of causes, and the one-line text the commands report for it.
#pragma once

#include <string>
#include <vector>

namespace quellmark {

struct error_with_causes {
    std::string description;          // the error's own one-line description
    std::vector<std::string> causes;  // its cause, that cause's cause, and so on
};

// The description followed by each cause, joined by "; caused by: ". Nothing is trimmed,
// shortened or removed.
std::string error_chain_message(const error_with_causes& error);

}  // namespace quellmark
