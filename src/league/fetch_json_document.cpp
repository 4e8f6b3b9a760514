#include "league/fetch_json_document.hpp"

#include "lib/reason_phrases.hpp"
#include "lib/sorted_json_text.hpp"

namespace quellmark {
namespace {

constexpr std::string_view unknown_status = "<unknown status code>";

bool is_success(long status) { return status >= 200 && status <= 299; }

// "404 Not Found", or "599 <unknown status code>" for a code without a standard phrase.
std::string status_with_reason(long status) {
    return std::to_string(status) + " " + std::string(standard_reason_phrase(status).value_or(unknown_status));
}

}  // namespace

asio::awaitable<result<std::string, document_failure>> fetch_json_document(
    http_client& client, std::string url, http_headers headers) {
    // A named request: GCC 12 destroys a temporary made inside a co_await expression twice.
    http_request request{"GET", std::move(url), std::move(headers), std::nullopt};
    auto answer = co_await client.send(std::move(request));
    if (!answer) {
        const http_failure& failure = answer.error();
        if (!failure.head_received)
            co_return unexpected(document_failure{document_failure::kind::no_answer, error_chain_message(failure.error)});
        // The head arrived and only its body failed: the status still decides.
        if (!is_success(failure.status))
            co_return unexpected(document_failure{document_failure::kind::bad_status, status_with_reason(failure.status)});
        co_return unexpected(document_failure{document_failure::kind::invalid_json, failure.error.description});
    }
    if (!is_success(answer->status))
        co_return unexpected(document_failure{document_failure::kind::bad_status, status_with_reason(answer->status)});
    auto document = sorted_json_text(answer->body);
    if (!document) co_return unexpected(document_failure{document_failure::kind::invalid_json, std::string(body_decoding_error)});
    co_return std::move(*document);
}

}  // namespace quellmark
