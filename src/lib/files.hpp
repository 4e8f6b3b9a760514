// Reading whole files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "lib/result.hpp"

namespace quellmark {

// The file's bytes, or the system's reason why it could not be opened or read to its end
// (a folder opens but fails on the first read).
result<std::string, std::error_code> read_whole_file_or_reason(const std::filesystem::path& path);

// The file's bytes; nothing when it does not exist or cannot be opened or read (a folder included).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quellmark
