#include "league/champ_select_snapshot.hpp"

#include <gtest/gtest.h>

#include "lib/base64.hpp"

namespace quellmark {
namespace {

std::string encode(std::string_view text) {
    return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Base64, EncodesTheStandardTestVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFB\xEF", "//777w=="},
    };
    for (const auto& [plain, encoded] : vectors) EXPECT_EQ(encode(plain), encoded) << plain;
}

TEST(LeagueClientAuthorization, IsBasicWithTheUserRiot) {
    EXPECT_EQ(basic_authorization("s3cr3t"), "Basic cmlvdDpzM2NyM3Q=");
    EXPECT_EQ(basic_authorization(""), "Basic cmlvdDo=");
    EXPECT_EQ(basic_authorization("p\xC3\xA4sswd\xC3\xB6rd"), "Basic cmlvdDpww6Rzc3dkw7ZyZA==");
}

}  // namespace
}  // namespace quellmark
