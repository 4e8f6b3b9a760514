/*
 * Reads a file whole through C stdio in 16 KiB pieces, giving errno as the reason on failure; the
 * optional form drops that reason.
 */
#include "lib/files.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace quellmark {

result<std::string, std::error_code> read_whole_file_or_reason(const std::filesystem::path& path) {
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return unexpected(std::error_code(errno, std::generic_category()));
    std::string bytes;
    char buffer[16384];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, count);
    // errno may be left at zero by a failed read, so EIO is reported then.
    if (std::ferror(file.get())) return unexpected(std::error_code(errno ? errno : EIO, std::generic_category()));
    return bytes;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    auto bytes = read_whole_file_or_reason(path);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace quellmark
