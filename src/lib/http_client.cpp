#include "lib/http_client.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string_view>

#include <asio/bind_executor.hpp>
#include <asio/defer.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <curl/curl.h>

#include "lib/url_reading.hpp"

namespace quellmark {
namespace detail {
namespace {

using outcome = result<http_response, http_failure>;

// Type-erased one-shot completion of a send; hands the outcome to the waiting coroutine on
// that coroutine's own executor, never inline, so the session is left before it resumes.
// Hand-offs inside the runtime are deferred rather than posted: the worker that queues one runs
// it as soon as its current handler returns, instead of waking an idle worker (each such wake
// made a loopback request markedly slower).
struct completion_base {
    virtual ~completion_base() = default;
    virtual void complete(outcome o) = 0;
};

template <class Handler>
struct completion final : completion_base {
    explicit completion(Handler h) : handler(std::move(h)) {}
    void complete(outcome o) override {
        auto executor = asio::get_associated_executor(handler);
        asio::defer(executor, [h = std::move(handler), o = std::move(o)]() mutable { std::move(h)(std::move(o)); });
    }
    Handler handler;
};

struct socket_watch {
    explicit socket_watch(asio::posix::stream_descriptor d, bool owned) : descriptor(std::move(d)), owned(owned) {}
    asio::posix::stream_descriptor descriptor;
    bool owned;  // opened through our open-socket callback; else curl's own (resolver wake-up)
    int wanted = 0;
    bool reading = false;
    bool writing = false;
};

// The statuses whose Location the verifying client goes on to; every other status is the answer.
bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

constexpr int most_redirects = 10;

struct transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string method;
    std::string url;  // the address of the request as first made
    std::chrono::steady_clock::time_point started;  // the time limit covers every redirect
    std::string request_body;
    std::string response_body;
    char error_buffer[CURL_ERROR_SIZE] = {};
    bool follows_redirects = false;
    bool head_received = false;
    int locations = 0;     // Location headers in the last head
    std::string location;  // the value of its first
    bool in_location = false;  // the last header line read belongs to that first Location
    bool redirected = false;  // the last complete head was a redirect that is followed
    int redirects = 0;        // followed so far
    std::unique_ptr<completion_base> done;

    ~transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// A header's value from what follows its colon: without the blanks around it and the line end.
// Other bytes stay, so that the address read from it is the one the web view reads.
std::string header_value(std::string_view rest) {
    constexpr std::string_view around = " \t\r\n";
    const auto first = rest.find_first_not_of(around);
    if (first == std::string_view::npos) return {};
    return std::string(rest.substr(first, rest.find_last_not_of(around) - first + 1));
}

// The address as it may be shown in an error: without a password.
std::string shown_url(const char* url) {
    if (!url) return {};
    std::string shown = url;
    if (CURLU* parsed = curl_url()) {
        if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
            curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
            char* text = nullptr;
            if (curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK) shown = text;
            curl_free(text);
        }
        curl_url_cleanup(parsed);
    }
    return shown;
}

struct address_refusal {
    CURLcode code;  // what libcurl would have ended the transfer with
    std::string reason;
};

// Nothing when the address names http or https and the page's web view would send to the same
// place; otherwise why it cannot be sent. libcurl would guess "http" for an address without a
// scheme and would speak a dozen other protocols. Where the two readings part (a '\' before an
// '@', a control character, an encoded dot segment, …) a request would reach a place that the
// page's own request, and the address as the player reads it, do not name.
std::optional<address_refusal> unusable_address(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed) return address_refusal{CURLE_OUT_OF_MEMORY, "out of memory"};
    if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); code != CURLUE_OK)
        return address_refusal{CURLE_URL_MALFORMAT, curl_url_strerror(code)};
    char* scheme = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    const bool allowed = scheme && (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
    curl_free(scheme);
    if (!allowed) return address_refusal{CURLE_UNSUPPORTED_PROTOCOL, "URL scheme is not allowed"};
    if (!read_alike(url)) return address_refusal{CURLE_URL_MALFORMAT, curl_url_strerror(CURLUE_MALFORMED_INPUT)};
    return std::nullopt;
}

