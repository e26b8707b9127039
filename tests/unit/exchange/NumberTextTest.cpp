#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "exchange/NumberText.hpp"

namespace {

struct TokenCase {
    const char16_t* token;
    std::optional<double> value;
};

// Decimal forms read as written; anything else as the lenient reading keeps digits, signs and separators.
const TokenCase kTokens[] = {
    {u"1e3", 1000.0},
    {u"1.5E-05", 0.000015},
    {u"6.4E+06", 6400000.0},
    {u"-2.25", -2.25},
    {u"+7", 7.0},
    {u"6399036.784479916096", 6399036.784479916096},
    {u"1e-400", 0.0},            // below the smallest double: zero
    {u"1e400", std::nullopt},    // beyond the largest: nothing
    {u"1,5", 1.5},               // lenient: the comma is a decimal separator
    {u"12m", 12.0},
    {u"5.", 5.0},
    {u".5", 0.5},
    {u"1.2.3", 1.2},
    {u"0x1A", 1.0},              // "0x1A" keeps "01"
    {u"1e", 1.0},                // not decimal: the lenient reading drops the letter
    {u"inf", std::nullopt},
    {u"nan", std::nullopt},
    {u"x", std::nullopt},
    {u"--1", std::nullopt},
    {u"\u00B2", std::nullopt},   // a superscript two is no digit
};

TEST(NumberTextTest, TokensReadAsDecimalOrLenientNumbers)
{
    for (const TokenCase& c : kTokens) {
        const std::u16string token(c.token);
        SCOPED_TRACE(std::string(token.begin(), token.end()));
        double value = -99.0;
        const bool read = NumberText::TokenToNumber(token, &value);
        ASSERT_EQ(read, c.value.has_value());
        if (c.value) {
            EXPECT_DOUBLE_EQ(value, *c.value);
        } else {
            EXPECT_EQ(value, -99.0);
        }
    }
}

TEST(NumberTextTest, NumbersOfATextSkipTokensThatGiveNone)
{
    std::vector<double> numbers;
    NumberText::ForEachNumber(u"\t 10 x  20\u00A0-3e2\n", [&](double v) { numbers.push_back(v); });
    EXPECT_EQ(numbers, (std::vector<double>{10, 20, -300}));
}

TEST(NumberTextTest, ADecimalCommaLocaleChangesNothing)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    double value = 0.0;
    const bool read = NumberText::TokenToNumber(u"1234.5e-1", &value);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_TRUE(read);
    EXPECT_DOUBLE_EQ(value, 123.45);
}

}  // namespace
