// Stand-ins for the League side of the machine: the game's Live Client Data interface on
// port 2999, the League Client's local interface, and the lockfile with the environment that
// points to it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loopback_server.hpp"
#include "scoped_environment.hpp"
#include "temporary_folder.hpp"

namespace quellmark::testing {

// A document of tests/fixtures/league, byte for byte.
std::string league_fixture(std::string_view name);

// The four variables the lockfile search reads, set (or unset, when nothing) for the life of
// the object and restored afterwards.
struct lockfile_variables {
    std::optional<std::string> quellmark_league_lockfile;
    std::optional<std::string> league_client_lockfile;
    std::optional<std::string> riot_client_install_path;
    std::optional<std::string> local_app_data;
};

class lockfile_environment {
  public:
    explicit lockfile_environment(const lockfile_variables& values);

  private:
    scoped_environment variables_;
};

inline constexpr std::uint16_t live_client_port = 2999;

// The game's Live Client Data interface on HTTPS port 2999 with a self-signed certificate.
// Each address is scripted apart: "127.0.0.1:2999" (numeric) and "localhost:2999" (host name),
// told apart by the Host header. A missing script means nothing listens for that address.
// The host name resolves to 127.0.0.1 first and then to ::1, so while the numeric address
// listens it also takes the host name's requests; the host name alone is served on ::1.
// Only this process's requests are served and counted: other programs on the machine may ask
// the same port (a running window's page does every two seconds).
class live_client_stand_in {
  public:
    live_client_stand_in(std::optional<scripted_response> numeric, std::optional<scripted_response> host_name);
    // Requests received for each address, in order.
    std::vector<received_request> numeric_requests() const;
    std::vector<received_request> host_name_requests() const;

  private:
    std::vector<received_request> requests_for(std::string_view host) const;
    std::unique_ptr<loopback_server> v4_;
    std::unique_ptr<loopback_server> v6_;
};

// Another program on the machine that asks the game's port, as a running window's page does:
// a process of its own that, when told, makes one Live Client Data request to 127.0.0.1:2999
// with the given Host header ("localhost:2999" for the host name's request). Forked in the
// constructor, which therefore must run before the test starts any thread (the child speaks
// TLS, which is safe after a fork only while no other thread held a lock); it fails otherwise.
class other_program_on_live_port {
  public:
    explicit other_program_on_live_port(std::string host);
    ~other_program_on_live_port();
    other_program_on_live_port(const other_program_on_live_port&) = delete;
    other_program_on_live_port& operator=(const other_program_on_live_port&) = delete;
    // Makes the request and returns once the program has read its answer or was turned away.
    void ask();

  private:
    int go_ = -1;    // written to start the request
    int done_ = -1;  // closed by the program when the request is over
    int pid_ = -1;
};

// The League Client's local interface on a free loopback port: the champ-select session and
// the champion summary, each behind Basic authorisation with the user "riot".
struct league_client_script {
    std::string password = "s3cr3t";
    scripted_response session;
    scripted_response summary;
    bool tls = true;
    // Runs on the server's thread once the session is asked for, before it is answered.
    std::function<void()> before_session;
};

class league_client_stand_in {
  public:
    explicit league_client_stand_in(league_client_script script);
    std::uint16_t port() const { return server_.port(); }
    std::vector<received_request> requests() const { return server_.requests(); }
    int connections() const { return server_.connections(); }
    // A lockfile's text that points to this stand-in: "LeagueClient:pid:port:password:protocol",
    // the protocol matching the server unless one is given.
    std::string lockfile_text(std::optional<std::string_view> protocol = std::nullopt) const;

  private:
    league_client_script script_;
    loopback_server server_;
};

}  // namespace quellmark::testing
