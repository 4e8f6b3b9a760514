#include "league/league_state.hpp"

#include <gtest/gtest.h>

#include "dispatch.hpp"
#include "league_stand_ins.hpp"

namespace quellmark {
namespace {

using testing::always;
using testing::dispatch;
using testing::every_proxy_variable;
using testing::league_client_script;
using testing::league_client_stand_in;
using testing::league_fixture;
using testing::live_client_stand_in;
using testing::lockfile_environment;
using testing::loopback_server;
using testing::other_program_on_live_port;
using testing::scoped_environment;
using testing::scripted_response;
using testing::temporary_folder;

const std::string numeric_address = "https://127.0.0.1:2999/liveclientdata/allgamedata";
const std::string host_name_address = "https://localhost:2999/liveclientdata/allgamedata";
const std::string both_unavailable = "League Live Client Data unavailable and League Client champ-select unavailable. Live details: ";
const std::string invalid_live_json = "League Live Client Data returned invalid JSON: error decoding response body";
const std::string password = "hG7-x_Qp2ZkR9vW1mN4tYw";
const std::string authorization = "Basic cmlvdDpoRzcteF9RcDJaa1I5dlcxbU40dFl3";  // riot:hG7-x_Qp2ZkR9vW1mN4tYw
const std::string ranked_game = "allgamedata_ranked_classic_11.21_midgame_tabs.json";
const std::string spectated_game = "allgamedata_spectator_ranked_classic_11.21_tabs.json";
const std::string champ_select = "champselect_custom_solo_banpick_2024.json";
const std::string summary = R"([{"id":-1,"name":"None","alias":"None","squarePortraitPath":"/lol-game-data/assets/v1/champion-icons/-1.png","roles":[]},{"id":266,"name":"Aatrox","alias":"Aatrox","squarePortraitPath":"/lol-game-data/assets/v1/champion-icons/266.png","roles":["fighter","tank"]}])";

scripted_response document(std::string body) { return {.body = std::move(body)}; }
scripted_response status(int code, std::string reason) { return {.status = code, .reason = std::move(reason), .body = R"({"errorCode":"x"})"}; }

// Whether every object in the text lists its keys in ascending byte order, read in the order written.
bool keys_ascend(const ordered_json& value) {
    if (value.is_array()) return std::all_of(value.begin(), value.end(), keys_ascend);
    if (!value.is_object()) return true;
    std::string previous;
    bool first = true;
    for (const auto& [key, member] : value.items()) {
        if (!first && !(previous < key)) return false;
        if (!keys_ascend(member)) return false;
        previous = key;
        first = false;
    }
    return true;
}

// The reply is the document: the same value, every object's keys in ascending byte order.
void expect_document(const std::string& reply, const std::string& document) {
    EXPECT_EQ(json::parse(reply), json::parse(document));
    EXPECT_TRUE(keys_ascend(ordered_json::parse(reply))) << reply;
}

class LeagueState : public ::testing::Test {
  protected:
    // Points the lockfile search at this test's file only (missing until written).
    LeagueState() : environment_({.quellmark_league_lockfile = lockfile_path().string()}) {}

    std::filesystem::path lockfile_path() const { return folder_.path() / "lockfile"; }
    void write_lockfile(const std::string& text) const { folder_.write("lockfile", text); }

    command_result call() { return dispatch(host_, "get_league_state"); }

