// The increment rule of spot-level identifiers.
#include <gtest/gtest.h>

#include "levels/SpotLevelIdentifier.hpp"

namespace {

struct Step {
    std::u16string current;
    std::u16string next;
};

}  // namespace

TEST(SpotLevelIdentifier, IncrementTable)
{
    const Step table[] = {
        {u"", u"1"},        {u"A", u"A1"},     {u"12a", u"12a1"}, {u"7", u"8"},     {u"99", u"100"},
        {u"A009", u"A10"},  {u"007", u"8"},    {u"P-7", u"P-8"},  {u"3.5", u"3.6"}, {u"S9", u"S10"},
        {u"0", u"1"},       {u"000", u"1"},    {u"S1", u"S2"},
        // Only ASCII digits count: a full-width nine is text.
        {u"A\uFF19", u"A\uFF191"},
        // Runs beyond 64 bits count on as decimal strings.
        {u"9223372036854775807", u"9223372036854775808"},
        {u"X99999999999999999999", u"X100000000000000000000"},
    };
    for (const Step& s : table) {
        const auto next = SpotLevelIdentifier::Next(s.current);
        ASSERT_TRUE(next.has_value()) << std::string(s.current.begin(), s.current.end());
        EXPECT_EQ(*next, s.next) << std::string(s.current.begin(), s.current.end());
    }
}

TEST(SpotLevelIdentifier, NothingLongerThan255Units)
{
    const std::u16string nines254(254, u'9');
    const auto grown = SpotLevelIdentifier::Next(nines254);
    ASSERT_TRUE(grown.has_value());
    EXPECT_EQ(*grown, u"1" + std::u16string(254, u'0'));

    EXPECT_FALSE(SpotLevelIdentifier::Next(std::u16string(255, u'9')).has_value());
    EXPECT_FALSE(SpotLevelIdentifier::Next(std::u16string(255, u'A')).has_value());
    EXPECT_EQ(SpotLevelIdentifier::Next(std::u16string(254, u'A'))->size(), 255u);
    // A run that keeps its length still fits at 255 units.
    EXPECT_EQ(SpotLevelIdentifier::Next(std::u16string(254, u'A') + u"8"), std::u16string(254, u'A') + u"9");
}
