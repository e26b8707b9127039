// GS::PagedArray: element addresses stay put while the array grows; copies are independent.
#include <gtest/gtest.h>

#include "GSRoot.hpp"

namespace {

TEST(Containers, PagedArrayKeepsAddressesWhileGrowing)
{
    GS::PagedArray<GS::UniString, 8> a;
    a.Push(GS::UniString("first"));
    const GS::UniString* first = &a[0];
    for (int i = 0; i < 100; ++i) a.Push(GS::ValueToUniString(i));
    EXPECT_EQ(first, &a[0]);
    EXPECT_EQ(a.GetSize(), 101u);
    GS::PagedArray<GS::UniString, 8> copy(a);
    a.Delete(0);
    EXPECT_EQ(a[0], "0");
    EXPECT_EQ(copy[0], "first");
    a.Insert(5, GS::UniString("x"));
    EXPECT_EQ(a[5], "x");
    EXPECT_EQ(a[6], "5");
}

}  // namespace
