// Base64 text of binary data, as pictures travel inside JSON replies.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quellmark {

// Standard alphabet (A-Z, a-z, 0-9, "+", "/"), padded with "=" to a multiple of four
// characters, on one line.
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace quellmark
