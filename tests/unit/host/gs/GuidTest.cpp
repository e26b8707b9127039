// Guids: text form both ways, malformed text, and the seeded generator.
#include <gtest/gtest.h>

#include "HostApiBase.hpp"
#include "HostEmu.hpp"

namespace {

TEST(Guids, TextRoundTripAndSeededGenerator)
{
    const char* text = "{570F1E03-C4BA-4245-AF93-53264B43474A}";
    API_Guid g = APIGuidFromString(text);
    EXPECT_EQ(g.Data1, 0x570F1E03u);
    // The second group fills Data2 as a number, while the fourth is stored bytewise from Data4[0].
    EXPECT_EQ(g.Data2, 0xC4BA);
    EXPECT_EQ(g.Data4[0], 0xAF);
    EXPECT_EQ(APIGuidToString(g), text);
    // One digit short here, a G that is no hex digit below: both give the null guid.
    EXPECT_TRUE(IsNullGuid(APIGuidFromString("{570F1E03-C4BA-4245-AF93-53264B43474}")));
    EXPECT_TRUE(IsNullGuid(APIGuidFromString("{570F1E03-C4BA-4245-AF93-53264B43474G}")));
    HostEmu::Seed(7);
    API_Guid x = APINewGuid();
    // Reseeding restarts the sequence, so its first guid repeats x.
    HostEmu::Seed(7);
    EXPECT_EQ(APINewGuid(), x);
    EXPECT_NE(APINewGuid(), x);
}

}  // namespace
