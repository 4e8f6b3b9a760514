/*
 * Maps a command name to its coroutine through a fixed table and starts the matching body as a
 * task on the runtime, which owns the call from then on. Each task builds the call context from
 * the call, the platform services and the runtime's two blocking lanes, then awaits the body. Any
 * thrown std::exception becomes a failed result, and the task answers through the call's
 * responder. The blocking variant runs the same path behind a shared promise.
 */
#include "app/dispatcher.hpp"

#include <array>
#include <exception>
#include <future>
#include <memory>

#include "app/desktop_commands.hpp"
#include "app/shell_bridge.hpp"
#include "capture/capture_commands.hpp"
#include "coach/coach_commands.hpp"
#include "league/league_commands.hpp"

namespace quellmark {
namespace {

using command_body = asio::awaitable<command_result> (*)(call_context);

struct command_entry {
    std::string_view name;
    command_body body;
};

constexpr std::array<command_entry, 7> command_table{{
    {command_name::get_desktop_status, &get_desktop_status},
    {command_name::get_demo_token, &get_demo_token},
    {command_name::get_league_state, &get_league_state},
    {command_name::open_league_api, &open_league_api},
    {command_name::send_coach_request, &send_coach_request},
    {command_name::capture_monitor_preview, &capture_monitor_preview},
    {command_name::capture_minimap, &capture_minimap},
}};

// The task owns the call; whatever happens, its promise is settled exactly once.
asio::awaitable<void> run_command(command_body body, command_call call, const services& platform, runtime& workers) {
    command_result outcome;
    kept_until_answered kept;
    try {
        // `kept` is passed by reference so a body can fill it; it is then moved into respond, so
        // whatever the body kept lasts until the reply is handed over.
        outcome = co_await body(call_context{call.args, call.window, platform, workers.blocking(), workers.heavy_blocking(), kept});
    } catch (const std::exception& error) {
        outcome = fail(error.what());
    }
    call.respond(std::move(outcome), std::move(kept));
}

}  // namespace

bool invoke_handler(command_host& host, command_call& call) {
    for (const auto& entry : command_table) {
        // A linear scan over the seven entries with an exact name comparison; the first match
        // wins.
        if (entry.name != call.name) continue;
        host.workers.spawn(run_command(entry.body, std::move(call), host.platform, host.workers));
        return true;
    }
    return false;
}

std::optional<command_result> invoke_and_wait(command_host& host, std::string name, json args,
                                              std::optional<std::chrono::milliseconds> limit) {
    // Shared with the responder: a reply that comes after the limit still has its promise.
    auto settled = std::make_shared<std::promise<command_result>>();
    auto future = settled->get_future();
    command_call call{std::move(name), std::move(args), "main", [settled](command_result r, kept_until_answered) { settled->set_value(std::move(r)); }};
    // With no match the call was never moved from, so its name is still intact for the not-found
    // text.
    if (!invoke_handler(host, call)) return fail(command_not_found(call.name));
    // Example: with a 50 ms limit and a body that answers after 80 ms, nothing is returned; the
    // late set_value still lands in the promise, which the responder keeps alive.
    if (limit && future.wait_for(*limit) != std::future_status::ready) return std::nullopt;
    return future.get();
}

}  // namespace quellmark
