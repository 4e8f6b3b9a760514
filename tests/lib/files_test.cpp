#include "lib/files.hpp"

#include <gtest/gtest.h>

#include "temporary_folder.hpp"

namespace quellmark {
namespace {

TEST(ReadWholeFile, GivesTheBytesOrTheSystemsReason) {
    const testing::temporary_folder temporary;
    const std::filesystem::path& folder = temporary.path();
    temporary.write("bytes", std::string("a\0b\xFF", 4));

    EXPECT_EQ(*read_whole_file_or_reason(folder / "bytes"), std::string("a\0b\xFF", 4));
    EXPECT_EQ(read_whole_file_or_reason(folder / "missing").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_whole_file_or_reason(folder).error(), std::errc::is_a_directory);
    EXPECT_EQ(read_whole_file_or_reason("").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_whole_file_or_reason(folder / "bytes" / "below").error(), std::errc::not_a_directory);
    EXPECT_FALSE(read_whole_file(folder));
    EXPECT_EQ(*read_whole_file(folder / "bytes"), std::string("a\0b\xFF", 4));
}

}  // namespace
}  // namespace quellmark
