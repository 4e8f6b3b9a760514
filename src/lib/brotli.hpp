// Brotli decompression of the bytes the program carries compressed (the page's files, the window
// icon's pixels).
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "lib/result.hpp"

namespace quellmark {

// The decompressed bytes, in full; `expected_size` (when known) sizes the output at once. Fails
// with "corrupt Brotli data" when the input does not decode to its end, or "out of memory".
result<std::string> brotli_decompress(std::span<const unsigned char> compressed, std::size_t expected_size = 0);

}  // namespace quellmark
