// Two readings of one address: the URL Standard's, written out for http and https, and libcurl's.
#include "lib/url_reading.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include <curl/curl.h>

#include "lib/text.hpp"

namespace quellmark {
namespace {

bool is_control_or_space(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; });
    return text;
}

// The bytes that the web view percent-encodes in a path and in the query of an http(s) address,
// besides controls and bytes beyond ASCII. Both readings are encoded alike before they are
// compared, so a byte that one side sends raw and the other escaped counts as the same.
constexpr std::string_view path_escaped = "\"#<>?^`{}";
constexpr std::string_view query_escaped = "\"#<>'";

std::string percent_encode(std::string_view text, std::string_view escaped) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || escaped.find(c) != std::string_view::npos) {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0xF];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

unsigned default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

// An IPv6 address in the one form inet_ntop writes, in brackets; nothing when it is not one.
std::optional<std::string> ipv6_host(std::string_view inside_brackets) {
    in6_addr address{};
    if (inet_pton(AF_INET6, std::string(inside_brackets).c_str(), &address) != 1) return std::nullopt;
    char text[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, &address, text, sizeof text)) return std::nullopt;
    return "[" + std::string(text) + "]";
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool all_of(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A host whose last label is a number is an IPv4 address to the web view, or nothing.
bool ends_in_a_number(std::string_view host) {
    auto labels = split(host, '.');
    if (labels.back().empty()) {
        if (labels.size() == 1) return false;
        labels.pop_back();
    }
    const std::string_view last = labels.back();
    if (!last.empty() && all_of(last, is_digit)) return true;
    return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') && all_of(last.substr(2), is_hex_digit);
}

// One part of an IPv4 address: decimal, octal after a leading 0, hexadecimal after 0x.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        const int digit_value = hex_digit_value(c);
        const unsigned digit = digit_value < 0 ? 99 : static_cast<unsigned>(digit_value);
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
        if (value > 0xFFFFFFFFull) return std::nullopt;  // too large for any part
    }
    return value;
}

std::optional<std::string> ipv4_host(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) +
           "." + std::to_string(address & 0xFF);
}

std::optional<std::string> web_host(std::string_view text) {
    if (text.starts_with('[')) {
        if (!text.ends_with(']') || text.find('%') != std::string_view::npos) return std::nullopt;  // no zone
        return ipv6_host(text.substr(1, text.size() - 2));
    }
    const std::string host = lower_case(percent_decode(text));
    if (host.empty()) return std::nullopt;
    constexpr std::string_view forbidden = "#%/:<>?@[\\]^|";
    for (const char c : host) {
        // Beyond ASCII the web view maps the name to its international form; not repeated here.
        if (static_cast<unsigned char>(c) >= 0x80 || is_control_or_space(c) || forbidden.find(c) != std::string_view::npos)
            return std::nullopt;
    }
    // Nor is its check of a label already in that form ("xn--…"), which it refuses when the
    // label does not decode to a valid international one.
    for (const auto label : split(host, '.'))
        if (label.starts_with("xn--")) return std::nullopt;
    if (ends_in_a_number(host)) return ipv4_host(host);
    return host;
}

bool is_single_dot(std::string_view segment) { return segment == "." || lower_case(std::string(segment)) == "%2e"; }

bool is_double_dot(std::string_view segment) {
    const std::string lower = lower_case(std::string(segment));
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Adds the segments of a special address's path to `segments`: `text` runs from just after a
// separator, '\' separates segments as '/' does, and dot segments, written plainly or
// percent-encoded, are resolved.
void add_path_segments(std::vector<std::string>& segments, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool at_end = i == text.size();
        if (!at_end && text[i] != '/' && text[i] != '\\') continue;
        const std::string_view segment = text.substr(start, i - start);
        if (is_double_dot(segment)) {
            if (!segments.empty()) segments.pop_back();
            if (at_end) segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (at_end) segments.emplace_back();
        } else {
            segments.push_back(percent_encode(segment, path_escaped));
        }
        start = i + 1;
    }
}

std::string joined_path(const std::vector<std::string>& segments) {
    std::string path;
    for (const auto& segment : segments) path += "/" + segment;
    return path;
}