// Why a redirect is not followed when the web view would send its request elsewhere.
constexpr std::string_view resolved_elsewhere = "the web view and the client do not resolve the Location to the same address";

// Why a redirect to an address with a user name or password is not followed.
constexpr std::string_view redirect_with_credentials = "the web view does not follow a redirect to an address with a user name or password";

// Why a redirect to a port the web view blocks is not followed; the port follows it.
constexpr std::string_view blocked_port = "the web view does not send a request to port ";

// A request that could not be made, with the reason.
unexpected<http_failure> builder_failure(std::string reason) {
    return {http_failure{{std::string(builder_error), {std::move(reason)}}, false, 0}};
}

// A redirect that is not taken, shown with the address it came from or, when that is an address
// at all, the one it named.
http_failure redirect_failure(const std::string& shown, CURLcode code, std::string reason) {
    return {{"error following redirect for url (" + shown_url(shown.c_str()) + ")", {curl_easy_strerror(code), std::move(reason)}}, false, 0};
}

// The origin (scheme, host and port) of an address as the client reads it.
std::optional<std::string> origin_of(const std::string& url) {
    const auto reading = client_url_reading(url);
    if (!reading) return std::nullopt;
    return reading->scheme + "://" + reading->host + ":" + std::to_string(reading->port);
}

http_failure failure_of(transfer& t, CURLcode code) {
    http_failure failure;
    failure.head_received = t.head_received;
    if (t.head_received) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &failure.status);
    char* effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string for_url = " for url (" + shown_url(effective) + ")";
    if (t.head_received) {
        failure.error.description = body_decoding_error;
    } else if (code == CURLE_URL_MALFORMAT) {
        failure.error.description = builder_error;
    } else {
        failure.error.description = "error sending request" + for_url;
    }
    failure.error.causes.emplace_back(curl_easy_strerror(code));
    if (t.error_buffer[0] != '\0' && failure.error.causes.back() != t.error_buffer)
        failure.error.causes.emplace_back(t.error_buffer);
    return failure;
}

}  // namespace

struct http_session : std::enable_shared_from_this<http_session> {
    http_session(std::uint64_t timeout_ms, bool accept_self_signed, CURLM* multi)
        : timeout_ms(timeout_ms), accept_self_signed(accept_self_signed), multi(multi) {}

    ~http_session() {
        for (auto& [easy, t] : transfers) curl_multi_remove_handle(multi, easy);
        transfers.clear();
        curl_multi_cleanup(multi);  // closes pooled connections through on_close_socket
    }

