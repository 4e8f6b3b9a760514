#include "league/lockfile.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include "league_stand_ins.hpp"

namespace quellmark {
namespace {

using testing::lockfile_environment;
using testing::temporary_folder;

const std::string not_found_prefix = "League Client lockfile not found; open the League client and retry. Checked: ";
const std::string fixed_entries =
    "C:\\Riot Games\\League of Legends\\lockfile: No such file or directory; "
    "D:\\Riot Games\\League of Legends\\lockfile: No such file or directory";
const std::string five_fields = "League lockfile did not have the expected five fields";
const std::string port_invalid = "League lockfile port was invalid: ";

struct record {
    std::uint16_t port;
    std::string password;
    std::string protocol;
};

struct parse_case {
    const char* name;
    std::string text;
    std::optional<record> expected;
    std::string error;  // when nothing is expected
};

TEST(LeagueLockfile, ParsesTheFieldsOrNamesWhatIsWrong) {
    const parse_case cases[] = {
        {"trailing line break", "LeagueClient:12345:54321:hG7-x_Qp:https\n", record{54321, "hG7-x_Qp", "https"}, ""},
        {"Unicode white space around the text", "\xE3\x80\x80 LeagueClient:1:2999:pw:https\r\n\xC2\xA0", record{2999, "pw", "https"}, ""},
        {"blanks inside fields stay", "a:b:80: pw :https ", record{80, " pw ", "https"}, ""},
        {"extra fields are ignored", "a:b:80:pw:https:extra:more", record{80, "pw", "https"}, ""},
        {"a password with a colon is cut there", "a:b:80:pa:ss:https", record{80, "pa", "ss"}, ""},
        {"empty password and protocol", "a:b:80::", record{80, "", ""}, ""},
        {"empty first fields", "::443:pw:https", record{443, "pw", "https"}, ""},
        {"plus sign", "a:b:+80:pw:https", record{80, "pw", "https"}, ""},
        {"zero", "a:b:0:pw:https", record{0, "pw", "https"}, ""},
        {"largest port", "a:b:65535:pw:https", record{65535, "pw", "https"}, ""},
        {"leading zeros", "a:b:00080:pw:https", record{80, "pw", "https"}, ""},
        {"four fields", "a:b:80:pw", std::nullopt, five_fields},
        {"empty file", "", std::nullopt, five_fields},
        {"only white space", " \r\n\t", std::nullopt, five_fields},
        {"the count is checked before the port", "a:b:x:pw", std::nullopt, five_fields},
        {"one past the largest port", "a:b:65536:pw:https", std::nullopt, port_invalid + "number too large to fit in target type"},
        {"far too large", "a:b:99999999999999999999:pw:https", std::nullopt, port_invalid + "number too large to fit in target type"},
        {"empty port", "a:b::pw:https", std::nullopt, port_invalid + "cannot parse integer from empty string"},
        {"blank before the digits", "a:b: 80:pw:https", std::nullopt, port_invalid + "invalid digit found in string"},
        {"blank after the digits", "a:b:80 :pw:https", std::nullopt, port_invalid + "invalid digit found in string"},
        {"lone plus", "a:b:+:pw:https", std::nullopt, port_invalid + "invalid digit found in string"},
        {"minus", "a:b:-1:pw:https", std::nullopt, port_invalid + "invalid digit found in string"},
        {"two plus signs", "a:b:++80:pw:https", std::nullopt, port_invalid + "invalid digit found in string"},
        {"hexadecimal", "a:b:0x50:pw:https", std::nullopt, port_invalid + "invalid digit found in string"},
        {"digits of another script", "a:b:\xEF\xBC\x98\xEF\xBC\x90:pw:https", std::nullopt, port_invalid + "invalid digit found in string"},
    };
    const std::filesystem::path path = "/somewhere/lockfile";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_league_lockfile(c.text, path);
        if (c.expected) {
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(parsed->port, c.expected->port);
            EXPECT_EQ(parsed->password, c.expected->password);
            EXPECT_EQ(parsed->protocol, c.expected->protocol);
            EXPECT_EQ(parsed->path, path);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error(), c.error);
        }
    }
}

TEST(LeagueLockfile, ListsTheTwoFixedPathsWhenNoVariableIsSet) {
    const lockfile_environment environment({});
    const auto read = read_league_lockfile();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), not_found_prefix + fixed_entries);
}

