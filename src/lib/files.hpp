// Reading whole files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quellmark {

// The file's bytes; nothing when it does not exist or cannot be opened or read (a folder included).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quellmark
