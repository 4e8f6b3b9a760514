/*
 * Runs a small HTTP/1.1 server on a loopback address for tests, optionally over TLS with a
 * self-signed certificate built when the server is constructed. The constructor binds and listens,
 * then starts an acceptor thread that polls the listener together with the read end of a wake
 * pipe. Each accepted connection gets its own worker thread running serve, which reads one
 * request, records it under the mutex, asks the handler for a scripted response and writes it with
 * Connection: close. The destructor sets the stop flag, writes to the pipe to end the acceptor's
 * poll and every scripted wait, shuts down sockets still open so blocked reads return, and joins
 * every thread before closing descriptors.
 */
#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace quellmark::testing {

// Names are compared case-insensitively only when their lengths match, so "Host" never matches
// "Hostname"; the search runs in received order, so a repeated header yields its first value.
std::optional<std::string> received_request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return std::nullopt;
}

// A self-signed certificate for "localhost" and 127.0.0.1, made fresh for each server.
struct loopback_server::tls_state {
    // The only resource this state frees; the certificate and key are released at the end of the
    // constructor once the context holds its own references to them.
    SSL_CTX* context = nullptr;
    tls_state() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        X509_set_version(certificate, X509_VERSION_3);  // extensions such as subjectAltName need version 3
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from one minute ago, so a client whose clock is slightly behind still accepts it,
        // until one day from now.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        // Issuer equals subject, which makes the certificate self-signed; it is signed with its
        // own key below.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        // Both issuer and subject are this certificate, as the extension context needs them for a
        // self-signed extension.
        X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
        // If the extension cannot be built, the certificate is still signed and used, only without
        // alternative names.
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1")) {
            X509_add_ext(certificate, san, -1);
            X509_EXTENSION_free(san);
        }
        X509_sign(certificate, key, EVP_sha256());
        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, certificate);
        SSL_CTX_use_PrivateKey(context, key);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    ~tls_state() { SSL_CTX_free(context); }
};

namespace {

// One connection, plain or TLS.
struct connection {
    // Owned: the destructor closes it, so exactly one connection must exist per accepted
    // descriptor.
    int fd;
    SSL* tls = nullptr;
    ~connection() {
        if (tls) {
            SSL_shutdown(tls);
            SSL_free(tls);
        }
        ::close(fd);
    }
    // Returns the bytes read, or zero or a negative value when the peer closed or an error
    // occurred; callers treat anything not positive as the end.
    long read_some(char* buffer, std::size_t size) {
        return tls ? SSL_read(tls, buffer, static_cast<int>(size)) : ::recv(fd, buffer, size, 0);
    }
    // Loops because send and SSL_write may take fewer bytes than given; MSG_NOSIGNAL keeps a
    // closed peer from raising SIGPIPE on the plain path.
    bool write_all(std::string_view bytes) {
        while (!bytes.empty()) {
            const long sent = tls ? SSL_write(tls, bytes.data(), static_cast<int>(bytes.size()))
                                  : ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
};

// Lowers each byte through unsigned char, since passing a negative char to tolower is undefined.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads one request; nothing when the peer closed or sent something unreadable.
std::optional<received_request> read_request(connection& c) {
    std::string data;
    char buffer[16384];
    std::size_t head_end;
    // Reads until the blank line that ends the head; bytes already read past it belong to the body
    // and stay in data.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = c.read_some(buffer, sizeof buffer);
        // A peer that closes before the head is complete yields no request at all.
        if (n <= 0) return std::nullopt;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    received_request request;
    const std::string head = data.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    // For "GET /a?b=1 HTTP/1.1", method is "GET" and target is "/a?b=1".
    request.method = request_line.substr(0, first_space);
    request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    std::size_t content_length = 0;
    // Walks the header lines after the request line, each starting two bytes past the previous
    // CRLF; the last line runs to the end of head, which excludes the final blank line.
    while (line_end != std::string::npos && line_end < head.size()) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        const auto colon = line.find(':');
        // Lines without a colon are skipped and not recorded.
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        // Only leading spaces are trimmed: "Host:  x" gives "x", while trailing spaces stay.
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
        // A later Content-Length overrides an earlier one; with none, the length stays zero and
        // the body ends up empty.
        if (lower(line.substr(0, colon)) == "content-length") content_length = std::stoul(value);
    }
    std::string body = data.substr(head_end + 4);
    // Reads until the declared length has arrived.
    while (body.size() < content_length) {
        const long n = c.read_some(buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    // Bytes beyond the declared length are dropped, so body and raw hold exactly one request.
    request.body = body.substr(0, content_length);
    // Rebuilds the head with its terminating blank line, then appends the trimmed body.
    request.raw = head + "\r\n\r\n" + request.body;
    return request;
}

// Compares family, port and address only; other families never match, and IPv6 scope and flow
// fields are ignored.
bool same_endpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

// Whether the client end of an accepted connection is a socket of this process: one of its
// descriptors is bound to the connection's peer address and connected to the server's end.
// Asked at once, while the client still waits for the handshake or the answer.
bool made_in_this_process(int accepted) {
    // The accepted socket's local end is the server side and its peer the client side; a client
    // socket of this process has these two swapped.
    sockaddr_storage server_end{}, client_end{};
    socklen_t length = sizeof server_end;
    if (::getsockname(accepted, reinterpret_cast<sockaddr*>(&server_end), &length) != 0) return false;
    length = sizeof client_end;
    if (::getpeername(accepted, reinterpret_cast<sockaddr*>(&client_end), &length) != 0) return false;
    std::error_code ignored;  // an unreadable folder leaves no candidate: the connection is refused
    // Each numeric name under /proc/self/fd is a descriptor of this process.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        // Non-numeric names and the accepted descriptor itself are skipped.
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{} || fd == accepted) continue;
        // Other threads open and close descriptors meanwhile: a number gone or reused fails here.
        sockaddr_storage own{}, other{};
        length = sizeof own;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0 || !same_endpoint(own, client_end)) continue;
        length = sizeof other;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&other), &length) == 0 && same_endpoint(other, server_end)) return true;
    }
    return false;
}

}  // namespace

