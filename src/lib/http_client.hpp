// The HTTP client of one command call: libcurl's multi interface driven by the async runtime,
// so a request never blocks a worker thread while it waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "lib/error_chain.hpp"
#include "lib/result.hpp"

namespace quellmark {

// Header names and values, sent in this order.
using http_headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view json_media_type = "application/json";

struct http_request {
    std::string method = "GET";
    std::string url;
    http_headers headers;
    std::optional<std::string> body;
};

struct http_response {
    long status = 0;
    std::string body;
};

// The description of a request that could not be made: an address the client cannot use, a
// header it cannot send, a body it cannot write.
inline constexpr std::string_view builder_error = "builder error";

// The description of a failure to read or decode a response body whose head had arrived.
inline constexpr std::string_view body_decoding_error = "error decoding response body";

struct http_failure {
    // Kind first ("builder error", "error sending request for url (…)", "error following
    // redirect for url (…)", "error decoding response body"), then the causes from the network
    // and TLS layers. Passwords in the address are never shown.
    error_with_causes error;
    // True when the response head had arrived and the body could not be read to its end.
    bool head_received = false;
    // The status of that head; 0 when no head arrived.
    long status = 0;
};

// A response body past this size fails as a body that could not be read: any program on the
// machine may listen on the game's loopback port, and a body streamed without end would
// otherwise take all memory before the time limit.
inline constexpr std::size_t largest_response_body = 32u << 20;

namespace detail {
struct http_session;
}

// Owns one connection pool; requests of the same client may reuse its connections, nothing
// is shared between clients. Dropping the client cancels what is still in flight. Only http
// and https addresses are used, redirects included: addresses built from outside input must
// not reach local files or other protocols. And only where the page's web view would send the
// same address (`read_alike`): an address it reads otherwise fails as a builder error.
class http_client {
  public:
    http_client(http_client&&) noexcept;
    http_client& operator=(http_client&&) noexcept;
    ~http_client();

    // Sends one request and reads the whole response. Completes on the calling coroutine's
    // executor; the time limit covers connecting, sending and reading the whole body.
    asio::awaitable<result<http_response, http_failure>> send(http_request request);

  private:
    friend result<http_client> build_http_client(std::uint64_t, bool);
    explicit http_client(std::shared_ptr<detail::http_session> session);
    std::shared_ptr<detail::http_session> session_;
};

// Builds the client of one command call. `accept_self_signed` accepts any certificate (for the
// League endpoints on the loopback address only); since no server reached that way is verified,
// that client reaches the address it is given and nothing else: it follows no redirect (a 3xx
// is the answer) and asks no proxy named in the environment. Otherwise the peer is verified
// normally, the Location of a 301, 302, 303, 307 or 308 is followed (up to 10 times; any other
// status is the answer) and the environment's proxy is used. A Location is followed only where
// the page's web view and libcurl resolve it, against the address that answered, to the same
// address; that one, an empty Location or a head with several fails as "error following redirect".
// Opens no connection. Fails with "failed to create HTTP client: {}".
result<http_client> build_http_client(std::uint64_t timeout_ms, bool accept_self_signed);

}  // namespace quellmark
