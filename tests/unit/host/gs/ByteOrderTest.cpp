// Byte order: only the big-endian platform sign swaps.
#include <gtest/gtest.h>

#include "GSRoot.hpp"

namespace {

TEST(ByteOrder, OnlyBigEndianSignSwaps)
{
    Int32 v = 0x01020304;
    IVLong(GS::Mactel_Platform_Sign, &v);
    EXPECT_EQ(v, 0x01020304);
    IVLong(GS::Win_Platform_Sign, &v);
    EXPECT_EQ(v, 0x01020304);
    // The bytes 01 02 03 04 come back reversed as 04 03 02 01.
    IVLong(GS::Mac_Platform_Sign, &v);
    EXPECT_EQ(v, 0x04030201);
    double d = 1.0;
    IVDouble(GS::Mac_Platform_Sign, &d);
    // The second swap undoes the first, so d is compared only once restored.
    IVDouble(GS::Mac_Platform_Sign, &d);
    EXPECT_EQ(d, 1.0);
}

}  // namespace