loopback_server::loopback_server(request_handler handler, server_options options)
    : handler_(std::move(handler)), options_(std::move(options)) {
    // A client that gives up (a time limit, a refused certificate) closes its end while a reply
    // is still being written; over TLS that write would raise SIGPIPE and end the whole test.
    std::signal(SIGPIPE, SIG_IGN);
    if (options_.tls) tls_ = std::make_unique<tls_state>();
    // A colon in the address means IPv6, as in "::1"; base_url applies the same test to add
    // brackets.
    const bool v6 = options_.address.find(':') != std::string::npos;
    listener_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets a fixed port be bound again while an earlier server's connections linger in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage storage{};
    socklen_t length;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(options_.port);
        inet_pton(AF_INET6, options_.address.c_str(), &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(options_.port);
        inet_pton(AF_INET, options_.address.c_str(), &a->sin_addr);
        length = sizeof *a;
    }
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(listener_, 64) != 0) {
        // errno is read before close, which could overwrite it.
        const std::string reason = std::strerror(errno);
        ::close(listener_);
        throw std::runtime_error("loopback server cannot listen on " + options_.address + ":" +
                                 std::to_string(options_.port) + ": " + reason);
    }
    // Reads the bound address back, so port 0 yields the port the kernel chose.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&storage), &length);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    // The pipe's read end wakes the acceptor and every worker wait once the destructor writes to
    // it; the byte is never read, so it stays readable for all of them.
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Started last, once the listener, pipe and TLS context exist, since accept_loop uses them at
    // once.
    acceptor_ = std::thread([this] { accept_loop(); });
}

loopback_server::~loopback_server() {
    // Set before the pipe is written, so a loop woken by it sees the stop.
    stopping_ = true;
    [[maybe_unused]] const auto written = ::write(wake_[1], "x", 1);
    // Joined before workers_ is read below, since the acceptor is the only thread that appends to
    // it.
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        // Shutdown rather than close: blocked reads return, while each worker's connection still
        // closes its own descriptor.
        for (const int fd : open_connections_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_) worker.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string loopback_server::base_url() const {
    const bool v6 = options_.address.find(':') != std::string::npos;
    return std::string(options_.tls ? "https://" : "http://") + (v6 ? "[" + options_.address + "]" : options_.address) + ":" +
           std::to_string(port_);
}

std::vector<received_request> loopback_server::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void loopback_server::accept_loop() {
    while (!stopping_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A failed or interrupted poll is retried.
        if (::poll(fds, 2, -1) <= 0) continue;
        // Any event on the wake pipe ends the loop, even with a connection pending.
        if (fds[1].revents) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (options_.this_process_only && !made_in_this_process(fd)) {
            ::close(fd);  // another program's: neither answered nor counted
            continue;
        }
        // Counted only after the process filter, so connections() leaves out refused ones.
        ++connections_;
        {
            std::lock_guard lock(mutex_);
            open_connections_.push_back(fd);
        }
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void loopback_server::serve(int fd) {
    // Removes the descriptor from open_connections_ on every return path, so the destructor never
    // shuts down a number already closed and maybe reused.
    struct forget {
        loopback_server* server;
        int fd;
        ~forget() {
            std::lock_guard lock(server->mutex_);
            std::erase(server->open_connections_, fd);
        }
    };
    connection c{fd};
    const forget forget_on_close{this, fd};  // destroyed before `c` closes the descriptor
    if (tls_) {
        c.tls = SSL_new(tls_->context);
        SSL_set_fd(c.tls, fd);
        if (SSL_accept(c.tls) <= 0) return;  // the client refused our certificate
    }
    const auto request = read_request(c);
    if (!request) return;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so requests() shows it even when the answer is delayed
        // or never sent.
        requests_.push_back(*request);
    }
    // The handler runs on this worker thread without the lock, so it may be called concurrently
    // for parallel connections.
    const scripted_response response = handler_(*request);
    // Waits that end early when the server stops or the client goes away.
    const auto wait = [&](int timeout_ms) {
        // Returns when the client sends or closes, when the wake pipe is written, or at the
        // timeout; -1 means no limit.
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(fds, 2, timeout_ms);
    };
    if (response.delay.count() > 0) wait(static_cast<int>(response.delay.count()));
    // Holds the connection until the client leaves or the server stops.
    if (response.never_answer) return wait(-1);
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    // Content-Length always matches the full body, and Connection: close follows the scripted
    // headers.
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (response.stall_after_head) {
        // Half by integer division: a 7-byte body sends 3 bytes, so the client waits for 4 that
        // never come.
        c.write_all(head + response.body.substr(0, response.body.size() / 2));
        return wait(-1);
    }
    // A failed write is ignored; the connection closes either way when c goes out of scope.
    c.write_all(head + response.body);
}

}  // namespace quellmark::testing