// The path of a special address, from the separator that ended its host (or nothing).
std::string web_path(std::string_view text) {
    std::vector<std::string> segments;
    add_path_segments(segments, text.substr(std::min<std::size_t>(1, text.size())));
    return joined_path(segments);
}

bool is_slash(char c) { return c == '/' || c == '\\'; }

// The scheme that a reference names, in lower case: letters first, then letters, digits, '+',
// '-' or '.' up to a ':'. Nothing when the reference names none.
std::optional<std::string> named_scheme(std::string_view reference) {
    const auto is_letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    if (reference.empty() || !is_letter(reference[0])) return std::nullopt;
    for (std::size_t i = 1; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':') return lower_case(std::string(reference.substr(0, i)));
        if (!is_letter(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::nullopt;
}

// An http or https address from its authority on (the slashes after the scheme skipped): user
// name and password, host, port, path and query; the fragment is left out.
std::optional<url_reading> read_from_authority(std::string scheme, std::string_view rest) {
    url_reading reading;
    reading.scheme = std::move(scheme);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    rest.remove_prefix(authority.size());
    std::string_view host_and_port = authority;
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const auto separator = userinfo.find(':');
        reading.user = percent_decode(userinfo.substr(0, separator));
        if (separator != std::string_view::npos) reading.password = percent_decode(userinfo.substr(separator + 1));
        host_and_port = authority.substr(at + 1);
    }
    // A ':' inside brackets belongs to an IPv6 address.
    const auto bracket = host_and_port.find(']');
    const auto port_start = host_and_port.find(':', bracket == std::string_view::npos ? 0 : bracket);
    const std::string_view host_text = host_and_port.substr(0, port_start);
    if (host_text.find_first_of("[]") != std::string_view::npos && !host_text.starts_with('[')) return std::nullopt;
    const auto host = web_host(host_text);
    if (!host) return std::nullopt;
    reading.host = *host;
    reading.port = default_port(reading.scheme);
    if (port_start != std::string_view::npos) {
        const std::string_view port = host_and_port.substr(port_start + 1);
        if (!all_of(port, is_digit)) return std::nullopt;
        if (!port.empty()) {
            const auto digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
            if (digits.size() > 5 || (!digits.empty() && std::stoul(std::string(digits)) > 65535)) return std::nullopt;
            reading.port = digits.empty() ? 0 : static_cast<unsigned>(std::stoul(std::string(digits)));
        }
    }

    rest = rest.substr(0, rest.find('#'));
    const auto question = rest.find('?');
    reading.path = web_path(rest.substr(0, question));
    if (question != std::string_view::npos) reading.query = percent_encode(rest.substr(question + 1), query_escaped);
    return reading;
}

std::string_view without_leading_slashes(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of("/\\"), text.size()));
}

struct curl_url_handle {
    CURLU* url = curl_url();
    ~curl_url_handle() { curl_url_cleanup(url); }
};

std::optional<std::string> curl_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK) return std::nullopt;
    std::string text = value;
    curl_free(value);
    return text;
}

}  // namespace

std::optional<url_reading> web_url_reading(std::string_view address) {
    if (std::any_of(address.begin(), address.end(), is_control_or_space)) return std::nullopt;
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string scheme = lower_case(std::string(address.substr(0, colon)));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return read_from_authority(std::move(scheme), without_leading_slashes(address.substr(colon + 1)));
}

