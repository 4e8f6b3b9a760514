// A fresh folder under the temporary folder for one test, removed with its content.
#pragma once

#include <filesystem>
#include <string_view>

namespace quellmark::testing {

class temporary_folder {
  public:
    temporary_folder();
    ~temporary_folder();
    temporary_folder(const temporary_folder&) = delete;
    temporary_folder& operator=(const temporary_folder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes the bytes to `name` inside the folder (folders on the way are made) and returns its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

}  // namespace quellmark::testing
