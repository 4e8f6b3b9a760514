/*
 * Encodes bytes as padded base64 by filling the output with '=' first and then overwriting it.
 */
#include "lib/base64.hpp"

namespace quellmark {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    // e.g. 5 bytes give (5+2)/3*4 = 8 characters; any '=' left unwritten becomes the padding.
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    std::size_t i = 0;
    // Each full 3-byte group forms a 24-bit value that is split into four 6-bit indexes.
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    // One leftover byte writes two characters and leaves two '='; two leftover bytes write three
    // and leave one.
    if (const std::size_t rest = bytes.size() - i; rest != 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        if (rest == 2) *out = alphabet[(group >> 6) & 63];
    }
    return text;
}

}  // namespace quellmark
