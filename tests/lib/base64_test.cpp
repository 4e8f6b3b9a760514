// Base64 of the pictures in capture replies: standard alphabet, "=" padding, one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/base64.hpp"

namespace quellmark {
namespace {

// Copies each character of the text into a byte vector, so the cases below can be written as plain
// strings.
std::string encode_text(const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return base64_encode(bytes);
}

TEST(base64, pads_every_length_to_a_multiple_of_four) {
    // Each group of three input bytes becomes four digits, and a short last group is padded with
    // "=". For example, "f" is 8 bits, giving two digits and "=="; "fo" is 16 bits, giving three
    // digits and "="; "foo" is 24 bits, giving four digits and no padding. Empty input gives empty
    // output.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) EXPECT_EQ(encode_text(plain), encoded) << plain;
}

TEST(base64, uses_plus_and_slash_for_the_last_two_digits) {
    // The bits 11111011 11111111 split into the 6-bit groups 62 and 63, which are "+" and "/". The
    // last 4 bits, filled out with zeros, make 60, which is "8", and one "=" pads the output to
    // four digits.
    EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
    // The 48 bytes hold 384 bits, which make 64 digits with no padding, because 48 is a multiple
    // of three.
    EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8b, 0x30,
                                                      0xd3, 0x8f, 0x41, 0x14, 0x93, 0x51, 0x55, 0x97, 0x61, 0x96,
                                                      0x9b, 0x71, 0xd7, 0x9f, 0x82, 0x18, 0xa3, 0x92, 0x59, 0xa7,
                                                      0xa2, 0x9a, 0xab, 0xb2, 0xdb, 0xaf, 0xc3, 0x1c, 0xb3, 0xd3,
                                                      0x5d, 0xb7, 0xe3, 0x9e, 0xbb, 0xf3, 0xdf, 0xbf}),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

}  // namespace
}  // namespace quellmark
