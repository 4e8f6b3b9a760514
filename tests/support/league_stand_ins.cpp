#include "league_stand_ins.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <openssl/evp.h>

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
    if (numeric) v4_ = std::make_unique<loopback_server>(by_host, server_options{.tls = true, .address = "127.0.0.1", .port = live_client_port});
    if (host_name) v6_ = std::make_unique<loopback_server>(by_host, server_options{.tls = true, .address = "::1", .port = live_client_port});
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