TEST(LeagueLockfile, ListsEveryCandidateInOrderWithItsReason) {
    const temporary_folder folder;
    const auto missing = (folder.path() / "missing").string();
    const auto install = folder.path() / "install";
    std::filesystem::create_directories(install);
    const auto local = folder.path() / "local";
    folder.write("not-text", "LeagueClient:1:80:\xFF\xFE:https");
    std::filesystem::create_directories(folder.path() / "a-folder");
    const lockfile_environment environment({
        .quellmark_league_lockfile = missing,
        .league_client_lockfile = missing,
        .riot_client_install_path = (folder.path() / "not-text").string() + "/..",
        .local_app_data = local.string() + "/",
    });
    const auto read = read_league_lockfile();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), not_found_prefix +
                                missing + ": No such file or directory; " +
                                missing + ": No such file or directory; " +
                                (folder.path() / "not-text").string() + "/../lockfile: Not a directory; " +
                                local.string() + "/Riot Games/League of Legends/lockfile: No such file or directory; " +
                                fixed_entries);
}

TEST(LeagueLockfile, SkipsFoldersAndFilesThatAreNotUtf8Text) {
    const temporary_folder folder;
    const auto not_text = folder.write("not-text", "LeagueClient:1:80:\xFF\xFE:https");
    const auto good = folder.write("good", "LeagueClient:1:8443:pw:https");
    {
        const lockfile_environment environment({.quellmark_league_lockfile = not_text.string(), .league_client_lockfile = good.string()});
        const auto read = read_league_lockfile();
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->port, 8443);
        EXPECT_EQ(read->path, good);
    }
    {
        const lockfile_environment environment({.quellmark_league_lockfile = not_text.string(), .league_client_lockfile = folder.path().string()});
        const auto read = read_league_lockfile();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), not_found_prefix + not_text.string() + ": stream did not contain valid UTF-8; " +
                                    folder.path().string() + ": Is a directory; " + fixed_entries);
    }
}

TEST(LeagueLockfile, TheFirstReadableFileDecidesEvenWhenItIsRubbish) {
    const temporary_folder folder;
    const auto rubbish = folder.write("rubbish", "not a lockfile at all");
    const auto install = folder.path() / "install";
    folder.write("install/lockfile", "LeagueClient:1:8443:pw:https");
    const lockfile_environment environment({.league_client_lockfile = rubbish.string(), .riot_client_install_path = install.string()});
    const auto read = read_league_lockfile();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), five_fields);
}

TEST(LeagueLockfile, JoinsTheFolderVariablesWithTheLockfileName) {
    const temporary_folder folder;
    folder.write("install/lockfile", "LeagueClient:1:1001:pw:https");
    folder.write("local/Riot Games/League of Legends/lockfile", "LeagueClient:1:1002:pw:https");
    {
        const lockfile_environment environment({.riot_client_install_path = (folder.path() / "install").string() + "/"});
        const auto read = read_league_lockfile();
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->port, 1001);
        EXPECT_EQ(read->path.string(), (folder.path() / "install").string() + "/lockfile");
    }
    {
        const lockfile_environment environment({.local_app_data = (folder.path() / "local").string()});
        const auto read = read_league_lockfile();
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->port, 1002);
        EXPECT_EQ(read->path.string(), (folder.path() / "local").string() + "/Riot Games/League of Legends/lockfile");
    }
}

// Changes the working directory for one test and puts it back.
struct working_directory_at {
    explicit working_directory_at(const std::filesystem::path& path) : saved(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~working_directory_at() { std::filesystem::current_path(saved); }
    std::filesystem::path saved;
};

TEST(LeagueLockfile, EmptyVariablesStillAddRelativeCandidates) {
    const temporary_folder folder;
    const working_directory_at here(folder.path());
    const lockfile_environment environment({.quellmark_league_lockfile = "", .riot_client_install_path = "", .local_app_data = ""});
    const auto missing = read_league_lockfile();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), not_found_prefix +
                                   ": No such file or directory; "
                                   "lockfile: No such file or directory; "
                                   "Riot Games/League of Legends/lockfile: No such file or directory; " +
                                   fixed_entries);

    folder.write("lockfile", "LeagueClient:1:1003:pw:https");
    const auto found = read_league_lockfile();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->port, 1003);
    EXPECT_EQ(found->path, std::filesystem::path("lockfile"));
}

TEST(LeagueLockfile, IgnoresAVariableThatIsNotUtf8) {
    const lockfile_environment environment({.quellmark_league_lockfile = "/tmp/\xFF\xFE", .league_client_lockfile = "/nowhere/\xC0\xAF"});
    const auto missing = read_league_lockfile();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), not_found_prefix + fixed_entries);
}

}  // namespace
}  // namespace quellmark
