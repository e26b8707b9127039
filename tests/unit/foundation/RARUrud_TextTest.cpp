/*
 * Puts the text helpers of RARUrud through tables of inputs and expected results: reading numbers
 * from free text, splitting, trimming, rounding percentages, editing number texts and cutting text
 * to a drawn width. Each table is walked by one loop that names the failing case in its message.
 * Output arguments are often filled beforehand, which shows whether a function appends, replaces
 * or leaves them alone. Tests that change process or host settings put them back before they end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "HostServices.hpp"
#include "foundation/RARUrud.hpp"

namespace {

// Turns the list into standard strings, which gtest can compare and print as a whole. The
// TypVektor filled by GetParts is passed here too, so it has to convert to a PagedArray with pages
// of 8.
std::vector<std::string> Texts(const GS::PagedArray<GS::UniString, 8u>& list)
{
    std::vector<std::string> out;
    for (GS::UIndex i = 0; i < list.GetSize(); ++i)
        out.push_back(list[i].ToUtf8());
    return out;
}

TEST(TextUtilities, ConvertToNum)
{
    // Blanks and letters after the first digit are passed over, so "1 234,5" gives 1234.5 and
    // "1e5" gives 15, not an exponent. Comma and point both act as the decimal sign, and a second
    // one ends the number: "1,234.5" gives 1.234.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1 234,5", true, 1234.5}, {"12 m", true, 12},   {"1,234.5", true, 1.234}, {"1.2.3", true, 1.2},
        {"3,75", true, 3.75},      {"1e5", true, 15},    {"-0.5", true, -0.5},    {"+.5", true, 0.5},
        {"x = -7 cm", true, -7},   {"5.", true, 5},      {"1-2", true, 1},        {"abc", false, 0},
        {"-", false, 0},           {"+-1", false, 0},    {"", false, 0},          {".", false, 0},
        {"--3", false, 0},         {"- 4", true, -4},
    };
    for (const auto& c : cases) {
        // The 99 marks the output as untouched: a failed conversion must leave it as it was.
        double v = 99.0;
        EXPECT_EQ(RARUrud::ConvertToNum(c.text, &v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 99.0) << c.text;
    }
    // At most 49 characters are taken: the 50th digit is dropped.
    const std::string fifty(50, '1');
    double v = 0;
    ASSERT_TRUE(RARUrud::ConvertToNum(fifty.c_str(), &v));
    // With the 50th digit kept the value would be about ten times larger, so this comparison tells
    // the two apart.
    EXPECT_DOUBLE_EQ(v, std::stod(std::string(49, '1')));
    EXPECT_FALSE(RARUrud::ConvertToNum(nullptr, &v));
}

TEST(TextUtilities, ConvertToNumIgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The string returned by setlocale may be overwritten by the next call, hence the copy before
    // switching.
    const std::string saved = previous != nullptr ? previous : "C";
    // A refused setlocale changes nothing, so the skip has no locale to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    double v = 0;
    const bool ok = RARUrud::ConvertToNum("2,5", &v);
    // The locale belongs to the whole process and goes back before the checks, so that later tests
    // run under the old one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(v, 2.5);
}

TEST(TextUtilities, SplitStringWhiteSpace)
{
    GS::PagedArray<GS::UniString, 8u> tokens;
    // This entry must survive: the tokens are appended to what the list already holds.
    tokens.Push(GS::UniString("kept"));
    RARUrud::SplitStringWhiteSpace(GS::UniString("  12.5\t7 8 "), tokens);
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"kept", "12.5", "7", "8"}));
    GS::PagedArray<GS::UniString, 8u> one, none;
    RARUrud::SplitStringWhiteSpace(GS::UniString("5"), one);
    EXPECT_EQ(Texts(one), (std::vector<std::string>{"5"}));
    // Runs of white space give no empty tokens, so blank or empty text adds nothing.
    RARUrud::SplitStringWhiteSpace(GS::UniString("   "), none);
    RARUrud::SplitStringWhiteSpace(GS::UniString(""), none);
    EXPECT_EQ(none.GetSize(), 0u);
}

TEST(TextUtilities, SplitStringAndGetParts)
{
    // The separator counts as one whole string, "--" included. Neighbouring or trailing separators
    // give empty parts, and empty text gives one empty part.
    const struct {
        const char* text;
        const char* separator;
        std::vector<std::string> parts;
    } splits[] = {
        {"a;;b", ";", {"a", "", "b"}}, {"ab", ";", {"ab"}},   {"a--b--", "--", {"a", "b", ""}},
        {"", ";", {""}},               {"a;b", "", {"a;b"}},  // an empty separator gives one part
    };
    for (const auto& c : splits) {
        GS::Array<GS::UniString> parts;
        RARUrud::SplitString(GS::UniString(c.text), GS::UniString(c.separator), parts);
        std::vector<std::string> got;
        for (const auto& p : parts)
            got.push_back(p.ToUtf8());
        EXPECT_EQ(got, c.parts) << c.text << " at " << c.separator;
    }
    // Here each character of the delimiter text separates by itself: "a,b;" is cut at the comma
    // and at the semicolon, which leaves an empty last part.
    const struct {
        const char* text;
        const char* delimiters;
        std::vector<std::string> parts;
    } gets[] = {{"a,b;", ",;", {"a", "b", ""}}, {"", ",", {""}}, {"a,,b", ",", {"a", "", "b"}}, {"abc", ",;", {"abc"}}};
    for (const auto& c : gets) {
        TypVektor<GS::UniString> parts;
        // Unlike SplitStringWhiteSpace, GetParts replaces the list, so this entry must be gone
        // afterwards.
        parts.Append(GS::UniString("old"));
        RARUrud::GetParts(GS::UniString(c.text), GS::UniString(c.delimiters), parts);
        EXPECT_EQ(Texts(parts), c.parts) << c.text;
    }
}

TEST(TextUtilities, RemoveWhiteSpaces)
{
    // Text of blanks alone stays as it is instead of becoming empty, and blanks between other
    // characters are kept.
    const struct {
        const char* text;
        bool front, back;
        const char* out;
    } cases[] = {{"  x  ", true, true, "x"},   {"  x  ", true, false, "x  "}, {"  x  ", false, true, "  x"},
                 {"   ", true, true, "   "},   {"", true, true, ""},           {"\tx y\n", true, true, "x y"}};
    for (const auto& c : cases) {
        GS::UniString t(c.text);
        RARUrud::RemoveWhiteSpaces(t, c.front, c.back);
        EXPECT_EQ(t.ToUtf8(), c.out) << "[" << c.text << "]";
    }
}

TEST(TextUtilities, GetPercentsFromValues)
{
    // Shares are truncated and the shortfall is handed out from the front in steps of the last
    // decimal. Six equal values give 16.6 each, 99.6 in all, so the first four get 0.1 more.
    const struct {
        std::vector<double> values;
        int decimals;
        std::vector<double> percents;
    } cases[] = {
        {{1, 1, 1}, 0, {34, 33, 33}},
        {{2, 2, 2, 2, 2, 2}, 1, {16.7, 16.7, 16.7, 16.7, 16.6, 16.6}},
        {{1, 2}, 2, {33.34, 66.66}},
        {{0, 5}, 0, {0, 100}},
        {{0, 0}, 2, {0, 0}},
        {{}, 0, {}},
        {{3}, -1, {100}},
    };
    for (const auto& c : cases) {
        TypVektor<double> values, percents;
        for (double v : c.values)
            values.Append(v);
        percents.Append(123.0);
        RARUrud::GetPercentsFromValues(values, percents, c.decimals);
        ASSERT_EQ(percents.GetSize(), c.percents.size());
        for (std::size_t i = 0; i < c.percents.size(); ++i)
            EXPECT_NEAR(percents[static_cast<GS::UIndex>(i)], c.percents[i], 1e-9) << i;
    }
}

TEST(TextUtilities, PercentsOfManyEqualValuesEnd)
{
    // Every truncated percentage is 0: the correction has nowhere to put the difference and ends.
    TypVektor<double> values, percents;
    // Each share is 100/101, about 0.99, which truncates to 0 without decimals.
    for (int i = 0; i < 101; ++i)
        values.Append(1.0);
    RARUrud::GetPercentsFromValues(values, percents, 0);
    ASSERT_EQ(percents.GetSize(), 101u);
    for (GS::UIndex i = 0; i < 101; ++i)
        EXPECT_EQ(percents[i], 0.0);
}

TEST(TextUtilities, NumberTextEdits)
{
    // Zeroes go only behind a decimal sign, so "100" stays, and a sign left bare goes with them:
    // "3.000" becomes "3".
    const struct {
        const char* in;
        const char* out;
    } zeros[] = {{"2.500", "2.5"}, {"3.000", "3"}, {"0", "0"}, {"100", "100"}, {"0.0", "0"},
                 {"7,250", "7,25"}, {".", "."}, {"", ""}, {"1.05", "1.05"}};
    for (const auto& c : zeros) {
        char buf[16];
        std::strcpy(buf, c.in);
        RARUrud::RemoveTrailingZeroes(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // Only the first point is changed.
    char dot[] = "1.5.6";
    RARUrud::DotToComa(dot);
    EXPECT_STREQ(dot, "1,5.6");
    char none[] = "15";
    RARUrud::DotToComa(none);
    EXPECT_STREQ(none, "15");
}

TEST(TextUtilities, GetTextBetweenDelimiters)
{
    char out[8] = "#";
    EXPECT_TRUE(RARUrud::GetTextBetweenDelimiters("a<b>c", out, sizeof out, "<", ">"));
    EXPECT_STREQ(out, "b");
    // Without the closing delimiter the rest of the text is taken.
    EXPECT_TRUE(RARUrud::GetTextBetweenDelimiters("a<bc", out, sizeof out, "<", "|"));
    EXPECT_STREQ(out, "bc");
    std::strcpy(out, "kept");
    EXPECT_FALSE(RARUrud::GetTextBetweenDelimiters("abc", out, sizeof out, "<", ">"));
    EXPECT_STREQ(out, "kept");
    // The output is cut to its size.
    EXPECT_TRUE(RARUrud::GetTextBetweenDelimiters("[0123456789abc]", out, sizeof out, "[", "]"));
    // Seven characters and the terminating null fill the 8 bytes.
    EXPECT_STREQ(out, "0123456");
}

}  // namespace

namespace {

TEST(TextUtilities, CutLeftTextInto)
{
    const short font = 1, face = 0;
    const double size = 2.0;
    auto width = [&](const char* t) { return RARUrud::DetermineTextWidth(font, size, face, t); };
    const double full = width("Terrain surface of the north slope");
    ASSERT_GT(full, 0.0);

    char fits[64] = "Terrain surface of the north slope";
    RARUrud::CutLeftTextInto(font, size, face, full + 1.0, fits);
    EXPECT_STREQ(fits, "Terrain surface of the north slope");

    for (double limit : {full * 0.9, full * 0.5, full * 0.25}) {
        char text[64] = "Terrain surface of the north slope";
        RARUrud::CutLeftTextInto(font, size, face, limit, text);
        const std::string cut = text;
        ASSERT_GE(cut.size(), 4u) << limit;
        EXPECT_EQ(cut.substr(cut.size() - 3), "...");
        EXPECT_LT(width(text), limit);
        // One more character would not fit.
        const std::string longer = std::string("Terrain surface of the north slope").substr(0, cut.size() - 2) + "...";
        EXPECT_GE(width(longer.c_str()), limit) << longer;
    }

    char two[8] = "ab";
    // When no letter fits beside the dots, a single dot is left, even for a limit near zero.
    RARUrud::CutLeftTextInto(font, size, face, width("a") * 0.5, two);
    EXPECT_STREQ(two, ".");
    char tiny[64] = "Terrain surface";
    RARUrud::CutLeftTextInto(font, size, face, 1e-9, tiny);
    EXPECT_STREQ(tiny, ".");
    char empty[4] = "";
    RARUrud::CutLeftTextInto(font, size, face, 0.0, empty);
    EXPECT_STREQ(empty, "");
}

TEST(TextUtilities, TextWidthIsZeroWhenTheHostRefuses)
{
    HostServices::RefuseTextLineLength(1);
    EXPECT_EQ(RARUrud::DetermineTextWidth(1, 2.0, 0, "abc"), 0.0);
    HostServices::RefuseTextLineLength(0);
    // The same call measures again, so the zero above came from the refusal and not from the text.
    EXPECT_GT(RARUrud::DetermineTextWidth(1, 2.0, 0, "abc"), 0.0);
}

}  // namespace
