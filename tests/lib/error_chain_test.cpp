#include "lib/error_chain.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(ErrorChainMessage, JoinsEveryCauseInOrderAndKeepsRepeats) {
    EXPECT_EQ(error_chain_message({"A", {}}), "A");
    EXPECT_EQ(error_chain_message({"A", {"B", "C"}}), "A; caused by: B; caused by: C");
    EXPECT_EQ(error_chain_message({"A", {"A", " b "}}), "A; caused by: A; caused by:  b ");
}

}  // namespace
}  // namespace quellmark