    // Everything below runs on the strand.
    void bind(const asio::any_io_executor& executor) {
        std::call_once(bound, [&] {
            strand.emplace(asio::make_strand(executor));
            timer.emplace(*strand);
            curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &http_session::on_socket);
            curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
            curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &http_session::on_timer);
            curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        });
    }

    void start(http_request request, std::unique_ptr<completion_base> done) {
        auto t = std::make_unique<transfer>();
        t->done = std::move(done);
        if (auto refusal = unusable_address(request.url))
            return t->done->complete(builder_failure(std::move(refusal->reason)));
        t->method = request.method;
        t->url = request.url;
        t->started = std::chrono::steady_clock::now();
        t->easy = curl_easy_init();
        if (!t->easy) return t->done->complete(builder_failure("out of memory"));
        for (const auto& [name, value] : request.headers) {
            if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
                return t->done->complete(builder_failure("invalid HTTP header"));
            // "Name;" is curl's form for a header whose value is empty.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            t->headers = curl_slist_append(t->headers, line.c_str());
        }
        // Large bodies would otherwise wait for a 100-continue that plain servers never send.
        t->headers = curl_slist_append(t->headers, "Expect:");
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
        if (request.body) {
            t->request_body = std::move(*request.body);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request_body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
        }
        if (request.method != (request.body ? "POST" : "GET"))
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // The services that present self-signed certificates are reached at their own address
        // only: a redirect is their answer, and a proxy from the environment is not asked.
        // Redirects are followed here rather than by libcurl, which would follow a Location
        // under any 3xx status (a 300 or a 304 included) and read its target its own way.
        t->follows_redirects = !accept_self_signed;
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        if (accept_self_signed) curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &http_session::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &http_session::on_header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &http_session::on_open_socket);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &http_session::on_close_socket);
        curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
        if (accept_self_signed) {
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        transfers.emplace(e, std::move(t));
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            auto failed = std::move(transfers[e]);
            transfers.erase(e);
            failed->done->complete(builder_failure("could not start the request"));
        }
    }

    void act(curl_socket_t fd, int events) {
        int running = 0;
        curl_multi_socket_action(multi, fd, events, &running);
        collect_finished();
    }

    void collect_finished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const auto found = transfers.find(message->easy_handle);
            if (found == transfers.end()) continue;
            auto t = std::move(found->second);
            transfers.erase(found);
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, t->easy);
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                if (t->redirected) {
                    follow(std::move(t), status);
                    continue;
                }
                t->done->complete(http_response{status, std::move(t->response_body)});
            } else {
                t->done->complete(unexpected(failure_of(*t, code)));
            }
        }
    }

    // Makes the request again at the Location of a redirect, as browsers do: 307 and 308 repeat
    // it, 301 and 302 turn a POST into a GET without a body, 303 asks with GET. The headers go
    // along; a user name and password from the first address only to that address's origin.
    void follow(std::unique_ptr<transfer> t, long status) {
        char* effective = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
        const std::string from = effective ? effective : t->url;
        const auto refuse = [&](const std::string& shown, CURLcode code, std::string_view reason) {
            t->done->complete(unexpected(redirect_failure(shown, code, std::string(reason))));
        };
        if (t->redirects == most_redirects)
            return refuse(from, CURLE_TOO_MANY_REDIRECTS, "Maximum (" + std::to_string(most_redirects) + ") redirects followed");
        // The web view would join several Location headers into one address of its own.
        if (t->locations > 1) return refuse(from, CURLE_WEIRD_SERVER_REPLY, "more than one Location header");
        if (t->location.empty()) return refuse(from, CURLE_URL_MALFORMAT, "the Location header is empty");
        // The web view reads a header's bytes one character each (as Latin-1), so it sends a byte
        // beyond ASCII as the UTF-8 of that character; libcurl sends the bytes as they came. No
        // such Location is followed, whatever its form.
        if (std::any_of(t->location.begin(), t->location.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return refuse(from, CURLE_URL_MALFORMAT, resolved_elsewhere);
        const auto resolved = client_resolved_url(t->location, from);
        if (!resolved) return refuse(from, CURLE_URL_MALFORMAT, resolved_elsewhere);
        std::string target = *resolved;
        const auto refusal = unusable_address(target);
        // A target of another protocol is shown; one that is no address at all is not.
        if (refusal && refusal->code == CURLE_UNSUPPORTED_PROTOCOL) return refuse(target, refusal->code, refusal->reason);
        // The page's own request goes where the web view resolves the Location against the
        // address that answered; libcurl resolves some forms elsewhere ("http:/host/x", "/\host",
        // a bare "#f"), and then the request goes nowhere.
        const auto web = web_url_reading(t->location, from);
        if (!web || *web != client_url_reading(target)) return refuse(from, CURLE_URL_MALFORMAT, resolved_elsewhere);
        if (refusal) return refuse(from, refusal->code, refusal->reason);
        // The web view's fetch fails on a redirect to another origin whose address holds a user
        // name or password, and the page is never on the engine's origin. Only the Location's own
        // count: the engine URL's go along within its origin (below), where the page, refusing such
        // an engine URL, never goes. The address that answered is shown, never the Location.
        const auto named = web_url_reading(t->location, without_user_part(from));
        if (!named) return refuse(from, CURLE_URL_MALFORMAT, resolved_elsewhere);
        if (!named->user.empty() || !named->password.empty()) return refuse(from, CURLE_URL_MALFORMAT, redirect_with_credentials);
        if (web_view_blocks_port(web->port)) return refuse(from, CURLE_URL_MALFORMAT, std::string(blocked_port) + std::to_string(web->port));
        // An empty user part ("http://@host/x") holds none either: the web view drops it, where
        // libcurl would send an empty Basic authorization.
        target = without_user_part(target);
        if (origin_of(target) == origin_of(t->url)) target = with_credentials_of(t->url, target);

        CURL* next = curl_easy_duphandle(t->easy);
        if (!next) return t->done->complete(builder_failure("out of memory"));
        curl_easy_cleanup(t->easy);
        t->easy = next;
        ++t->redirects;
        curl_easy_setopt(next, CURLOPT_URL, target.c_str());
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t->started);
        curl_easy_setopt(next, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, static_cast<std::int64_t>(timeout_ms) - spent.count())));
        const bool to_get = ((status == 301 || status == 302) && t->method == "POST") ||
                            (status == 303 && t->method != "GET" && t->method != "HEAD");
        if (to_get) {
            t->method = "GET";
            curl_easy_setopt(next, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
            curl_easy_setopt(next, CURLOPT_HTTPGET, 1L);
        }
        t->response_body.clear();
        t->error_buffer[0] = '\0';
        t->head_received = t->redirected = false;
        t->locations = 0;
        t->location.clear();
        transfers.emplace(next, std::move(t));
        if (curl_multi_add_handle(multi, next) != CURLM_OK) {
            auto failed = std::move(transfers[next]);
            transfers.erase(next);
            failed->done->complete(builder_failure("could not start the request"));
        }
    }

    // `target` without its user name and password, however empty.
    static std::string without_user_part(const std::string& target) {
        std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> to(curl_url(), &curl_url_cleanup);
        if (!to || curl_url_set(to.get(), CURLUPART_URL, target.c_str(), 0) != CURLUE_OK) return target;
        curl_url_set(to.get(), CURLUPART_USER, nullptr, 0);
        curl_url_set(to.get(), CURLUPART_PASSWORD, nullptr, 0);
        char* text = nullptr;
        std::string result = target;
        if (curl_url_get(to.get(), CURLUPART_URL, &text, 0) == CURLUE_OK) result = text;
        curl_free(text);
        return result;
    }

    // `target` with the user name and password of `first`, when it names none of its own.
    static std::string with_credentials_of(const std::string& first, const std::string& target) {
        std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> from(curl_url(), &curl_url_cleanup), to(curl_url(), &curl_url_cleanup);
        if (!from || !to || curl_url_set(from.get(), CURLUPART_URL, first.c_str(), 0) != CURLUE_OK ||
            curl_url_set(to.get(), CURLUPART_URL, target.c_str(), 0) != CURLUE_OK)
            return target;
        char* user = nullptr;
        if (curl_url_get(to.get(), CURLUPART_USER, &user, 0) == CURLUE_OK) {
            curl_free(user);
            return target;
        }
        for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
            char* value = nullptr;
            if (curl_url_get(from.get(), part, &value, 0) == CURLUE_OK) curl_url_set(to.get(), part, value, 0);
            curl_free(value);
        }
        char* joined = nullptr;
        std::string result = target;
        if (curl_url_get(to.get(), CURLUPART_URL, &joined, 0) == CURLUE_OK) result = joined;
        curl_free(joined);
        return result;
    }

    void arm(const std::shared_ptr<socket_watch>& watch, curl_socket_t fd) {
        if ((watch->wanted & CURL_POLL_IN) && !watch->reading) {
            watch->reading = true;
            watch->descriptor.async_wait(asio::posix::descriptor_base::wait_read,
                                         asio::bind_executor(*strand, [self = shared_from_this(), watch, fd](std::error_code ec) {
                                             watch->reading = false;
                                             if (ec) return;
                                             self->act(fd, CURL_CSELECT_IN);
                                             self->rearm(watch, fd);
                                         }));
        }
        if ((watch->wanted & CURL_POLL_OUT) && !watch->writing) {
            watch->writing = true;
            watch->descriptor.async_wait(asio::posix::descriptor_base::wait_write,
                                         asio::bind_executor(*strand, [self = shared_from_this(), watch, fd](std::error_code ec) {
                                             watch->writing = false;
                                             if (ec) return;
                                             self->act(fd, CURL_CSELECT_OUT);
                                             self->rearm(watch, fd);
                                         }));
        }
    }

    // Waits again only if curl still watches this very socket (its number may have been reused).
    void rearm(const std::shared_ptr<socket_watch>& watch, curl_socket_t fd) {
        const auto found = sockets.find(fd);
        if (found != sockets.end() && found->second == watch) arm(watch, fd);
    }

    // Stops every wait so that the handlers let go of the session.
    void close() {
        if (timer) timer->cancel();
        for (auto& [fd, watch] : sockets) watch->descriptor.cancel();
    }

    static int on_socket(CURL*, curl_socket_t fd, int what, void* self_pointer, void*) {
        auto* self = static_cast<http_session*>(self_pointer);
        auto found = self->sockets.find(fd);
        if (what == CURL_POLL_REMOVE) {
            if (found == self->sockets.end()) return 0;
            found->second->wanted = 0;
            found->second->descriptor.cancel();
            if (!found->second->owned) {
                found->second->descriptor.release();  // curl closes its own descriptor
                self->sockets.erase(found);
            }
            return 0;
        }
        if (found == self->sockets.end()) {
            auto watch = std::make_shared<socket_watch>(asio::posix::stream_descriptor(*self->strand, fd), false);
            found = self->sockets.emplace(fd, std::move(watch)).first;
        }
        found->second->wanted = what;
        self->arm(found->second, fd);
        return 0;
    }

    // curl moves its timer several times per transfer. Moving or cancelling an asio timer
    // rearms the reactor's timer and queues the aborted wait, so the wait is kept while it is
    // early enough and the deadline is checked when it fires.
    static int on_timer(CURLM*, long timeout_ms, void* self_pointer) {
        auto* self = static_cast<http_session*>(self_pointer);
        if (!self->timer) return 0;  // only while the session is torn down unbound
        if (timeout_ms < 0) {
            self->deadline.reset();
            return 0;
        }
        if (timeout_ms == 0) {
            // curl may not be called back from inside its own callback.
            self->deadline.reset();
            asio::defer(*self->strand, [weak = self->weak_from_this()] {
                if (auto session = weak.lock()) session->act(CURL_SOCKET_TIMEOUT, 0);
            });
            return 0;
        }
        self->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        if (!self->timer_waiting || self->timer->expiry() > *self->deadline) self->wait_for_deadline();
        return 0;
    }

    void wait_for_deadline() {
        timer->expires_at(*deadline);
        timer_waiting = true;
        timer->async_wait(asio::bind_executor(*strand, [weak = weak_from_this(), wait = ++timer_waits](std::error_code ec) {
            const auto session = weak.lock();
            if (!session || wait != session->timer_waits) return;  // a later wait replaced this one
            session->timer_waiting = false;
            if (ec || !session->deadline) return;
            if (*session->deadline > std::chrono::steady_clock::now()) return session->wait_for_deadline();
            session->deadline.reset();
            session->act(CURL_SOCKET_TIMEOUT, 0);
        }));
    }

    static curl_socket_t on_open_socket(void* self_pointer, curlsocktype, curl_sockaddr* address) {
        auto* self = static_cast<http_session*>(self_pointer);
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd < 0) return CURL_SOCKET_BAD;
        std::error_code ec;
        asio::posix::stream_descriptor descriptor(*self->strand);
        descriptor.assign(fd, ec);
        if (ec) {
            ::close(fd);
            return CURL_SOCKET_BAD;
        }
        self->sockets[fd] = std::make_shared<socket_watch>(std::move(descriptor), true);
        return fd;
    }

    static int on_close_socket(void* self_pointer, curl_socket_t fd) {
        auto* self = static_cast<http_session*>(self_pointer);
        const auto found = self->sockets.find(fd);
        if (found == self->sockets.end()) return ::close(fd);
        std::error_code ignored;  // the descriptor is gone either way
        found->second->descriptor.close(ignored);
        self->sockets.erase(found);
        return 0;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* transfer_pointer) {
        auto* t = static_cast<transfer*>(transfer_pointer);
        // Stopping short makes curl end the transfer with a write error: the body failed.
        if (t->response_body.size() + size * count > largest_response_body) return 0;
        t->response_body.append(data, size * count);
        return size * count;
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* transfer_pointer) {
        auto* t = static_cast<transfer*>(transfer_pointer);
        const std::string_view line(data, size * count);
        const bool continued = t->in_location && (line.starts_with(' ') || line.starts_with('\t'));
        t->in_location = false;
        if (line.starts_with("HTTP/")) {
            t->head_received = false;
            t->locations = 0;
            t->location.clear();
            t->redirected = false;
        } else if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) {
            t->in_location = t->locations++ == 0;
            if (t->in_location) t->location = header_value(line.substr(9));
        } else if (continued) {
            // A folded line goes on with the value, as the web view reads it; the blank that
            // joins them keeps the Location from being followed.
            t->location += " " + header_value(line);
            t->in_location = true;
        } else if (line == "\r\n" || line == "\n") {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            const bool interim = status < 200;
            t->redirected = t->follows_redirects && is_redirect(status) && t->locations > 0;
            if (!interim && !t->redirected) t->head_received = true;
        }
        return size * count;
    }

    const std::uint64_t timeout_ms;
    const bool accept_self_signed;
    CURLM* const multi;
    std::once_flag bound;
    std::optional<asio::strand<asio::any_io_executor>> strand;
    std::optional<asio::steady_timer> timer;
    std::optional<std::chrono::steady_clock::time_point> deadline;  // when curl wants to act
    bool timer_waiting = false;
    std::uint64_t timer_waits = 0;  // numbers the waits, so that only the latest one acts
    std::map<curl_socket_t, std::shared_ptr<socket_watch>> sockets;
    std::map<CURL*, std::unique_ptr<transfer>> transfers;
};

}  // namespace detail

