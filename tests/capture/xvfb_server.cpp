#include "capture/xvfb_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace quellmark::testing {
namespace {

// Spawns without a shell; stdout and stderr go to /dev/null. Descriptors not marked
// close-on-exec stay open in the child.
pid_t spawn(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The child's exit status once it ends within `limit`, else -1 (the child is then killed).
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_program(const std::vector<std::string>& command) {
    const pid_t pid = spawn(command);
    return pid == -1 ? -1 : wait_for(pid, std::chrono::seconds(30));
}

std::unique_ptr<xvfb_server> xvfb_server::start(const std::string& screen, const std::vector<std::string>& extra) {
    int ends[2];
    if (pipe(ends) != 0) return nullptr;
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    // -displayfd: the server takes the first free display number and writes it to the pipe
    // once it accepts connections.
    std::vector<std::string> command{"Xvfb", "-displayfd", std::to_string(ends[1]), "-noreset", "-nolisten", "tcp",
                                     "-screen", "0", screen};
    command.insert(command.end(), extra.begin(), extra.end());
    const pid_t pid = spawn(command);
    close(ends[1]);
    std::string number;
    if (pid != -1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{ends[0], POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char buffer[16];
            const ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        if (pid != -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return nullptr;
    }
    number.resize(number.find('\n'));
    return std::unique_ptr<xvfb_server>(new xvfb_server(pid, ":" + number));
}

xvfb_server::~xvfb_server() {
    kill(pid_, SIGTERM);
    if (wait_for(pid_, std::chrono::seconds(5)) == -1) return;  // killed by wait_for when stuck
}

bool xvfb_server::xrandr(const std::vector<std::string>& args) const {
    std::vector<std::string> command{"xrandr", "-d", display_name_};
    command.insert(command.end(), args.begin(), args.end());
    return run_program(command) == 0;
}

}  // namespace quellmark::testing
