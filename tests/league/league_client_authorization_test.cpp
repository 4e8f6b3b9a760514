#include "league/champ_select_snapshot.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(LeagueClientAuthorization, IsBasicWithTheUserRiot) {
    EXPECT_EQ(basic_authorization("s3cr3t"), "Basic cmlvdDpzM2NyM3Q=");
    EXPECT_EQ(basic_authorization(""), "Basic cmlvdDo=");
    EXPECT_EQ(basic_authorization("p\xC3\xA4sswd\xC3\xB6rd"), "Basic cmlvdDpww6Rzc3dkw7ZyZA==");
}

}  // namespace
}  // namespace quellmark
