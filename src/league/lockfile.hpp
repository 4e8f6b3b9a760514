// The League Client's lockfile: where it may be on this machine and what it says about the
// client's local interface (port, password, protocol).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace quellmark {

// LeagueLockfile. The password lives only for one command call and is shown nowhere.
struct league_lockfile {
    std::uint16_t port = 0;
    std::string password;
    std::string protocol;         // the scheme of the client's base address
    std::filesystem::path path;   // the candidate read, exactly as built
};

inline constexpr std::string_view lockfile_not_found =
    "League Client lockfile not found; open the League client and retry. Checked: {}";
inline constexpr std::string_view lockfile_field_count = "League lockfile did not have the expected five fields";
inline constexpr std::string_view lockfile_port_invalid = "League lockfile port was invalid: {}";
inline constexpr std::string_view port_empty = "cannot parse integer from empty string";
inline constexpr std::string_view port_invalid_digit = "invalid digit found in string";
inline constexpr std::string_view port_too_large = "number too large to fit in target type";

// The paths to try, in order: QUELLMARK_LEAGUE_LOCKFILE, LEAGUE_CLIENT_LOCKFILE,
// RIOT_CLIENT_INSTALL_PATH/lockfile, LOCALAPPDATA/Riot Games/League of Legends/lockfile (each
// only when the variable is set to valid UTF-8, used unchanged even when empty), then the two
// fixed install paths of the client's home platform. Reads the environment afresh.
std::vector<std::filesystem::path> lockfile_candidates();

// The record of a lockfile's text read from `path`, or the field-count or port text.
result<league_lockfile> parse_league_lockfile(std::string_view text, const std::filesystem::path& path);

// The first candidate that reads as UTF-8 text decides: its record or its refusal. When none
// can be read, the not-found text lists each candidate with the reason it could not be read.
// Blocks the calling thread on file reads; keeps nothing.
result<league_lockfile> read_league_lockfile();

}  // namespace quellmark
