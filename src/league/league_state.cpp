/*
 * Tries each Live Client Data address in order with a short time-out and answers with the first
 * JSON document it gets. For each address, a bad status or no answer is recorded and the next
 * address is tried, but invalid JSON from a 2xx ends the call at once. When every address has
 * failed, it falls back to the champ-select snapshot; if that fails too, both sides' details go
 * into one text. get_league_state only passes the result or the error on.
 */
#include "league/league_state.hpp"

#include <string>
#include <vector>

#include "league/champ_select_snapshot.hpp"
#include "league/fetch_json_document.hpp"
#include "league/league_commands.hpp"
#include "lib/blocking_threads.hpp"
#include "lib/http_client.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

// The separator goes only between entries: {"a","b"} with "; " gives "a; b", and an empty list
// gives "".
std::string join(const std::vector<std::string>& entries, std::string_view separator) {
    std::string joined;
    for (const auto& entry : entries) {
        if (!joined.empty()) joined += separator;
        joined += entry;
    }
    return joined;
}

}  // namespace

asio::awaitable<result<std::string>> read_league_state(blocking_threads& blocking) {
    // Lives until the call ends, also while the League Client is asked.
    auto live_client = build_http_client(live_client_timeout_ms, /*accept_self_signed=*/true);
    if (!live_client) co_return fail(std::move(live_client).error());

    const http_headers headers{{"Accept", std::string(json_media_type)}};
    std::vector<std::string> live_errors;
    // Each url is a view into the constant array and is copied into an owned string before the
    // request.
    for (const auto url : live_client_data_urls) {
        std::string address(url);  // named: GCC 12 destroys temporaries inside co_await twice
        auto document = co_await fetch_json_document(*live_client, std::move(address), headers);
        if (document) co_return std::move(*document);
        const document_failure& failure = document.error();
        switch (failure.what) {
            case document_failure::kind::invalid_json:
                // A 2xx that is not JSON means a game did answer, so the champ-select road is not
                // tried.
                co_return fail(fill_placeholders(live_client_invalid_json, {failure.detail}));
            case document_failure::kind::bad_status:
                live_errors.push_back(std::string(url) + ": HTTP " + failure.detail);
                break;
            case document_failure::kind::no_answer:
                live_errors.push_back(std::string(url) + ": " + failure.detail);
                break;
        }
    }

    // Reached only when every address failed without invalid JSON, so live_errors holds one entry
    // per address.
    auto snapshot = co_await fetch_champ_select_snapshot(blocking);
    if (!snapshot) co_return fail(fill_placeholders(league_state_unavailable, {join(live_errors, "; "), snapshot.error()}));
    // A writer failure from snapshot_text is returned as it is.
    co_return snapshot_text(*snapshot);
}

asio::awaitable<command_result> get_league_state(call_context call) {
    auto state = co_await read_league_state(call.blocking);
    if (!state) co_return fail(std::move(state).error());
    co_return std::move(*state);
}

}  // namespace quellmark
