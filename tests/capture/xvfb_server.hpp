// A private Xvfb for one test suite: started on a free display, stopped with the suite.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace quellmark::testing {

class xvfb_server {
  public:
    // Starts `Xvfb -noreset -screen 0 {screen}` plus `extra` arguments on a display number the
    // server picks itself among the free ones; nothing when it does not come up within 10 s.
    static std::unique_ptr<xvfb_server> start(const std::string& screen, const std::vector<std::string>& extra = {});
    ~xvfb_server();  // stops the server and waits for it

    const std::string& display_name() const { return display_name_; }  // ":N"

    // Runs `xrandr -d :N ARGS...`; true when it exits with 0.
    bool xrandr(const std::vector<std::string>& args) const;

  private:
    xvfb_server(pid_t pid, std::string display_name) : pid_(pid), display_name_(std::move(display_name)) {}
    pid_t pid_;
    std::string display_name_;
};

// Runs a program found on PATH with its arguments and waits for it (at most 30 s); its exit
// status, or -1 when it could not run or did not finish.
int run_program(const std::vector<std::string>& command);

}  // namespace quellmark::testing
