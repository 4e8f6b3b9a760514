// The send_coach_request command: posts the page's payload to the Coach Engine and answers with
// the engine's JSON reply or one error text. It never retries; the page has its own fallback.
#include "coach/coach_commands.hpp"
#include "coach/coach_exchange.hpp"
#include "coach/coach_request.hpp"
#include "lib/error_chain.hpp"
#include "lib/http_client.hpp"

namespace quellmark {
namespace {

std::string request_failed(const error_with_causes& error) {
    return std::string(coach_request_failed).append(error_chain_message(error));
}

}  // namespace

asio::awaitable<command_result> send_coach_request(call_context call) {
    auto request = read_request_argument(command_name::send_coach_request, call.args);
    if (!request) co_return fail(std::move(request).error());
    auto address = coach_request_address(request->engine_url);
    if (!address) co_return fail(std::move(address).error());
    auto headers = coach_request_headers(request->demo_token);
    if (!headers) co_return fail(std::move(headers).error());

    // The engine's certificate is verified normally; only tests shorten the limit.
    auto client = build_http_client(call.platform.coach_timeout_ms_override.value_or(coach_timeout_ms), false);
    if (!client) co_return fail(std::move(client).error());
    auto body = write_json(request->payload);
    if (!body) co_return fail(request_failed({std::string(builder_error), {std::move(body).error()}}));

    // A named request, not a temporary inside the co_await: GCC 12 frees the strings of such a
    // temporary from the wrong place (a crash seen with AddressSanitizer).
    http_request post{"POST", std::move(*address), std::move(*headers), std::move(*body)};
    auto response = co_await client->send(std::move(post));
    if (!response) {
        const http_failure& failure = response.error();
        // A head arrived but the body could not be read to its end: the reply is unusable JSON.
        if (failure.head_received) co_return fail(std::string(coach_reply_invalid_json).append(failure.error.description));
        co_return fail(request_failed(failure.error));
    }
    co_return coach_reply(response->status, response->body);
}

}  // namespace quellmark
