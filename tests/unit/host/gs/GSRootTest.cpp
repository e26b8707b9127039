/*
 * Exercises the host's handle memory, strings, containers, guids, byte swapping, C-string helpers
 * and project files through their public calls. Emulator state outlives a single test, so a scope
 * guard restores the strict switch, an overwritten guard byte is put back before its handle is
 * released, and live handles are compared with a count taken at the start. The project file test
 * registers a section whose callbacks share one static value, then saves, damages and reopens the
 * file to see which opens change that value.
 */
#include <gtest/gtest.h>

#include "HostApiBase.hpp"
#include "GSRoot.hpp"
#include "HostEmu.hpp"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {

// `was` is initialised before the constructor body runs, so it holds the earlier mode; the
// destructor restores that mode even when an ASSERT leaves the test early.
struct StrictOn {
    bool was = HostEmu::IsStrict();
    StrictOn() { HostEmu::SetStrict(true); }
    ~StrictOn() { HostEmu::SetStrict(was); }
};

TEST(Memory, HandlesAreExactZeroFilledAndTracked)
{
    StrictOn strict;
    Int32 live = HostEmu::LiveHandleCount();
    GSHandle h = BMAllocateHandle(48);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BMGetHandleSize(h), 48);
    for (int i = 0; i < 48; ++i) EXPECT_EQ((*h)[i], 0);
    (*h)[0] = 7;
    h = BMReallocHandle(h, 96);
    EXPECT_EQ(BMGetHandleSize(h), 96);
    EXPECT_EQ((*h)[0], 7);
    EXPECT_EQ((*h)[95], 0);
    GSHandle copy = nullptr;
    ASSERT_EQ(BMHandleToHandle(h, &copy), NoError);
    EXPECT_EQ(BMGetHandleSize(copy), 96);
    EXPECT_EQ(HostEmu::LiveHandleCount(), live + 2);
    // BMKillHandle nulls the variable it is given, so a second release needs another variable that
    // still holds the old handle.
    GSHandle alias = h;
    BMKillHandle(&h);
    EXPECT_EQ(h, nullptr);
    EXPECT_THROW(BMKillHandle(&alias), HostEmu::StrictViolation);  // released twice
    BMKillHandle(&copy);
    EXPECT_EQ(HostEmu::LiveHandleCount(), live);
}

TEST(Memory, WritePastTheEndIsCaught)
{
    StrictOn strict;
    GSHandle h = BMAllocateHandle(16);
    (*h)[16] = 1;  // one byte too far, into the guard
    // The stray write itself goes unnoticed; the next call on the handle, here a size query,
    // checks the guard and throws.
    EXPECT_THROW(BMGetHandleSize(h), HostEmu::StrictViolation);
    (*h)[16] = static_cast<char>(0xA5);
    BMKillHandle(&h);
}

TEST(Memory, ALargeReleasedBlockServesTheNextRequestZeroFilledAndGuarded)
{
    StrictOn strict;
    const GSSize size = 30000;
    GSHandle a = BMAllocateHandle(size);
    // A non-zero fill makes leftovers visible: a block reused without clearing would show 0x5C in
    // the loop below.
    std::memset(*a, 0x5C, static_cast<size_t>(size));
    const char* block = *a;
    BMKillHandle(&a);
    GSHandle b = BMAllocateHandle(size);
    EXPECT_EQ(*b, block);
    for (GSSize i = 0; i < size; ++i) ASSERT_EQ((*b)[i], 0) << i;
    (*b)[size] = 1;
    EXPECT_THROW(BMGetHandleSize(b), HostEmu::StrictViolation);
    (*b)[size] = static_cast<char>(0xA5);
    BMKillHandle(&b);
}