http_client::http_client(std::shared_ptr<detail::http_session> session) : session_(std::move(session)) {}
http_client::http_client(http_client&&) noexcept = default;
http_client& http_client::operator=(http_client&&) noexcept = default;

http_client::~http_client() {
    if (!session_ || !session_->strand) return;
    auto& strand = *session_->strand;
    asio::post(strand, [session = std::move(session_)] { session->close(); });
}

namespace detail {

// Starts a send on the session's strand once the waiting coroutine is known. A named type
// rather than a lambda: GCC 12 miscompiles init-captures of coroutine parameters.
struct initiate_send {
    std::shared_ptr<http_session> session;
    http_request request;

    template <class Handler>
    void operator()(Handler handler) {
        session->bind(asio::get_associated_executor(handler));
        auto done = std::make_unique<completion<Handler>>(std::move(handler));
        asio::defer(*session->strand, start_on_strand{session, std::move(request), std::move(done)});
    }

    struct start_on_strand {
        std::shared_ptr<http_session> session;
        http_request request;
        std::unique_ptr<completion_base> done;
        void operator()() { session->start(std::move(request), std::move(done)); }
    };
};

}  // namespace detail

asio::awaitable<result<http_response, http_failure>> http_client::send(http_request request) {
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(detail::outcome)>(
        detail::initiate_send{session_, std::move(request)}, asio::use_awaitable);
}

result<http_client> build_http_client(std::uint64_t timeout_ms, bool accept_self_signed) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) return fail("failed to create HTTP client: " + std::string(curl_easy_strerror(global)));
    CURLM* multi = curl_multi_init();
    if (!multi) return fail("failed to create HTTP client: out of memory");
    return http_client(std::make_shared<detail::http_session>(timeout_ms, accept_self_signed, multi));
}

}  // namespace quellmark
