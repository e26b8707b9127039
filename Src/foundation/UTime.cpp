/*
 * Converts between dates, clock times, running day numbers and seconds, with the day number as the
 * common middle step. One way, the days of the finished years, a cumulative month table and the
 * day are added up; the other way, the year is found first, then the month, then the day, since
 * each needs the result before it. The system-time methods add the shift to the 1904 origin around
 * these steps. Nothing is kept between calls.
 */
#include "foundation/UTime.hpp"

#include <cstdio>

#include "OS/System.hpp"

namespace {

// Entry m holds the days up to the end of month m, so entry m - 1 is what precedes month m; the
// leading 0 lets January use the same formula.
const long kCommonTable[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const long kLeapTable[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

const long* Table(bool leap) { return leap ? kLeapTable : kCommonTable; }

long ClampIndex(long m, long lo, long hi) { return m < lo ? lo : (m > hi ? hi : m); }

// Floor division and modulo, so that negative inputs still give a consistent date and clock.
long FloorDiv(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
// The remainder takes the divisor's sign: FloorMod(-1, 86400) is 86399, the last second of the day
// before.
long FloorMod(long a, long b) { return a - FloorDiv(a, b) * b; }

}  // namespace

bool UTime::isLeapYear(long year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

long UTime::DaysFromYear(long year)
{
    const long y = year - 1;
    // Only finished years count: year 1 gives 0, and 1904 gives 1903 * 365 + 475 - 19 + 4 =
    // 695055.
    return y * 365 + y / 4 - y / 100 + y / 400;
}

long UTime::DaysFromZero(long year, UInt8 month, long day)
{
    // The month is clamped but the day is not, so day 0 of March yields the last day of February.
    return DaysFromYear(year) + Table(isLeapYear(year))[ClampIndex(month, 1, 12) - 1] + day;
}

long UTime::YearFromDays(long dayNumber)
{
    // Starting below year 1 would count the days of year 0 as a year of the range.
    long y = dayNumber / 366;
    if (y < 1)
        y = 1;
    // No year exceeds 366 days, so the estimate is never too high and stepping up is enough: day
    // 695056 starts at 1899 and climbs to 1904.
    while (dayNumber - DaysFromYear(y) > (isLeapYear(y) ? 366 : 365))
        ++y;
    return y;
}

UInt8 UTime::MonthFromDays(long dayOfYear, bool leap)
{
    const long* t = Table(leap);
    // The first month whose end reaches the day wins: day 60 falls in March of a common year (59 <
    // 60) but in February of a leap year.
    for (int m = 1; m <= 12; ++m)
        if (t[m] >= dayOfYear)
            return static_cast<UInt8>(m);
    return 12;
}

long UTime::DaysFromMonth(long month, bool leap)
{
    return Table(leap)[ClampIndex(month, 0, 12)];
}

UInt8 UTime::MaxDayFromMonth(UInt8 month, bool leap)
{
    const long m = ClampIndex(month, 1, 12);
    const long* t = Table(leap);
    return static_cast<UInt8>(t[m] - t[m - 1]);
}

long UTime::SecondsFromZero(UInt8 hour, UInt8 minute, UInt8 second)
{
    return long(hour) * 3600 + long(minute) * 60 + long(second);
}

// Expects seconds within one day, as FloorMod delivers them; the hour is narrowed to eight bits
// without a check.
void UTime::ClockFromSeconds(long seconds, SClockRecord& clock)
{
    const long hour = seconds / 3600;
    clock.hour = static_cast<UInt8>(hour);
    clock.minute = static_cast<UInt8>((seconds - hour * 3600) / 60);
    clock.second = static_cast<UInt8>((seconds - hour * 3600) % 60);
}

void UTime::DateFromDays(long dayNumber, SDateRecord& date)
{
    const long year = YearFromDays(dayNumber);
    const bool leap = isLeapYear(year);
    long doy = dayNumber - DaysFromYear(year);
    if (doy < 1)  // day numbers before 1 January of year 1 are not on this calendar
        doy = 1;
    const UInt8 month = MonthFromDays(doy, leap);
    date.year = static_cast<Int16>(year);
    date.month = month;
    date.day = static_cast<UInt8>(doy - Table(leap)[month - 1]);
}

void UTime::SystemToSTime(long systemTime, STimeRecord& time)
{
    SClockRecord clock;
    ClockFromSeconds(FloorMod(systemTime, 86400), clock);
    SDateRecord date;
    DateFromDays(FloorDiv(systemTime, 86400) + SystemTimeOriginDay, date);
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    time.hour = clock.hour;
    time.minute = clock.minute;
    time.second = clock.second;
}

long UTime::SToSystemTime(const STimeRecord& time)
{
    return DaysFromZero(time.year, time.month, time.day) * 86400 + long(time.hour) * 3600 + long(time.minute) * 60 +
           long(time.second) - SystemTimeOriginDay * 86400;
}

UInt8 UTime::WeekDay(Int16 year, UInt8 month, UInt8 day)
{
    // Day 1 is a Monday, so the remainder is already the weekday, except that Sunday leaves 0 and
    // becomes 7.
    const long r = FloorMod(DaysFromZero(year, month, day), 7);
    return static_cast<UInt8>(r == 0 ? 7 : r);
}

UInt8 UTime::WeekFromDate(Int16 year, UInt8 month, UInt8 day)
{
    const long firstWeekDay = WeekDay(year, month, 1);
    if (day < 1)
        day = 1;
    // In a month that begins on Wednesday (3), Sunday the 5th gives 6 / 7 + 1 = 1 and Monday the
    // 6th gives 7 / 7 + 1 = 2.
    return static_cast<UInt8>((long(day) - 1 + firstWeekDay - 1) / 7 + 1);
}

void UTime::GetSystemTime(STimeRecord& time)
{
    // The host's clock counts milliseconds of local time from 1 January 1970; reading it through the
    // host keeps results reproducible under the emulator's virtual clock.
    const long unixOrigin = (DaysFromZero(1970, 1, 1) - SystemTimeOriginDay) * 86400;
    SystemToSTime(unixOrigin + static_cast<long>(FloorDiv(static_cast<long>(OS::CurrentTimeMilliseconds()), 1000)), time);
}

void UTime::GetDateTime(char* out, std::size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return;
    STimeRecord t;
    GetSystemTime(t);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%d.%02d.%02d. %02d:%02d:%02d", int(t.year), int(t.month), int(t.day), int(t.hour),
                  int(t.minute), int(t.second));
    // Copying through snprintf cuts the text to the caller's size and still ends it with a zero.
    std::snprintf(out, outSize, "%s", buffer);
}