TEST(Memory, AllocationCanBeMadeToFail)
{
    // The count includes the failing request: with 2, a succeeds, b comes back null and c succeeds
    // again.
    HostEmu::FailAllocationAfter(2);
    GSHandle a = BMAllocateHandle(8);
    GSHandle b = BMAllocateHandle(8);
    // Read before c is requested, so the error belongs to b.
    EXPECT_EQ(BMError(), ErrMemoryFull);
    GSHandle c = BMAllocateHandle(8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    BMKillHandle(&a);
    BMKillHandle(&c);
}

TEST(UniString, Utf8RoundTripAndInvalidBytes)
{
    std::string text = "Gel\xC3\xA4nde \xE2\x82\xAC \xF0\x9F\x8C\x8D";
    GS::UniString s(text.c_str());
    EXPECT_EQ(s.GetLength(), 12u);  // the last character is a surrogate pair
    EXPECT_EQ(s.ToCStr(), text);
    EXPECT_EQ(GS::UniString(text.c_str(), CC_System), s);
    // The literal is in two pieces because a hex escape takes every hex digit that follows, and b
    // is one.
    GS::UniString bad("a\xFF" "b");
    ASSERT_EQ(bad.GetLength(), 3u);
    EXPECT_EQ(bad[1], char16_t(0xFF));
}

TEST(UniString, SplitKeepsEmptyPartsAndMatchesWholeSeparator)
{
    GS::Array<GS::UniString> parts;
    // Three separators make four parts: "a", "", "b" and "".
    EXPECT_EQ(GS::UniString("a;;b;").Split(";", &parts), 4u);
    EXPECT_EQ(parts[1], "");
    EXPECT_EQ(parts[3], "");
    EXPECT_EQ(GS::UniString("1, 2,3").Split(", ", &parts), 2u);
    EXPECT_EQ(parts[1], "2,3");
    EXPECT_EQ(GS::UniString("").Split(";", &parts), 1u);
    EXPECT_EQ(GS::UniString(";a;").Split(";", &parts, GS::SkipEmptyParts), 1u);
}

TEST(UniString, OrderIsByCodeUnit)
{
    EXPECT_TRUE(GS::UniString("b") > GS::UniString("a"));
    EXPECT_TRUE(GS::UniString("a") > GS::UniString("B"));
    // The first code unit is 0xE4, above 0x7A for z; likewise a (0x61) sorts after B (0x42).
    EXPECT_TRUE(GS::UniString("\xC3\xA4") > GS::UniString("z"));
    EXPECT_FALSE(GS::UniString("a") == GS::UniString("A"));
    EXPECT_TRUE(GS::UniString("a").IsEqual("A", GS::CaseInsensitive));
}

TEST(UniString, TextToValue)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"1.5", true, 1.5}, {"  -2e3 ", true, -2000}, {"+.5", true, 0.5}, {"", false, 0},
                 {"1,5", false, 0},  {"1.5x", false, 0},       {"e5", false, 0},  {"1e", false, 0}};
    for (const Case& c : cases) {
        // 99 is no expected result, so finding it afterwards shows that a failed conversion left
        // the target alone.
        double v = 99;
        EXPECT_EQ(GS::UniStringToValue(GS::UniString(c.text), v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 99) << c.text;
    }
    Int32 i = 0;
    EXPECT_TRUE(GS::UniStringToValue(GS::UniString("-42"), i));
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(GS::UniStringToValue(GS::UniString("4.2"), i));
    EXPECT_FALSE(GS::UniStringToValue(GS::UniString("99999999999"), i));
    EXPECT_EQ(GS::ValueToUniString(0.1), "0.1");
}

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
    // With "first" deleted each number sits at its own index, so inserting at 5 moves "5" to 6.
    a.Insert(5, GS::UniString("x"));
    EXPECT_EQ(a[5], "x");
    EXPECT_EQ(a[6], "5");
}

TEST(Containers, HashTableKeepsInsertionOrder)
{
    GS::HashTable<API_Guid, short> t;
    API_Guid a = APINewGuid(), b = APINewGuid(), c = APINewGuid();
    EXPECT_TRUE(t.Add(c, 3));
    EXPECT_TRUE(t.Add(a, 1));
    // A key already present is refused and keeps its value: the list below has 3, not 9.
    EXPECT_FALSE(t.Add(c, 9));
    t.Put(b, 2);
    t.Delete(a);
    std::vector<short> values;
    for (auto& kv : t) values.push_back(kv.second);
    EXPECT_EQ(values, (std::vector<short>{3, 2}));
}

