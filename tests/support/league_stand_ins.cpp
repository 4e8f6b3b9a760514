#include "league_stand_ins.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/ssl.h>

namespace quellmark::testing {
namespace {

std::string encode_credentials(const std::string& credentials) {
    std::string encoded(4 * ((credentials.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(credentials.data()), static_cast<int>(credentials.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

scripted_response unauthorized() { return {.status = 401, .reason = "Unauthorized", .body = R"({"message":"nope"})"}; }
scripted_response not_found() { return {.status = 404, .reason = "Not Found", .body = "{}"}; }

// One GET of the Live Client Data at 127.0.0.1:2999 over TLS with that Host header, its answer
// read to the end; nothing when the server turns the connection away.
void ask_live_port(const std::string& host) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(live_client_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* tls = SSL_new(context);
    SSL_set_fd(tls, fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SSL_connect(tls) == 1) {
        const std::string request = "GET /liveclientdata/allgamedata HTTP/1.1\r\nHost: " + host + "\r\nAccept: application/json\r\n\r\n";
        if (SSL_write(tls, request.data(), static_cast<int>(request.size())) > 0) {
            char buffer[4096];
            while (SSL_read(tls, buffer, sizeof buffer) > 0) {
            }
        }
    }
    SSL_free(tls);
    SSL_CTX_free(context);
    ::close(fd);
}

std::ptrdiff_t thread_count() { return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}); }

}  // namespace

std::string league_fixture(std::string_view name) {
    const auto path = std::filesystem::path(QUELLMARK_LEAGUE_FIXTURES) / name;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + path.string());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

lockfile_environment::lockfile_environment(const lockfile_variables& values)
    : variables_({{"QUELLMARK_LEAGUE_LOCKFILE", values.quellmark_league_lockfile},
                  {"LEAGUE_CLIENT_LOCKFILE", values.league_client_lockfile},
                  {"RIOT_CLIENT_INSTALL_PATH", values.riot_client_install_path},
                  {"LOCALAPPDATA", values.local_app_data}}) {}

live_client_stand_in::live_client_stand_in(std::optional<scripted_response> numeric, std::optional<scripted_response> host_name) {
    const auto by_host = [numeric, host_name](const received_request& request) -> scripted_response {
        const auto host = request.header("host").value_or("");
        if (host == "127.0.0.1:2999" && numeric) return *numeric;
        if (host == "localhost:2999" && host_name) return *host_name;
        return {.status = 421, .reason = "Misdirected Request", .body = "{}"};
    };
    if (numeric)
        v4_ = std::make_unique<loopback_server>(
            by_host, server_options{.tls = true, .address = "127.0.0.1", .port = live_client_port, .this_process_only = true});
    if (host_name)
        v6_ = std::make_unique<loopback_server>(
            by_host, server_options{.tls = true, .address = "::1", .port = live_client_port, .this_process_only = true});
}

std::vector<received_request> live_client_stand_in::requests_for(std::string_view host) const {
    std::vector<received_request> found;
    for (const auto* server : {v4_.get(), v6_.get()}) {
        if (!server) continue;
        for (auto& request : server->requests())
            if (request.header("host") == host) found.push_back(std::move(request));
    }
    return found;
}

std::vector<received_request> live_client_stand_in::numeric_requests() const { return requests_for("127.0.0.1:2999"); }
std::vector<received_request> live_client_stand_in::host_name_requests() const { return requests_for("localhost:2999"); }

other_program_on_live_port::other_program_on_live_port(std::string host) {
    if (thread_count() != 1) throw std::logic_error("another program on the port must be started before any thread");
    int go[2], done[2];
    if (::pipe2(go, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(done, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(go[1]);
        ::close(done[0]);
        char signal;
        if (::read(go[0], &signal, 1) == 1) ask_live_port(host);
        ::_exit(0);  // closes `done`: the request is over
    }
    ::close(go[0]);
    ::close(done[1]);
    go_ = go[1];
    done_ = done[0];
}

other_program_on_live_port::~other_program_on_live_port() {
    ::close(go_);  // a program never told to ask ends at once
    ::close(done_);
    ::waitpid(pid_, nullptr, 0);
}

void other_program_on_live_port::ask() {
    [[maybe_unused]] const auto written = ::write(go_, "x", 1);
    char none;
    while (::read(done_, &none, 1) > 0) {
    }
}

league_client_stand_in::league_client_stand_in(league_client_script script)
    : script_(std::move(script)),
      server_(
          [this](const received_request& request) -> scripted_response {
              // Built apart from the program's own encoder: OpenSSL's base64.
              if (request.header("authorization") != "Basic " + encode_credentials("riot:" + script_.password))
                  return unauthorized();
              if (request.target == "/lol-champ-select/v1/session") {
                  if (script_.before_session) script_.before_session();
                  return script_.session;
              }
              if (request.target == "/lol-game-data/assets/v1/champion-summary.json") return script_.summary;
              return not_found();
          },
          server_options{.tls = script_.tls}) {}

std::string league_client_stand_in::lockfile_text(std::optional<std::string_view> protocol) const {
    const std::string scheme = protocol ? std::string(*protocol) : script_.tls ? "https" : "http";
    return "LeagueClient:4242:" + std::to_string(port()) + ":" + script_.password + ":" + scheme;
}

}  // namespace quellmark::testing
