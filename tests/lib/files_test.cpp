#include "lib/files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace quellmark {
namespace {

TEST(ReadWholeFile, GivesTheBytesOrTheSystemsReason) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellmark-files-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::filesystem::path folder = pattern;
    std::ofstream(folder / "bytes", std::ios::binary) << std::string("a\0b\xFF", 4);

    EXPECT_EQ(*read_whole_file_or_reason(folder / "bytes"), std::string("a\0b\xFF", 4));
    EXPECT_EQ(read_whole_file_or_reason(folder / "missing").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_whole_file_or_reason(folder).error(), std::errc::is_a_directory);
    EXPECT_EQ(read_whole_file_or_reason("").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_whole_file_or_reason(folder / "bytes" / "below").error(), std::errc::not_a_directory);
    EXPECT_FALSE(read_whole_file(folder));
    EXPECT_EQ(*read_whole_file(folder / "bytes"), std::string("a\0b\xFF", 4));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quellmark
