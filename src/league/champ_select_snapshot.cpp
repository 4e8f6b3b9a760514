/*
 * Reads the lockfile on the blocking threads and builds an HTTP client that accepts self-signed
 * certificates. It then asks the client's local interface for the champion-select session and,
 * only after that succeeds, for the champion summary, both with Basic authorization from the
 * lockfile's password. A failed session request ends the call with one of three texts chosen by
 * the failure's kind, while a failed summary becomes an empty list. snapshot_text then joins the
 * two already-sorted documents and the lockfile source into one JSON text.
 */
#include "league/champ_select_snapshot.hpp"

#include <span>

#include "league/fetch_json_document.hpp"
#include "league/lockfile.hpp"
#include "lib/base64.hpp"
#include "lib/blocking_threads.hpp"
#include "lib/http_client.hpp"
#include "lib/json.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

// The fixed user name that precedes the lockfile's password in the Basic credentials.
constexpr std::string_view league_client_user = "riot";

// The lockfile's protocol, then "://127.0.0.1:" and its port.
std::string base_address(const league_lockfile& lockfile) {
    return lockfile.protocol + "://127.0.0.1:" + std::to_string(lockfile.port);
}

// Each failure kind fills its own template with the detail, e.g. bad_status with "404 Not Found"
// gives "League Client champ-select API returned HTTP 404 Not Found".
std::string champ_select_failure_text(const document_failure& failure) {
    switch (failure.what) {
        case document_failure::kind::no_answer: return fill_placeholders(champ_select_unavailable, {failure.detail});
        case document_failure::kind::bad_status: return fill_placeholders(champ_select_bad_status, {failure.detail});
        // invalid_json falls through to the return below, which also answers any value the switch
        // does not name.
        case document_failure::kind::invalid_json: break;
    }
    return fill_placeholders(champ_select_invalid_json, {failure.detail});
}

}  // namespace

// The path and source go through the JSON writer so they are escaped, and the two documents are
// spliced in verbatim. Keys sort as champSelectSession, championSummary, leagueClient ('S' is
// below 'i'), then lockfilePath, source.
result<std::string> snapshot_text(const champ_select_snapshot& snapshot) {
    const auto path = write_json(json(snapshot.league_client.lockfile_path));
    if (!path) return fail(path.error());
    const auto source = write_json(json(snapshot.league_client.source));
    if (!source) return fail(source.error());
    // Written by hand in the order the keys sort in, around documents already written.
    return R"({"champSelectSession":)" + snapshot.champ_select_session + R"(,"championSummary":)" + snapshot.champion_summary +
           R"(,"leagueClient":{"lockfilePath":)" + *path + R"(,"source":)" + *source + "}}";
}

// With a three-character password the credentials are 8 bytes, which encode to 12 characters
// ending in one '='.
std::string basic_authorization(std::string_view password) {
    const std::string credentials = std::string(league_client_user) + ":" + std::string(password);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(credentials.data());
    return "Basic " + base64_encode(std::span(bytes, credentials.size()));
}

asio::awaitable<result<champ_select_snapshot>> fetch_champ_select_snapshot(blocking_threads& blocking) {
    // File reads block, so they run on the blocking threads. The lockfile's failure text is passed
    // on unchanged.
    auto lockfile = co_await blocking.run(&read_league_lockfile);
    if (!lockfile) co_return fail(std::move(lockfile).error());
    auto client = build_http_client(league_client_timeout_ms, /*accept_self_signed=*/true);
    if (!client) co_return fail(std::move(client).error());

    const http_headers headers{
        {"Accept", std::string(json_media_type)},
        {"Authorization", basic_authorization(lockfile->password)},
    };
    // Named addresses: GCC 12 destroys temporaries made inside a co_await expression twice.
    const std::string base = base_address(*lockfile);
    std::string session_address = base + std::string(champ_select_session_path);
    std::string summary_address = base + std::string(champion_summary_path);
    auto session = co_await fetch_json_document(*client, std::move(session_address), headers);
    // A failed session ends the call before the summary is asked for.
    if (!session) co_return fail(champ_select_failure_text(session.error()));
    // The summary only decorates the snapshot: any failure of it leaves an empty list.
    auto summary = co_await fetch_json_document(*client, std::move(summary_address), headers);
    // The source field keeps its default value, and the path is the candidate exactly as it was
    // built.
    co_return champ_select_snapshot{
        std::move(*session),
        summary ? std::move(*summary) : std::string("[]"),
        league_client_source{lockfile->path.string()},
    };
}

}  // namespace quellmark
