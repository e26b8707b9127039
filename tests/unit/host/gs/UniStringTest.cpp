// GS::UniString: UTF-8 in and out, splitting, ordering and the conversions between text and numbers.
#include <gtest/gtest.h>

#include "GSRoot.hpp"

namespace {

TEST(UniString, Utf8RoundTripAndInvalidBytes)
{
    std::string text = "Gel\xC3\xA4nde \xE2\x82\xAC \xF0\x9F\x8C\x8D";
    GS::UniString s(text.c_str());
    // UTF-16 units: 7 for the first word, 3 for the two blanks and the euro sign, 2 for the last
    // character.
    EXPECT_EQ(s.GetLength(), 12u);  // the last character is a surrogate pair
    EXPECT_EQ(s.ToCStr(), text);
    EXPECT_EQ(GS::UniString(text.c_str(), CC_System), s);
    // Split so that the escape ends at FF instead of taking the b as another hex digit. The
    // invalid byte becomes one code unit of the same value.
    GS::UniString bad("a\xFF" "b");
    ASSERT_EQ(bad.GetLength(), 3u);
    EXPECT_EQ(bad[1], char16_t(0xFF));
}

TEST(UniString, SplitKeepsEmptyPartsAndMatchesWholeSeparator)
{
    GS::Array<GS::UniString> parts;
    EXPECT_EQ(GS::UniString("a;;b;").Split(";", &parts), 4u);
    EXPECT_EQ(parts[1], "");
    EXPECT_EQ(parts[3], "");
    // The comma before 3 has no blank after it, so it does not separate.
    EXPECT_EQ(GS::UniString("1, 2,3").Split(", ", &parts), 2u);
    EXPECT_EQ(parts[1], "2,3");
    // Empty text still gives one empty part, whereas skipping drops both empty ends of ";a;" and
    // leaves "a".
    EXPECT_EQ(GS::UniString("").Split(";", &parts), 1u);
    EXPECT_EQ(GS::UniString(";a;").Split(";", &parts, GS::SkipEmptyParts), 1u);
}

TEST(UniString, OrderIsByCodeUnit)
{
    EXPECT_TRUE(GS::UniString("b") > GS::UniString("a"));
    EXPECT_TRUE(GS::UniString("a") > GS::UniString("B"));
    // Compares 0xE4 with 0x7A, without regard to any language's alphabet.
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
        // Preset to a value no case yields, to show that failure writes nothing.
        double v = 99;
        EXPECT_EQ(GS::UniStringToValue(GS::UniString(c.text), v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 99) << c.text;
    }
    Int32 i = 0;
    EXPECT_TRUE(GS::UniStringToValue(GS::UniString("-42"), i));
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(GS::UniStringToValue(GS::UniString("4.2"), i));
    // Beyond 2147483647, the largest Int32: refused, not wrapped or clamped.
    EXPECT_FALSE(GS::UniStringToValue(GS::UniString("99999999999"), i));
    EXPECT_EQ(GS::ValueToUniString(0.1), "0.1");
}

}  // namespace
