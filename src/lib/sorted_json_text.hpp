// The one reader of JSON received from outside (the League interfaces' documents, the Coach
// Engine's replies): it re-writes such a document as compact text whose objects list their keys
// in ascending byte order, without building a value of it. The commands pass such documents on to
// the page, and the reader and writer of a whole value cost far more than the exchange that
// brought the document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellmark {

// Compact text of a strict JSON document (one value, white space around it allowed, valid
// UTF-8): white space between tokens dropped; the members of every object in ascending byte
// order of their keys (as decoded, so "\u0061" sorts as "a"), a key given twice keeping its
// last value; strings and numbers written as they came. Nothing when the text is not such a
// document: a byte-order mark before the value, anything but white space after it (a NUL byte
// too), a number beyond the range of a double, or arrays and objects nested deeper than
// `max_json_nesting`.
std::optional<std::string> sorted_json_text(std::string_view text);

}  // namespace quellmark
