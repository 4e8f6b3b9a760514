// Where the program runs from: a seam of the desktop commands that the platform layer implements.
#pragma once

#include <filesystem>
#include <optional>

namespace quellmark {

// The running executable's full path as the system reports it, links unresolved beyond that.
std::optional<std::filesystem::path> executable_path();
// The process's current directory.
std::optional<std::filesystem::path> working_directory();

}  // namespace quellmark
