// The league state: the running game's Live Client Data document, or else the League
// Client's champion select, or one text saying what each of the two met.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "lib/result.hpp"

namespace quellmark {

class blocking_threads;  // lib/blocking_threads.hpp

// The game's Live Client Data addresses, tried in this order. The first is also the address
// that open_league_api opens in the browser.
inline constexpr std::array<std::string_view, 2> live_client_data_urls{
    "https://127.0.0.1:2999/liveclientdata/allgamedata",
    "https://localhost:2999/liveclientdata/allgamedata",
};
inline constexpr std::uint64_t live_client_timeout_ms = 850;

inline constexpr std::string_view live_client_invalid_json = "League Live Client Data returned invalid JSON: {}";
inline constexpr std::string_view league_state_unavailable =
    "League Live Client Data unavailable and League Client champ-select unavailable. "
    "Live details: {}. Champ-select details: {}";

// The first road that answers decides: a Live Client Data address with a JSON document (a
// 2xx whose body is not JSON ends the call at once), else the champ-select snapshot; given as
// the reply's JSON text, every object's keys in ascending byte order. Runs its requests one
// after the other on the calling coroutine's executor; the lockfile is read on `blocking`.
asio::awaitable<result<std::string>> read_league_state(blocking_threads& blocking);

}  // namespace quellmark
