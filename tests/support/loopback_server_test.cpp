// The loopback TLS stand-in's certificate, as a strict TLS client reads it.
#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace quellmark::testing {
namespace {

// The certificate the server presents in a TLS handshake on its port.
std::unique_ptr<X509, decltype(&X509_free)> presented_certificate(std::uint16_t port) {
    std::unique_ptr<X509, decltype(&X509_free)> none(nullptr, &X509_free);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return none;
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> connection(SSL_new(context.get()), &SSL_free);
    SSL_set_fd(connection.get(), fd);
    SSL_set_tlsext_host_name(connection.get(), "localhost");
    if (SSL_connect(connection.get()) != 1) {
        ::close(fd);
        return none;
    }
    std::unique_ptr<X509, decltype(&X509_free)> certificate(SSL_get1_peer_certificate(connection.get()), &X509_free);
    SSL_shutdown(connection.get());
    ::close(fd);
    return certificate;
}

TEST(LoopbackServer, PresentsAVersion3CertificateNamingTheLoopbackHost) {
    const loopback_server server(always({}), {.tls = true});
    const auto certificate = presented_certificate(server.port());
    ASSERT_TRUE(certificate);
    // Extensions are only valid in version 3 certificates; stricter TLS stacks refuse others.
    EXPECT_EQ(X509_get_version(certificate.get()), X509_VERSION_3);
    EXPECT_EQ(X509_check_host(certificate.get(), "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ip_asc(certificate.get(), "127.0.0.1", 0), 1);
}

}  // namespace
}  // namespace quellmark::testing
