// The League Client road of the league state: the champion select and the champion summary,
// read from the client's local interface with the address and password of its lockfile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "lib/result.hpp"

namespace quellmark {

class blocking_threads;  // lib/blocking_threads.hpp

inline constexpr std::uint64_t league_client_timeout_ms = 2500;
inline constexpr std::string_view champ_select_session_path = "/lol-champ-select/v1/session";
inline constexpr std::string_view champion_summary_path = "/lol-game-data/assets/v1/champion-summary.json";

inline constexpr std::string_view champ_select_unavailable = "League Client champ-select API unavailable: {}";
inline constexpr std::string_view champ_select_bad_status = "League Client champ-select API returned HTTP {}";
inline constexpr std::string_view champ_select_invalid_json = "League Client champ-select API returned invalid JSON: {}";

// LeagueClientSource
struct league_client_source {
    std::string lockfile_path;
    std::string source = "lockfile";
};

// ChampSelectSnapshot. The two documents are held as compact JSON text whose objects list
// their keys in ascending byte order, as they are passed on.
struct champ_select_snapshot {
    std::string champ_select_session;
    std::string champion_summary;  // "[]" when the summary could not be had
    league_client_source league_client;
};

// The snapshot as the page receives it, keys in ascending byte order at every depth; fails
// with the JSON writer's text.
result<std::string> snapshot_text(const champ_select_snapshot& snapshot);

// "Basic " and the base64 of "riot:" followed by the password.
std::string basic_authorization(std::string_view password);

// Reads the lockfile, then asks the League Client for the session and, once that answered,
// for the champion summary. Fails with the lockfile's text, the client builder's text or one
// of the three champ-select texts; the password appears in none of them. The lockfile is read
// on `blocking`, the requests are made on the calling coroutine's executor.
asio::awaitable<result<champ_select_snapshot>> fetch_champ_select_snapshot(blocking_threads& blocking);

}  // namespace quellmark
