#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "dispatch.hpp"
#include "league/system_browser.hpp"
#include "league_stand_ins.hpp"

namespace quellmark {
namespace {

using testing::dispatch;
using testing::scoped_environment;
using testing::temporary_folder;

// Stands in for the desktop's opener: records its arguments, its blocked and ignored signals
// and its open descriptors in a file of its own under $QUELLMARK_OPENER_RECORDS. Perl, not a
// shell: a shell changes its own signal mask as it starts.
constexpr const char* recording_opener = R"perl(#!/usr/bin/perl
my $record = "$ENV{QUELLMARK_OPENER_RECORDS}/call.$$";
open(my $out, '>', "$record.part") or die;
print $out "arguments " . scalar(@ARGV) . "\n";
print $out "[$_]\n" for @ARGV;
open(my $status, '<', "/proc/self/status") or die;
while (<$status>) { print $out $_ if /^Sig(Blk|Ign):/ }
opendir(my $fds, "/proc/self/fd") or die;
print $out "descriptors " . join(' ', sort { $a <=> $b } grep { /^\d+$/ } readdir($fds)) . " \n";
close($out);
rename("$record.part", "$record.done");
)perl";

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The recording opener as the only xdg-open on PATH, for the life of the object.
struct recording_opener_on_path {
    recording_opener_on_path()
        : variables({{"PATH", (folder.path() / "bin").string() + ":/usr/bin:/bin"},
                     {"QUELLMARK_OPENER_RECORDS", (folder.path() / "records").string()}}) {
        const auto opener = folder.write("bin/xdg-open", recording_opener);
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(folder.path() / "records");
    }

    // The records written so far, waiting up to ten seconds for `count` of them.
    std::vector<std::string> wait_for_records(std::size_t count) const {
        std::vector<std::string> found;
        for (int attempt = 0; attempt < 200; ++attempt) {
            found.clear();
            for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "records"))
                if (entry.path().extension() == ".done") found.push_back(read_text(entry.path()));
            if (found.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return found;
    }

    temporary_folder folder;
    scoped_environment variables;
};

// A signal set of the opener's record ("SigBlk", "SigIgn") as its bits.
std::uint64_t signal_set(const std::string& record, const std::string& name) {
    const auto at = record.find(name + ":\t");
    if (at == std::string::npos) return ~0ull;
    return std::stoull(record.substr(at + name.size() + 2, 16), nullptr, 16);
}

bool has_children() {
    return ::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

TEST(OpenLeagueApi, StartsTheOpenerWithTheAddressAsItsOneArgument) {
    const recording_opener_on_path opener;
    // A descriptor without close-on-exec, as a library might leave one: the opener must not get it.
    const int stray = ::dup2(::open("/dev/null", O_RDONLY), 200);
    ASSERT_EQ(stray, 200);

    runtime workers(2);
    command_host host{workers, platform_services()};
    const auto first = dispatch(host, "open_league_api");
    const auto second = dispatch(host, "open_league_api", json::parse(R"({"address":"https://evil.example/"})"));
    ::close(stray);

    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, "null");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, "null");
    const auto calls = opener.wait_for_records(2);
    ASSERT_EQ(calls.size(), 2u) << "each call starts its own opener";
    for (const auto& record : calls) {
        EXPECT_NE(record.find("arguments 1\n[https://127.0.0.1:2999/liveclientdata/allgamedata]\n"), std::string::npos) << record;
        EXPECT_EQ(record.find(" 200 "), std::string::npos) << "the program's descriptor leaked: " << record;
    }
    EXPECT_FALSE(has_children()) << "a started opener is nobody's child of ours";
}

TEST(OpenInSystemBrowser, GivesTheOpenerADefaultSignalState) {
    const recording_opener_on_path opener;
    // A caller whose thread blocks every signal, in a program that ignores SIGPIPE: a browser
    // that inherited either could not be stopped or would misbehave on closed pipes.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    result<void> opened;
    std::thread caller([&] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        opened = open_in_system_browser("https://127.0.0.1:2999/liveclientdata/allgamedata");
    });
    caller.join();
    std::signal(SIGPIPE, previous);
    ASSERT_TRUE(opened) << opened.error();
    const auto calls = opener.wait_for_records(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(signal_set(calls[0], "SigBlk"), 0u) << "signals left blocked: " << calls[0];
    // Perl itself ignores SIGFPE; SIGPIPE must be back to its default.
    EXPECT_EQ(signal_set(calls[0], "SigIgn") & (1u << (SIGPIPE - 1)), 0u) << "SIGPIPE left ignored: " << calls[0];
}

TEST(OpenLeagueApi, FailsWithTheReasonWhenTheOpenerCannotStart) {
    const temporary_folder folder;
    std::filesystem::create_directories(folder.path() / "empty");
    const auto refused = folder.write("refused/xdg-open", recording_opener);
    std::filesystem::permissions(refused, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    struct start_case {
        std::string path;
        std::string expected;
    };
    const start_case cases[] = {
        {(folder.path() / "empty").string(), "failed to open local League API in the system browser: No such file or directory"},
        {(folder.path() / "refused").string() + ":" + (folder.path() / "empty").string(),
         "failed to open local League API in the system browser: Permission denied"},
    };
    runtime workers(1);
    command_host host{workers, platform_services()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const scoped_environment path({{"PATH", c.path}});
        const auto reply = dispatch(host, "open_league_api");
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.expected);
    }
    EXPECT_FALSE(has_children());
}

}  // namespace
}  // namespace quellmark