    temporary_folder folder_;
    lockfile_environment environment_;
    runtime workers_{2};
    command_host host_{workers_, {}};
};

TEST_F(LeagueState, TheFirstAddressAnswersAndNothingElseIsAsked) {
    live_client_stand_in live(document(league_fixture(ranked_game)), document(league_fixture(spectated_game)));
    league_client_stand_in client({.password = password, .session = document(league_fixture(champ_select))});
    write_lockfile(client.lockfile_text());

    const auto reply = call();
    ASSERT_TRUE(reply) << reply.error();
    expect_document(*reply, league_fixture(ranked_game));
    ASSERT_EQ(live.numeric_requests().size(), 1u);
    const auto request = live.numeric_requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/liveclientdata/allgamedata");
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_FALSE(request.header("authorization"));
    EXPECT_TRUE(live.host_name_requests().empty());
    EXPECT_EQ(client.connections(), 0);
}

TEST_F(LeagueState, TheHostNameIsAskedWhenTheNumericAddressDoesNotAnswer) {
    struct first_address_case {
        const char* name;
        std::optional<scripted_response> numeric;
    };
    const first_address_case cases[] = {
        {"refused", std::nullopt},
        {"not found", status(404, "Not Found")},
        {"slower than the time limit", scripted_response{.body = league_fixture(ranked_game), .delay = std::chrono::milliseconds(1500)}},
        {"not found, body stalled", scripted_response{.status = 404, .reason = "Not Found", .body = std::string(4000, ' '), .stall_after_head = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        live_client_stand_in live(c.numeric, document(league_fixture(spectated_game)));
        const auto reply = call();
        ASSERT_TRUE(reply) << reply.error();
        expect_document(*reply, league_fixture(spectated_game));
        EXPECT_EQ(live.host_name_requests().size(), 1u);
    }
}

// The game's port is one per machine: a running window's page asks it every two seconds, and
// after a numeric address that does not answer it asks the host name as this program does.
struct another_program_first {
    other_program_on_live_port other{"localhost:2999"};  // forked before the runtime's threads start
};
class LeagueStateBesideAnotherProgram : protected another_program_first, public LeagueState {};

TEST_F(LeagueStateBesideAnotherProgram, TheHostNameIsAskedOnceWhateverElseAsksThePort) {
    const scripted_response stalled{.status = 404, .reason = "Not Found", .body = std::string(4000, ' '), .stall_after_head = true};
    live_client_stand_in live(stalled, document(league_fixture(spectated_game)));
    other.ask();
    const auto reply = call();
    ASSERT_TRUE(reply) << reply.error();
    expect_document(*reply, league_fixture(spectated_game));
    EXPECT_EQ(live.numeric_requests().size(), 1u);
    EXPECT_EQ(live.host_name_requests().size(), 1u);
}

TEST_F(LeagueState, AnyJsonValueFromTheGameIsTheReply) {
    struct value_case {
        std::string body;
        std::string reply;
    };
    const value_case cases[] = {
        {"null", "null"},
        {" [3, 1, 2]\n", "[3,1,2]"},
        {R"("text")", R"("text")"},
        {"42", "42"},
        {R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404,"message":"No game"})",
         R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404,"message":"No game"})"},
        {R"({"b":{"z":1,"a":[{"y":0,"x":0}]},"a":1,"b":2})", R"({"a":1,"b":2})"},
        {R"({"é":1,"Z":2,"a":3})", R"({"Z":2,"a":3,"é":1})"},
        {"{\"gameTime\": 1753.04310\t,\"level\":1E1}", R"({"gameTime":1753.04310,"level":1E1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        live_client_stand_in live(document(c.body), document("{}"));
        const auto reply = call();
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_EQ(*reply, c.reply);
    }
}

TEST_F(LeagueState, ABodyThatIsNotJsonEndsTheCallAtOnce) {
    league_client_stand_in client({.password = password, .session = document(league_fixture(champ_select))});
    write_lockfile(client.lockfile_text());
    struct body_case {
        const char* name;
        scripted_response numeric;
    };
    const body_case cases[] = {
        {"empty", document("")},
        {"malformed", document(R"({"activePlayer":)")},
        {"not UTF-8", document("{\"a\":\"\xFF\"}")},
        {"two values", document("{} {}")},
        {"a NUL byte and more after the value", document(std::string("{\"gameTime\":1}\0junk", 19))},
        {"a NUL byte after the value", document(std::string("{\"gameTime\":1}\0", 15))},
        {"a byte-order mark first", document("\xEF\xBB\xBF{\"gameTime\":1}")},
        {"a number past the range of a double", document("{\"gameTime\":1e400}")},
        {"cut off by the time limit", scripted_response{.body = league_fixture(ranked_game), .stall_after_head = true}},
        {"nested too deeply to write back", document(std::string(100000, '[') + std::string(100000, ']'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        live_client_stand_in live(c.numeric, document(league_fixture(spectated_game)));
        const auto reply = call();
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), invalid_live_json);
        EXPECT_TRUE(live.host_name_requests().empty());
    }
    EXPECT_EQ(client.connections(), 0);
}

TEST_F(LeagueState, AnswersWithTheChampSelectWhenNoGameRuns) {
    league_client_stand_in client({.password = password, .session = document(league_fixture(champ_select)), .summary = document(summary)});
    write_lockfile(client.lockfile_text() + "\r\n");

    const auto reply = call();
    ASSERT_TRUE(reply) << reply.error();
    expect_document(*reply, json{{"champSelectSession", json::parse(league_fixture(champ_select))},
                                 {"championSummary", json::parse(summary)},
                                 {"leagueClient", {{"lockfilePath", lockfile_path().string()}, {"source", "lockfile"}}}}
                                .dump());
    EXPECT_TRUE(reply->starts_with(R"({"champSelectSession":{)")) << *reply;
    EXPECT_TRUE(reply->ends_with(R"(,"leagueClient":{"lockfilePath":")" + lockfile_path().string() + R"(","source":"lockfile"}})")) << *reply;
    EXPECT_EQ(reply->find(password), std::string::npos);

    const auto requests = client.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/lol-champ-select/v1/session");
    EXPECT_EQ(requests[1].target, "/lol-game-data/assets/v1/champion-summary.json");
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("host"), "127.0.0.1:" + std::to_string(client.port()));
        EXPECT_EQ(request.header("accept"), "application/json");
        EXPECT_EQ(request.header("authorization"), authorization);
    }
}

TEST_F(LeagueState, AnySummaryFailureLeavesAnEmptyList) {
    struct summary_case {
        const char* name;
        scripted_response summary;
        std::string expected;
    };
    const summary_case cases[] = {
        {"not found", status(404, "Not Found"), "[]"},
        {"server error", status(500, "Internal Server Error"), "[]"},
        {"malformed", document("[{"), "[]"},
        {"empty", document(""), "[]"},
        {"a byte-order mark first", document("\xEF\xBB\xBF[]"), "[]"},
        {"bytes after a NUL", document(std::string("[{\"id\":1}]\0]", 12)), "[]"},
        {"a number past the range of a double", document("[1e999]"), "[]"},
        {"no answer within the time limit", scripted_response{.never_answer = true}, "[]"},
        {"an object is passed on", document(R"({"b":[],"a":null})"), R"({"a":null,"b":[]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        league_client_stand_in client({.password = password, .session = document(R"({"phase":"BAN_PICK"})"), .summary = c.summary});
        write_lockfile(client.lockfile_text());
        const auto reply = call();
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_EQ(json::parse(*reply)["championSummary"].dump(), c.expected);
        EXPECT_EQ(json::parse(*reply)["champSelectSession"].dump(), R"({"phase":"BAN_PICK"})");
    }
}

TEST_F(LeagueState, ReportsBothRoadsInOneTextWhenNeitherAnswers) {
    live_client_stand_in live(status(404, "Not Found"), status(503, "Service Unavailable"));
    struct session_case {
        const char* name;
        std::string lockfile_password;  // what the lockfile says; the client expects `password`
        scripted_response session;
        std::string detail;
    };
    const session_case cases[] = {
        {"session not found", password, status(404, "Not Found"), "League Client champ-select API returned HTTP 404 Not Found"},
        {"wrong password", "guess", document("{}"), "League Client champ-select API returned HTTP 401 Unauthorized"},
        {"code without a phrase", password, status(599, "Whatever"), "League Client champ-select API returned HTTP 599 <unknown status code>"},
        {"malformed session", password, document("{"), "League Client champ-select API returned invalid JSON: error decoding response body"},
        {"session with a byte-order mark", password, document("\xEF\xBB\xBF{}"),
         "League Client champ-select API returned invalid JSON: error decoding response body"},
        {"session with bytes after a NUL", password, document(std::string("{}\0{}", 5)),
         "League Client champ-select API returned invalid JSON: error decoding response body"},
        {"session cut off", password, scripted_response{.body = league_fixture(champ_select), .stall_after_head = true},
         "League Client champ-select API returned invalid JSON: error decoding response body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        league_client_stand_in client({.password = password, .session = c.session, .summary = document(summary)});
        write_lockfile("LeagueClient:4242:" + std::to_string(client.port()) + ":" + c.lockfile_password + ":https");
        const auto reply = call();
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), both_unavailable + numeric_address + ": HTTP 404 Not Found; " + host_name_address +
                                     ": HTTP 503 Service Unavailable. Champ-select details: " + c.detail);
        EXPECT_EQ(client.requests().size(), 1u) << "the summary is asked only after a session";
        EXPECT_EQ(reply.error().find(password), std::string::npos);
    }
}

TEST_F(LeagueState, WithoutGameOrLockfileListsWhatWasTried) {
    const auto reply = call();
    ASSERT_FALSE(reply);
    const std::string& text = reply.error();
    const std::string live_prefix = both_unavailable + numeric_address + ": error sending request for url (" + numeric_address + "); caused by: ";
    const std::string second_entry = "; " + host_name_address + ": error sending request for url (" + host_name_address + "); caused by: ";
    const std::string champ_select_detail =
        ". Champ-select details: League Client lockfile not found; open the League client and retry. Checked: " + lockfile_path().string() +
        ": No such file or directory; C:\\Riot Games\\League of Legends\\lockfile: No such file or directory; "
        "D:\\Riot Games\\League of Legends\\lockfile: No such file or directory";
    EXPECT_TRUE(text.starts_with(live_prefix)) << text;
    EXPECT_NE(text.find(second_entry), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(champ_select_detail)) << text;
    EXPECT_EQ(text.find("; https://", text.find(second_entry) + 1), std::string::npos) << "exactly two live entries: " << text;
}

TEST_F(LeagueState, UsesTheLockfileProtocolAsTheScheme) {
    league_client_stand_in plain({.password = password, .session = document(league_fixture("champselect_custom_solo_banpick_legacy_2025.json")),
                                  .summary = document(summary), .tls = false});
    write_lockfile(plain.lockfile_text("http"));
    const auto reply = call();
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(json::parse(*reply)["champSelectSession"], json::parse(league_fixture("champselect_custom_solo_banpick_legacy_2025.json")));
    EXPECT_EQ(plain.requests().size(), 2u);
}

TEST_F(LeagueState, AProtocolThatIsNoUsableSchemeSendsNothing) {
    league_client_stand_in client({.password = password, .session = document("{}")});
    // None of these may reach the client, or any other host: the address must keep its loopback host.
    for (const std::string protocol : {"", "ftp", "file", "gopher", "evil.example#", "127.0.0.1/x?", "http/"}) {
        SCOPED_TRACE(protocol);
        write_lockfile(client.lockfile_text(protocol));
        const auto reply = call();
        ASSERT_FALSE(reply);
        const auto detail = reply.error().substr(reply.error().find(". Champ-select details: ") + 24);
        EXPECT_TRUE(detail.starts_with("League Client champ-select API unavailable: ")) << detail;
        EXPECT_EQ(detail.find(password), std::string::npos);
    }
    EXPECT_EQ(client.connections(), 0);
}

TEST_F(LeagueState, AnEmptyPasswordIsSentAsTheUserNameAlone) {
    league_client_stand_in client({.password = "", .session = document("{}")});
    write_lockfile(client.lockfile_text());
    const auto reply = call();
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(client.requests().at(0).header("authorization"), "Basic cmlvdDo=");
}

// Both services run on this machine: a proxy named in the environment would receive the game's
// requests and the League Client's password, and could answer in their stead.
TEST_F(LeagueState, NeverAsksThroughAProxyNamedInTheEnvironment) {
    loopback_server proxy(always(status(502, "Bad Gateway")));
    const scoped_environment proxied(every_proxy_variable(proxy.base_url()));
    struct road_case {
        const char* name;
        bool game_runs;
        bool client_tls;
    };
    const road_case cases[] = {
        {"the game answers", true, true},
        {"the League Client answers over https", false, true},
        {"the League Client answers over http", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<live_client_stand_in> live;
        if (c.game_runs) live.emplace(document(league_fixture(ranked_game)), document(league_fixture(spectated_game)));
        league_client_stand_in client({.password = password, .session = document(league_fixture(champ_select)), .summary = document(summary), .tls = c.client_tls});
        write_lockfile(client.lockfile_text());
        const auto reply = call();
        ASSERT_TRUE(reply) << reply.error();
        if (c.game_runs) {
            expect_document(*reply, league_fixture(ranked_game));
        } else {
            EXPECT_EQ(json::parse(*reply)["championSummary"], json::parse(summary));
            EXPECT_EQ(client.requests().size(), 2u);
        }
    }
    EXPECT_EQ(proxy.connections(), 0);
}

// A redirect from either service is an answer like any other outside 200 to 299: whatever
// listens on the game's port must not send the call to another server, trusted unseen.
TEST_F(LeagueState, FollowsNoRedirectFromEitherService) {
    loopback_server elsewhere(always(document(league_fixture(ranked_game))), {.tls = true});
    const auto moved = [&](const std::string& path) {
        return scripted_response{.status = 302, .reason = "Found", .headers = {{"Location", elsewhere.base_url() + path}}};
    };
    {
        SCOPED_TRACE("the game and the champ-select session");
        live_client_stand_in live(moved("/liveclientdata/allgamedata"), moved("/liveclientdata/allgamedata"));
        league_client_stand_in client({.password = password, .session = moved("/lol-champ-select/v1/session"), .summary = document(summary)});
        write_lockfile(client.lockfile_text());
        const auto reply = call();
        ASSERT_FALSE(reply) << reply->substr(0, 80);
        EXPECT_EQ(reply.error(), both_unavailable + numeric_address + ": HTTP 302 Found; " + host_name_address +
                                     ": HTTP 302 Found. Champ-select details: League Client champ-select API returned HTTP 302 Found");
        EXPECT_EQ(client.requests().size(), 1u);
    }
    {
        SCOPED_TRACE("the champion summary");
        league_client_stand_in client({.password = password, .session = document(R"({"phase":"BAN_PICK"})"),
                                       .summary = moved("/lol-game-data/assets/v1/champion-summary.json")});
        write_lockfile(client.lockfile_text());
        const auto reply = call();
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_EQ(json::parse(*reply)["championSummary"], json::array());
    }
    EXPECT_EQ(elsewhere.connections(), 0);
}

}  // namespace
}  // namespace quellmark
