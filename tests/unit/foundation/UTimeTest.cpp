/*
 * Checks the calendar arithmetic of UTime and the MD5 class against known values and by converting
 * there and back. Days are counted from 1 January of year 1 as day 1, and system times in seconds
 * from the start of 1904, so most expectations can be worked out by hand. The tests of the current
 * time use the emulated host's clock, which moves when a test advances it. The MD5 tests follow an
 * object from update through finalize to its digest and back to a fresh start.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "HostEmu.hpp"
#include "foundation/MD5.hpp"
#include "foundation/UTime.hpp"

namespace {

TEST(UTime, PinnedDayNumbers)
{
    EXPECT_EQ(UTime::DaysFromZero(1, 1, 1), 1);
    // Weekdays run from 1 for Monday to 7 for Sunday.
    EXPECT_EQ(UTime::WeekDay(2024, 1, 1), 1);
    EXPECT_EQ(UTime::WeekDay(2024, 1, 7), 7);
    EXPECT_EQ(UTime::DaysFromZero(1904, 1, 1), UTime::SystemTimeOriginDay);
    // Year 1 has 365 days, so day 365 is its last and day 366 opens year 2.
    EXPECT_EQ(UTime::YearFromDays(366), 2);
    EXPECT_EQ(UTime::YearFromDays(365), 1);
    EXPECT_EQ(UTime::YearFromDays(1), 1);  // would be year 0 when the search started below year 1
    // January and February have 31 + 28 = 59 days, so day 60 is 1 March, or 29 February in a leap
    // year.
    EXPECT_EQ(UTime::MonthFromDays(60, false), 3);
    EXPECT_EQ(UTime::MonthFromDays(60, true), 2);
    EXPECT_EQ(UTime::MaxDayFromMonth(2, true), 29);
    EXPECT_EQ(UTime::MaxDayFromMonth(2, false), 28);
    EXPECT_EQ(UTime::DaysFromMonth(12, true), 366);
    // Century years are leap years only if 400 divides them: 1900 is not one, 1600 and 2000 are.
    const struct {
        long year;
        bool leap;
    } leaps[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false}, {1600, true}};
    for (const auto& c : leaps)
        EXPECT_EQ(UTime::isLeapYear(c.year), c.leap) << c.year;
}

TEST(UTime, DateFromDaysRoundTripsEveryDay)
{
    // Every day of 800000 (beyond year 2190) gives back its own date.
    for (long n = 1; n <= 800000; ++n) {
        SDateRecord d;
        UTime::DateFromDays(n, d);
        // Asserts rather than expects, so an error in the calendar stops at the first wrong day
        // instead of filling the log.
        ASSERT_EQ(UTime::DaysFromZero(d.year, d.month, d.day), n) << n;
        ASSERT_GE(d.day, 1);
        ASSERT_LE(d.day, UTime::MaxDayFromMonth(d.month, UTime::isLeapYear(d.year)));
    }
    SDateRecord d;
    UTime::DateFromDays(366, d);
    EXPECT_EQ(d.year, 2);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
}

TEST(UTime, SystemTimes)
{
    STimeRecord t{1904, 1, 1, 0, 0, 0};
    EXPECT_EQ(UTime::SToSystemTime(t), 0);
    t = STimeRecord{2001, 1, 1, 0, 0, 0};
    // From 1904 to 2000 there are 97 years with 25 leap days: 35430 days * 86400 seconds. The
    // result is beyond a signed 32-bit integer.
    EXPECT_EQ(UTime::SToSystemTime(t), 3061152000L);
    STimeRecord back;
    UTime::SystemToSTime(0, back);
    EXPECT_EQ(back.year, 1904);
    EXPECT_EQ(back.month, 1);
    EXPECT_EQ(back.day, 1);
    EXPECT_EQ(back.hour, 0);
    // A leap day shortly before midnight: a slip in the leap rule or in splitting day and clock
    // would change several fields.
    const STimeRecord some{2024, 2, 29, 23, 59, 58};
    UTime::SystemToSTime(UTime::SToSystemTime(some), back);
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.minute, 59);
    EXPECT_EQ(back.second, 58);
    SClockRecord c;
    UTime::ClockFromSeconds(3 * 3600 + 25 * 60 + 7, c);
    EXPECT_EQ(c.hour, 3);
    EXPECT_EQ(c.minute, 25);
    EXPECT_EQ(c.second, 7);
    EXPECT_EQ(UTime::SecondsFromZero(3, 25, 7), 3 * 3600 + 25 * 60 + 7);
}

TEST(UTime, WeekOfMonthCountsFromOne)
{
    // January 2024 begins on a Monday; September 2024 on a Sunday.
    EXPECT_EQ(UTime::WeekFromDate(2024, 1, 1), 1);
    EXPECT_EQ(UTime::WeekFromDate(2024, 1, 7), 1);
    EXPECT_EQ(UTime::WeekFromDate(2024, 1, 8), 2);
    EXPECT_EQ(UTime::WeekFromDate(2024, 9, 1), 1);
    EXPECT_EQ(UTime::WeekFromDate(2024, 9, 2), 2);
    // Weeks begin on Monday. Sunday the 1st is a week by itself, and the Mondays 2, 9, 16, 23 and
    // 30 open weeks 2 to 6.
    EXPECT_EQ(UTime::WeekFromDate(2024, 9, 30), 6);
}

TEST(UTime, DateTimeTextFollowsTheHostClock)
{
    char a[80], b[80];
    UTime::GetDateTime(a, sizeof a);
    UTime::GetDateTime(b, sizeof b);
    EXPECT_STREQ(a, b);  // the virtual clock does not move by itself
    EXPECT_EQ(std::string(a).size(), std::string("1970.01.01. 00:00:00").size()) << a;
    STimeRecord before, after;
    UTime::GetSystemTime(before);
    // The clock is advanced in milliseconds: 3601 seconds, so both the hour and the second change.
    HostEmu::AdvanceClock(3601 * 1000);
    UTime::GetSystemTime(after);
    EXPECT_EQ(UTime::SToSystemTime(after) - UTime::SToSystemTime(before), 3601);
    // The size counts the terminator, so the text is cut to four characters.
    char tiny[5];
    UTime::GetDateTime(tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny).size(), 4u);
}

TEST(MD5, Rfc1321Vectors)
{
    const struct {
        std::string text, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(md5(c.text), c.digest) << c.text;
        // Fed in uneven pieces, the digest is the same.
        CP::MD5 m;
        // Pieces of 7 do not divide the 64-byte block of MD5: in the 80-character text the piece
        // from 63 to 69 crosses its border, so the buffered remainder is tested.
        for (std::size_t i = 0; i < c.text.size(); i += 7)
            m.update(c.text.data() + i, static_cast<CP::MD5::size_type>(std::min<std::size_t>(7, c.text.size() - i)));
        EXPECT_EQ(m.finalize().hexdigest(), c.digest);
    }
}

TEST(MD5, DigestOnlyAfterFinalize)
{
    CP::MD5 m;
    m.update("abc", 3);
    // Before finalize the digest is an empty string, not a partial value.
    EXPECT_EQ(m.hexdigest(), "");
    m.finalize();
    m.finalize();  // a second call changes nothing
    EXPECT_EQ(m.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
    std::ostringstream out;
    out << m;
    EXPECT_EQ(out.str(), "900150983cd24fb0d6963f7d28e17f72");
    // init drops the finished state too, so the object can be used again; finalized without data
    // it gives the digest of the empty text.
    m.init();
    EXPECT_EQ(m.hexdigest(), "");
    EXPECT_EQ(m.finalize().hexdigest(), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
