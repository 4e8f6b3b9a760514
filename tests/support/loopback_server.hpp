// An HTTP/1.1 server on the loopback address for tests: it stands in for the Coach Engine, the
// League Client and the game, over plain HTTP or TLS with a self-signed certificate, and answers
// each request with what the test scripts.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quellmark::testing {

struct received_request {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    std::string body;
    std::string raw;  // the bytes of the request head and body exactly as received

    // The first header of that name (case-insensitive), if any.
    std::optional<std::string> header(std::string_view name) const;
};

struct scripted_response {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"}};
    std::string body;
    std::chrono::milliseconds delay{0};  // wait before sending anything
    bool never_answer = false;           // keep the connection open and send nothing
    bool stall_after_head = false;       // send the head and half of the body, then nothing
};

using request_handler = std::function<scripted_response(const received_request&)>;

struct server_options {
    bool tls = false;
    std::string address = "127.0.0.1";  // or "::1"
    std::uint16_t port = 0;             // 0: any free port
    // Serves and records only connections made from this process. A fixed port (the game's
    // 2999) is one per machine: another program there (a running window's page polls it every
    // two seconds) would otherwise be answered and counted as the program under test.
    bool this_process_only = false;
};

class loopback_server {
  public:
    explicit loopback_server(request_handler handler, server_options options = {});
    ~loopback_server();  // stops accepting, wakes stalled connections and joins every thread
    loopback_server(const loopback_server&) = delete;
    loopback_server& operator=(const loopback_server&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" (or https, or [::1]).
    std::string base_url() const;
    // Requests received so far, in order; with `this_process_only`, this process's alone.
    std::vector<received_request> requests() const;
    // Connections accepted so far, answered or not.
    int connections() const { return connections_.load(); }

  private:
    struct tls_state;
    void accept_loop();
    void serve(int fd);

    request_handler handler_;
    server_options options_;
    std::unique_ptr<tls_state> tls_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<received_request> requests_;
    std::vector<int> open_connections_;  // shut down on stop, so no read blocks the join
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// Starts a scripted server that always answers the same way.
inline request_handler always(scripted_response response) {
    return [response](const received_request&) { return response; };
}

}  // namespace quellmark::testing
