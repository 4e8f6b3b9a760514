// The system browser on Linux desktops: xdg-open, started as a detached grandchild.
#include "platform/browser.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace quellmark {
namespace {

constexpr const char* opener = "xdg-open";

// Where a PATH search would look for the opener, in order (an empty entry is the working
// directory, an unset PATH the system default), worked out before forking because the
// children may only make async-signal-safe calls.
std::vector<std::string> opener_locations() {
    const char* path = std::getenv("PATH");
    const std::string_view search = path ? path : "/bin:/usr/bin";
    std::vector<std::string> locations;
    for (std::size_t at = 0;;) {
        const auto colon = search.find(':', at);
        std::string folder(search.substr(at, colon - at));
        locations.push_back(folder.empty() ? std::string(opener) : folder + "/" + opener);
        if (colon == std::string_view::npos) return locations;
        at = colon + 1;
    }
}

void write_error(int fd, int error) {
    while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

// In the grandchild: the default signal state (a blocked mask and ignored signals survive
// exec, whatever thread or library set them, and a browser started that way could not be
// stopped), no descriptors of the program beyond the standard streams, then the first
// location that runs. Reports errno the way a
// PATH search does (EACCES when a location was found but refused) and exits.
[[noreturn]] void run_opener(const std::vector<const char*>& locations, char* const argv[], int report) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);  // the C library's own signals refuse; harmless
    // Marks every descriptor past the standard streams close-on-exec (the report pipe is
    // already); kernels without close_range keep the program's own close-on-exec flags.
    syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    bool denied = false;
    for (const char* location : locations) {
        execve(location, argv, environ);
        if (errno == EACCES) {
            denied = true;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            write_error(report, errno);
            _exit(127);
        }
    }
    write_error(report, denied ? EACCES : ENOENT);
    _exit(127);
}

}  // namespace

result<void> open_in_system_browser(const std::string& address) {
    const std::vector<std::string> locations = opener_locations();
    std::vector<const char*> location_texts;
    for (const auto& location : locations) location_texts.push_back(location.c_str());
    char* const argv[] = {const_cast<char*>(opener), const_cast<char*>(address.c_str()), nullptr};

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return fail(std::error_code(errno, std::generic_category()).message());
    // Fork twice: the middle child exits at once and is reaped here, so the opener is
    // nobody's child of ours and never lingers as a zombie, however long it runs.
    const pid_t middle = fork();
    if (middle < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return fail(std::error_code(error, std::generic_category()).message());
    }
    if (middle == 0) {
        close(report[0]);
        const pid_t grandchild = _Fork();  // unlike fork(), safe in the child of a threaded program
        if (grandchild < 0) write_error(report[1], errno);
        if (grandchild == 0) run_opener(location_texts, argv, report[1]);
        _exit(0);
    }
    close(report[1]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without a word once the opener runs (close-on-exec), or carries errno.
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == sizeof error) return fail(std::error_code(error, std::generic_category()).message());
    return {};
}

}  // namespace quellmark
