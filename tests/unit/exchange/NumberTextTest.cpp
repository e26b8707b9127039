#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <random>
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

// A decimal token is the double strtod makes of it, to the last bit: tokens of every length of digits
// before and after the point (leading and trailing zeros among them), with and without exponents, on
// both sides of the limits of exact whole numbers (2^53) and powers of ten (10^22).
TEST(NumberTextTest, DecimalTokensAreTheDoublesStrtodReads)
{
    std::vector<std::string> tokens = {"0",    "-0",    "0.000", "-0.0e5", "9007199254740992", "9007199254740993", "9007199254740993.0e-3",
                                       "1e22", "1e23",  "1e-22", "1e-23",  "123456789012345678901", "0.1", "0.3", "6399000.087416358",
                                       "1234567890123456789", "12345678901234567890", "00000000000000000000001.5", "4.9e-324"};
    std::mt19937_64 random(11);
    auto digits = [&](int count) {
        std::string d;
        for (int k = 0; k < count; ++k) d += static_cast<char>('0' + random() % 10);
        return d;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string token = random() % 4 == 0 ? "-" : random() % 8 == 0 ? "+" : "";
        token += digits(1 + static_cast<int>(random() % 20));
        if (random() % 4 != 0) token += "." + digits(1 + static_cast<int>(random() % 20));
        if (random() % 3 == 0) token += (random() % 2 ? "e" : "E") + std::string(random() % 2 ? "-" : "") + std::to_string(random() % 30);
        tokens.push_back(token);
    }
    for (const std::string& token : tokens) {
        const double expected = std::strtod(token.c_str(), nullptr);
        double value = 0.0;
        ASSERT_TRUE(NumberText::TokenToNumber(std::u16string(token.begin(), token.end()), &value)) << token;
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << token << ": " << value << " instead of " << expected;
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
