#include "league/lockfile.hpp"

#include <cstdlib>

#include "lib/files.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

// The reason shown for a candidate that exists but does not hold UTF-8 text.
constexpr std::string_view not_utf8_text = "stream did not contain valid UTF-8";

// The client's own install locations on its home platform; on other systems these are plain
// relative names that are simply not there.
constexpr std::string_view fixed_candidates[] = {
    "C:\\Riot Games\\League of Legends\\lockfile",
    "D:\\Riot Games\\League of Legends\\lockfile",
};

// A variable's value, when it is set and valid UTF-8.
std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

// An unsigned 16-bit decimal: an optional '+' then one or more digits, leading zeros allowed.
// Read left to right; the first fault found names the reason.
result<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty()) return fail(std::string(port_empty));
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return fail(std::string(port_invalid_digit));
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return fail(std::string(port_invalid_digit));
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFF) return fail(std::string(port_too_large));
    }
    return static_cast<std::uint16_t>(value);
}

std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const auto colon = text.find(':', at);
        fields.push_back(text.substr(at, colon - at));
        if (colon == std::string_view::npos) return fields;
        at = colon + 1;
    }
}

}  // namespace

std::vector<std::filesystem::path> lockfile_candidates() {
    std::vector<std::filesystem::path> candidates;
    if (auto value = environment_text("QUELLMARK_LEAGUE_LOCKFILE")) candidates.emplace_back(*value);
    if (auto value = environment_text("LEAGUE_CLIENT_LOCKFILE")) candidates.emplace_back(*value);
    if (auto value = environment_text("RIOT_CLIENT_INSTALL_PATH"))
        candidates.push_back(std::filesystem::path(*value) / "lockfile");
    if (auto value = environment_text("LOCALAPPDATA"))
        candidates.push_back(std::filesystem::path(*value) / "Riot Games" / "League of Legends" / "lockfile");
    for (const auto fixed : fixed_candidates) candidates.emplace_back(fixed);
    return candidates;
}

result<league_lockfile> parse_league_lockfile(std::string_view text, const std::filesystem::path& path) {
    const auto fields = split_fields(trim_white_space(text));
    if (fields.size() < 5) return fail(std::string(lockfile_field_count));
    const auto port = parse_port(fields[2]);
    if (!port) return fail(fill_placeholders(lockfile_port_invalid, {port.error()}));
    return league_lockfile{*port, std::string(fields[3]), std::string(fields[4]), path};
}

result<league_lockfile> read_league_lockfile() {
    std::string checked;
    for (const auto& path : lockfile_candidates()) {
        auto bytes = read_whole_file_or_reason(path);
        if (bytes && is_valid_utf8(*bytes)) return parse_league_lockfile(*bytes, path);
        if (!checked.empty()) checked += "; ";
        checked += path.string();
        checked += ": ";
        checked += bytes ? std::string(not_utf8_text) : bytes.error().message();
    }
    return fail(fill_placeholders(lockfile_not_found, {checked}));
}

}  // namespace quellmark
