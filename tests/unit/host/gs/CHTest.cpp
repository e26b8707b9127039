// C-string helpers.
#include <gtest/gtest.h>

#include "GSRoot.hpp"

namespace {

TEST(CStrings, Helpers)
{
    EXPECT_TRUE(CHEqualCStrings("iCategory", "iCategory"));
    EXPECT_FALSE(CHEqualCStrings("iCategory", "icategory"));
    EXPECT_EQ(CHCompareCStrings("iCategory", "ICATEGORY", CS_CaseInsensitive), 0);
    const char* t = "12.5";
    // The character sought comes first, the text second; the result points into the text itself,
    // here at index 2 of "12.5".
    EXPECT_EQ(CHSearchCharLeft(".", t), t + 2);
    EXPECT_EQ(CHSearchCharLeft(",", t), nullptr);
}

}  // namespace
