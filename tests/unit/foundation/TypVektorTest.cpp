/*
 * Checks the sequence type TypVektor with plain numbers, guids, vectors, texts and nested
 * sequences. The tests cover stable element addresses, appends that fail, AppendOnce with the
 * equality of each element type, sorting, and copies that share nothing with their source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "HostApiBase.hpp"
#include "foundation/GEOM.hpp"
#include "Geometry/Vectors.hpp"
#include "foundation/TypVektor.hpp"

namespace {

// Copying throws once armed: shows that a failed append leaves the sequence as it was.
struct Fragile {
    // Counts the copies still allowed, for all objects together: at 0 the next copy throws.
    static inline int copiesLeft = -1;  // -1: never throw
    int value = 0;
    explicit Fragile(int v) : value(v) {}
    Fragile(const Fragile& o) : value(o.value)
    {
        if (copiesLeft == 0)
            throw std::runtime_error("copy refused");
        if (copiesLeft > 0)
            --copiesLeft;
    }
    Fragile& operator=(const Fragile&) = default;
    bool operator==(const Fragile& o) const { return value == o.value; }
};

TEST(TypVektor, AppendKeepsAddressesAcrossPages)
{
    TypVektor<int> v;
    const int* addresses[8];
    // Eight elements fill the first page. Their addresses are kept to show that the ninth append
    // moves none of them.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(v.Append(i));
        addresses[i] = &v[i];
    }
    ASSERT_TRUE(v.Append(8));  // opens the second page
    ASSERT_EQ(v.GetSize(), 9u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(addresses[i], &v[i]);
        EXPECT_EQ(v[i], i);
    }
    EXPECT_EQ(v[8], 8);
}

TEST(TypVektor, AppendReportsAThrowingCopyAsFalse)
{
    TypVektor<Fragile> v;
    ASSERT_TRUE(v.Append(Fragile(1)));
    // Armed only after the first element is in, so that the next copy, whichever append makes it,
    // throws.
    Fragile::copiesLeft = 0;
    EXPECT_FALSE(v.Append(Fragile(2)));
    EXPECT_FALSE(v.AppendOnce(Fragile(3)));
    // The counter is static and would go on refusing copies, so it is released before the append
    // that must work again.
    Fragile::copiesLeft = -1;
    ASSERT_EQ(v.GetSize(), 1u);
    EXPECT_EQ(v[0].value, 1);
    EXPECT_TRUE(v.Append(Fragile(2)));
    EXPECT_EQ(v.GetSize(), 2u);
}

TEST(TypVektor, AppendOnceGuids)
{
    TypVektor<API_Guid> v;
    API_Guid a;
    a.Data1 = 7;
    API_Guid b = a;
    // Shows that the comparison reaches the end of the guid: a match on the leading fields is not
    // enough.
    b.Data4[7] = 1;  // differs in the last bit of the last byte
    EXPECT_TRUE(v.AppendOnce(a));
    EXPECT_FALSE(v.AppendOnce(a));
    EXPECT_TRUE(v.AppendOnce(b));
    EXPECT_EQ(v.GetSize(), 2u);
}

TEST(TypVektor, AppendOnceGeomVectorUsesTolerance)
{
    TypVektor<GEOM::Vector3D> v;
    ASSERT_TRUE(v.AppendOnce(GEOM::Vector3D(1.0, 2.0, 3.0)));
    // Every coordinate is off by 0.000009 and still counts as equal, while 0.00002 in one
    // coordinate makes a new vector.
    EXPECT_FALSE(v.AppendOnce(GEOM::Vector3D(1.000009, 1.999991, 3.000009)));
    EXPECT_TRUE(v.AppendOnce(GEOM::Vector3D(1.0, 2.0, 3.00002)));
    const double nan = std::nan("");
    EXPECT_TRUE(v.AppendOnce(GEOM::Vector3D(nan, 0.0, 0.0)));
    EXPECT_TRUE(v.AppendOnce(GEOM::Vector3D(nan, 0.0, 0.0)));  // NaN is never equal
    EXPECT_EQ(v.GetSize(), 4u);
}

TEST(TypVektor, AppendOnceHostVectorsCompareExactly)
{
    TypVektor<Geometry::Vector3<double>> v;
    ASSERT_TRUE(v.AppendOnce(Geometry::Vector3<double>(1.0, 2.0, 3.0)));
    EXPECT_FALSE(v.AppendOnce(Geometry::Vector3<double>(1.0, 2.0, 3.0)));
    // One representable step away from 2.0 is already a different vector; no tolerance applies
    // here.
    EXPECT_TRUE(v.AppendOnce(Geometry::Vector3<double>(1.0, std::nextafter(2.0, 3.0), 3.0)));
    const double nan = std::nan("");
    EXPECT_TRUE(v.AppendOnce(Geometry::Vector3<double>(nan, 0.0, 0.0)));
    EXPECT_TRUE(v.AppendOnce(Geometry::Vector3<double>(nan, 0.0, 0.0)));
    EXPECT_EQ(v.GetSize(), 4u);
}

TEST(TypVektor, ShellSortTexts)
{
    struct Case {
        std::vector<const char*> in, out;
    };
    // Covers empty, single and repeated texts, which must all be kept; the ten texts reach beyond
    // one page of eight.
    const Case cases[] = {
        {{"b", "a", "c", "a"}, {"a", "a", "b", "c"}},
        {{}, {}},
        {{"x"}, {"x"}},
        {{"z", "y"}, {"y", "z"}},
        {{"m", "k", "z", "a", "q", "b", "k", "c", "y", "d"}, {"a", "b", "c", "d", "k", "k", "m", "q", "y", "z"}},
    };
    for (const Case& c : cases) {
        TypVektor<GS::UniString> v;
        for (const char* s : c.in)
            v.Append(GS::UniString(s));
        v.ShellSort();
        ASSERT_EQ(v.GetSize(), c.out.size());
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(v[static_cast<GS::UIndex>(i)], GS::UniString(c.out[i])) << "index " << i;
    }
}

TEST(TypVektor, NestedSequencesCopyAndDestroyDeeply)
{
    TypVektor<TypVektor<GS::UniString>> outer;
    {
        TypVektor<GS::UniString> inner;
        // Twenty texts need three pages, so the copy has to follow more than the first.
        for (int i = 0; i < 20; ++i)
            inner.Append(GS::UniString::Printf("text %d", i));
        ASSERT_TRUE(outer.Append(inner));
        // Changed after the append and destroyed at the end of the block: if the outer sequence
        // shared storage with it, the checks below would see that.
        inner[0] = GS::UniString("changed");
    }
    ASSERT_EQ(outer.GetSize(), 1u);
    ASSERT_EQ(outer[0].GetSize(), 20u);
    EXPECT_EQ(outer[0][0], GS::UniString("text 0"));
    EXPECT_EQ(outer[0][19], GS::UniString("text 19"));
}

}  // namespace
