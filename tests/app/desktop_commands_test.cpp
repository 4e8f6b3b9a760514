/*
 * Checks two desktop commands. The desktop status is one fixed JSON record, compared byte for
 * byte. The `DemoToken` fixture builds a private folder tree holding a copy of the command tool,
 * runs that copy's `get_demo_token` from a working directory inside the tree, and parses what it
 * prints. The tests then place `demo-token.txt` files and folders in the program folder, its
 * `resources` folder, the working directory and that directory's parent, and check which one gives
 * the token and how it is trimmed.
 */
#include "app/desktop_commands.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lib/json.hpp"

namespace quellmark {
namespace {

namespace fs = std::filesystem;

TEST(DesktopStatus, IsTheFixedRecordInFieldOrder) {
    EXPECT_EQ(serialize_desktop_status(),
              std::string(R"({"ok":true,"platform":"linux","speech":{"available":false,"mode":"typed_question","message":")") +
                  desktop_speech_message + R"("}})");
}

// A folder holding a copy of the developer tool (the "executable") and a separate working
// directory two levels down, so that every candidate place is one the test controls.
class DemoToken : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and different tests out of each
        // other's folders, and `remove_all` clears whatever an earlier run left under the same
        // name.
        root_ = fs::temp_directory_path() / ("quellmark-token-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(program_dir() / "resources");
        fs::create_directories(working_dir());
        // Copying the tool makes `program_dir` the executable's own folder, so lookups beside the
        // executable land in this tree.
        fs::copy_file(QUELLMARK_INVOKE_PATH, program_dir() / "quellmark-invoke");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path program_dir() const { return root_ / "program"; }
    fs::path working_dir() const { return root_ / "work" / "cwd"; }
    static void write(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    // The token as the page would receive it.
    std::string token() const {
        // The quotes hold only while the temporary path contains no single quote.
        const std::string command =
            "cd '" + working_dir().string() + "' && '" + (program_dir() / "quellmark-invoke").string() + "' get_demo_token";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
        std::string out;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
        // The output must be one JSON string; anything else makes `get` throw and fails the test.
        return json::parse(out).get<std::string>();
    }
    fs::path root_;
};

TEST_F(DemoToken, IsEmptyWhenNoFileIsFound) { EXPECT_EQ(token(), ""); }

TEST_F(DemoToken, IsTrimmedButKeepsInnerLineBreaksAndAByteOrderMark) {
    write(program_dir() / "demo-token.txt", "tok-123\r\n");
    EXPECT_EQ(token(), "tok-123");
    write(program_dir() / "demo-token.txt", "  first\nsecond \n");
    EXPECT_EQ(token(), "first\nsecond");
    // Only surrounding whitespace goes, so a leading byte order mark survives.
    write(program_dir() / "demo-token.txt", "\xEF\xBB\xBFtok\n");
    EXPECT_EQ(token(), "\xEF\xBB\xBFtok");
}

TEST_F(DemoToken, StopsAtTheFirstReadableFileEvenWhenItIsBlank) {
    // The program folder's blank file is found first and yields "", even though the working
    // directory has a token.
    write(program_dir() / "demo-token.txt", " \r\n\t");
    write(working_dir() / "demo-token.txt", "from-working-dir");
    EXPECT_EQ(token(), "");
}

TEST_F(DemoToken, SkipsFilesThatAreNotUtf8AndFolders) {
    write(program_dir() / "demo-token.txt", "bad\xFF");
    write(program_dir() / "resources" / "demo-token.txt", "from-resources");
    EXPECT_EQ(token(), "from-resources");

    fs::remove(program_dir() / "demo-token.txt");
    fs::remove(program_dir() / "resources" / "demo-token.txt");
    // A folder standing where the file would be is passed over, like a file that is not UTF-8.
    fs::create_directory(program_dir() / "demo-token.txt");
    write(working_dir() / "demo-token.txt", "from-working-dir");
    EXPECT_EQ(token(), "from-working-dir");
}

TEST_F(DemoToken, LooksInTheWorkingDirectorysParentLast) {
    write(root_ / "work" / "demo-token.txt", "from-parent");
    EXPECT_EQ(token(), "from-parent");
}

}  // namespace
}  // namespace quellmark