std::optional<url_reading> web_url_reading(std::string_view reference, std::string_view base) {
    const auto base_reading = web_url_reading(base);
    if (!base_reading || std::any_of(reference.begin(), reference.end(), is_control_or_space)) return std::nullopt;
    reference = reference.substr(0, reference.find('#'));
    if (const auto scheme = named_scheme(reference)) {
        // Another scheme starts an address of its own; the base's own scheme leaves the rest
        // to be read against the base, whatever follows it.
        if (*scheme != base_reading->scheme) return web_url_reading(reference);
        reference.remove_prefix(scheme->size() + 1);
    }
    // Two slashes of either kind start a host of its own.
    if (reference.size() >= 2 && is_slash(reference[0]) && is_slash(reference[1]))
        return read_from_authority(base_reading->scheme, without_leading_slashes(reference));

    url_reading resolved = *base_reading;
    const auto question = reference.find('?');
    const std::string_view path = reference.substr(0, question);
    if (!path.empty() && is_slash(path[0])) {
        resolved.path = web_path(path);
    } else if (!path.empty()) {
        // Beside the base's last segment: the segments before it, then the reference's.
        std::vector<std::string> segments;
        for (const auto segment : split(std::string_view(base_reading->path).substr(1), '/')) segments.emplace_back(segment);
        segments.pop_back();
        add_path_segments(segments, path);
        resolved.path = joined_path(segments);
    }
    // Only a reference with no path and no query keeps the base's query.
    if (question != std::string_view::npos) {
        resolved.query = percent_encode(reference.substr(question + 1), query_escaped);
    } else if (!path.empty()) {
        resolved.query.clear();
    }
    return resolved;
}

bool web_view_blocks_port(unsigned port) {
    static constexpr unsigned blocked[] = {
        0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,   43,
        53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,  115,  117,
        119,  123,  135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,  514,  515,  526,
        530,  531,  532,  540,  548,  554,  556,  563,  587,  601,  636,  989,  990,  993,  995,  1719,
        1720, 1723, 2049, 3659, 4045, 4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679,
        6697, 10080,
    };
    static_assert(std::is_sorted(std::begin(blocked), std::end(blocked)), "searched by halves");
    return std::binary_search(std::begin(blocked), std::end(blocked), port);
}

std::optional<url_reading> client_url_reading(std::string_view address) {
    // libcurl stops at a NUL byte; the text it would read is not this address.
    if (address.find('\0') != std::string_view::npos) return std::nullopt;
    const curl_url_handle parsed;
    if (!parsed.url || curl_url_set(parsed.url, CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) return std::nullopt;
    const auto scheme = curl_part(parsed.url, CURLUPART_SCHEME);
    const auto host = curl_part(parsed.url, CURLUPART_HOST);
    const auto port = curl_part(parsed.url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto path = curl_part(parsed.url, CURLUPART_PATH);
    if (!scheme || !host || !port || !path || port->empty() || port->size() > 5 || !all_of(*port, is_digit)) return std::nullopt;
    url_reading reading;
    reading.scheme = lower_case(*scheme);
    // Absent and empty alike; a part that cannot be decoded is one the client cannot send.
    char* value = nullptr;
    for (auto [part, target] : {std::pair{CURLUPART_USER, &reading.user}, std::pair{CURLUPART_PASSWORD, &reading.password}}) {
        const CURLUcode code = curl_url_get(parsed.url, part, &value, CURLU_URLDECODE);
        if (code == CURLUE_OK) *target = value;
        curl_free(value);
        value = nullptr;
        if (code != CURLUE_OK && code != CURLUE_NO_USER && code != CURLUE_NO_PASSWORD) return std::nullopt;
    }
    if (host->starts_with('[')) {
        const auto normal = ipv6_host(std::string_view(*host).substr(1, host->size() - 2));
        if (!normal) return std::nullopt;
        reading.host = *normal;
    } else {
        reading.host = lower_case(*host);
    }
    reading.port = static_cast<unsigned>(std::stoul(*port));
    reading.path = percent_encode(*path, path_escaped);
    reading.query = percent_encode(curl_part(parsed.url, CURLUPART_QUERY).value_or(""), query_escaped);
    return reading;
}

std::optional<std::string> client_resolved_url(std::string_view reference, std::string_view base) {
    if (reference.find('\0') != std::string_view::npos || base.find('\0') != std::string_view::npos) return std::nullopt;
    const curl_url_handle parsed;
    // The call with which libcurl itself resolves the Location of a redirect.
    if (!parsed.url || curl_url_set(parsed.url, CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK ||
        curl_url_set(parsed.url, CURLUPART_URL, std::string(reference).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return curl_part(parsed.url, CURLUPART_URL);
}

bool read_alike(std::string_view address) {
    if (std::any_of(address.begin(), address.end(), is_control_or_space)) return false;
    const auto web = web_url_reading(address);
    const auto client = client_url_reading(address);
    return web && client && *web == *client;
}

}  // namespace quellmark
