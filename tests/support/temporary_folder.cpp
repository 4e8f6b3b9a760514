/*
 * Creates a uniquely named folder in the system temporary folder with mkdtemp, writes files into
 * it for tests, and removes it with all its content on destruction.
 */
#include "temporary_folder.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace quellmark::testing {

temporary_folder::temporary_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellmark-test-XXXXXX").string();
    // mkdtemp replaces the six Xs in place, hence the writable buffer; afterwards pattern holds
    // the created path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temporary_folder::~temporary_folder() {
    std::error_code ignored;  // a test that failed half-way may leave odd permissions; nothing to do about it here
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path temporary_folder::write(const std::filesystem::path& name, std::string_view bytes) const {
    const auto file_path = path_ / name;
    // Parent folders are made first, so a name such as "a/b/c.txt" works.
    std::filesystem::create_directories(file_path.parent_path());
    std::ofstream file(file_path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file_path;
}

}  // namespace quellmark::testing
