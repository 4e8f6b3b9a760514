// One GET for a JSON document on a League interface, and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "lib/http_client.hpp"
#include "lib/result.hpp"

namespace quellmark {

struct document_failure {
    enum class kind {
        no_answer,     // nothing usable came back: connection, TLS, time-out, unusable address
        bad_status,    // a status outside 200 to 299; its body is not looked at
        invalid_json,  // a status within 200 to 299 whose body could not be read or parsed
    };
    kind what;
    // no_answer: the error with its causes on one line; bad_status: the code and its reason
    // phrase ("404 Not Found"); invalid_json: the HTTP layer's description, without causes.
    std::string detail;
};

// Sends a GET with these headers and reads the whole answer as a JSON document, given as
// compact text with every object's keys in ascending byte order (sorted_json_text). Completes
// on the calling coroutine's executor; never throws.
asio::awaitable<result<std::string, document_failure>> fetch_json_document(
    http_client& client, std::string url, http_headers headers);

}  // namespace quellmark
