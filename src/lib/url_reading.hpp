// Where an http or https address leads, read as the page's web view reads it and as the HTTP
// client reads it: the client sends a request only where the page's own request would go.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellmark {

// The parts of an address that decide where a request goes and what it asks for, in one form
// for both readers: user name and password percent-decoded (empty when absent), the host in
// lower case (an IPv4 address dotted, an IPv6 address as inet_ntop writes it, in brackets), the
// port always filled in, and the path and query with every byte that the web view
// percent-encodes already encoded (an absent query is empty). The fragment is never sent.
struct url_reading {
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    unsigned port = 0;
    std::string path;
    std::string query;

    bool operator==(const url_reading&) const = default;
};

// The URL Standard's reading of an absolute http or https address, as web views apply it: '\'
// as '/', any number of slashes after the scheme, the last '@' before the path, percent-escapes
// decoded in the host, IPv4 in its short and hexadecimal forms, dot segments (also
// percent-encoded ones) removed. Nothing when the standard refuses the address, and nothing
// where this reading is not sure to be the standard's: a space or control character anywhere, a
// host beyond ASCII or with a label in its ASCII form ("xn--", international names), a scheme
// other than http and https.
std::optional<url_reading> web_url_reading(std::string_view address);

// The same reading of `reference` resolved against the absolute address `base`, as the web view
// resolves a link or the Location of a redirect from `base`: another scheme starts an address of
// its own; after the base's own scheme, or none, two slashes ('/' or '\' alike) start a host,
// one starts a path on the base's host, a query alone replaces only the base's query, and a
// reference with neither path nor query ("", "#f") is the base itself; dot segments resolved.
// Nothing where the reading above gives nothing: for the base, for a reference that holds a space
// or a control character, or for the address that a reference with a scheme of its own names.
std::optional<url_reading> web_url_reading(std::string_view reference, std::string_view base);

// True for a port the web view sends no request to, whatever the scheme: the Fetch standard's
// "bad ports" and port 0. Neither default port is among them.
bool web_view_blocks_port(unsigned port);

// libcurl's reading of the same text (its URL interface, as a transfer uses it), in the same
// form. Nothing when libcurl refuses the address.
std::optional<url_reading> client_url_reading(std::string_view address);

// libcurl's resolution of `reference` against the absolute address `base`, as it resolves the
// Location of a redirect: the address's text. Nothing when libcurl refuses either.
std::optional<std::string> client_resolved_url(std::string_view reference, std::string_view base);

// True when the address holds no control character or space and both readings exist and agree.
bool read_alike(std::string_view address);

}  // namespace quellmark