TEST(Guids, TextRoundTripAndSeededGenerator)
{
    const char* text = "{570F1E03-C4BA-4245-AF93-53264B43474A}";
    API_Guid g = APIGuidFromString(text);
    EXPECT_EQ(g.Data1, 0x570F1E03u);
    EXPECT_EQ(g.Data2, 0xC4BA);
    // Data4 starts with the fourth group, so AF93 puts 0xAF at index 0.
    EXPECT_EQ(g.Data4[0], 0xAF);
    EXPECT_EQ(APIGuidToString(g), text);
    EXPECT_TRUE(IsNullGuid(APIGuidFromString("{570F1E03-C4BA-4245-AF93-53264B43474}")));
    EXPECT_TRUE(IsNullGuid(APIGuidFromString("{570F1E03-C4BA-4245-AF93-53264B43474G}")));
    HostEmu::Seed(7);
    API_Guid x = APINewGuid();
    HostEmu::Seed(7);
    EXPECT_EQ(APINewGuid(), x);
    EXPECT_NE(APINewGuid(), x);
}

TEST(ByteOrder, OnlyBigEndianSignSwaps)
{
    Int32 v = 0x01020304;
    IVLong(GS::Mactel_Platform_Sign, &v);
    EXPECT_EQ(v, 0x01020304);
    IVLong(GS::Win_Platform_Sign, &v);
    EXPECT_EQ(v, 0x01020304);
    IVLong(GS::Mac_Platform_Sign, &v);
    EXPECT_EQ(v, 0x04030201);
    double d = 1.0;
    IVDouble(GS::Mac_Platform_Sign, &d);
    IVDouble(GS::Mac_Platform_Sign, &d);
    EXPECT_EQ(d, 1.0);
}

TEST(CStrings, Helpers)
{
    EXPECT_TRUE(CHEqualCStrings("iCategory", "iCategory"));
    EXPECT_FALSE(CHEqualCStrings("iCategory", "icategory"));
    EXPECT_EQ(CHCompareCStrings("iCategory", "ICATEGORY", CS_CaseInsensitive), 0);
    const char* t = "12.5";
    EXPECT_EQ(CHSearchCharLeft(".", t), t + 2);
    EXPECT_EQ(CHSearchCharLeft(",", t), nullptr);
}

}  // namespace

namespace {

TEST(ProjectFile, ABadFileLeavesTheOpenProjectAsItWas)
{
    // Static because nothing here unregisters the section, whose callbacks refer to this variable
    // after the test has returned.
    static int value = 0;
    HostEmu::RegisterProjectSection({"zz.probe",
                                     [](nlohmann::json& out) { out["value"] = value; },
                                     [](const nlohmann::json& in) {
                                         // The type is checked before the assignment, so a refused
                                         // section has not touched value.
                                         if (!in.at("value").is_number_integer()) return false;
                                         value = in.at("value").get<int>();
                                         return true;
                                     },
                                     [] { value = 0; },
                                     nullptr});
    std::string dir = ::testing::TempDir();
    value = 5;
    ASSERT_TRUE(HostEmu::SaveProjectFile(dir + "/good.json"));
    std::string text = HostEmu::ProjectFileText();
    std::string bad = text;
    // 10 is the length of the text "value": 5 with its quotes and blank. Were it not found,
    // replace would throw std::out_of_range.
    bad.replace(bad.find("\"value\": 5"), 10, "\"value\": \"x\"");
    FILE* f = std::fopen((dir + "/bad.json").c_str(), "wb");
    std::fputs(bad.c_str(), f);
    std::fclose(f);

    // 7 differs from the saved 5 and from the 0 of the reset callback, so the checks can tell an
    // untouched project from a loaded or a cleared one.
    value = 7;
    std::string error;
    EXPECT_FALSE(HostEmu::OpenProjectFile(dir + "/bad.json", &error));
    EXPECT_NE(error.find("zz.probe"), std::string::npos) << error;
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(HostEmu::OpenProjectFile(dir + "/missing.json"));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(HostEmu::OpenProjectFile(dir + "/good.json"));
    EXPECT_EQ(value, 5);
}

}  // namespace
