// Calendar arithmetic on the proleptic Gregorian calendar. Day numbers count from 1 = 1 January of
// year 1 (a Monday); system times are seconds from 1 January 1904 00:00:00 local time.
#pragma once

#include <cstdint>

#include "GSRoot.hpp"

struct STimeRecord {
    Int16 year = 0;
    UInt8 month = 0;
    UInt8 day = 0;
    UInt8 hour = 0;
    UInt8 minute = 0;
    UInt8 second = 0;
};

struct SDateRecord {
    Int16 year = 0;
    UInt8 month = 0;
    UInt8 day = 0;
};

struct SClockRecord {
    UInt8 hour = 0;
    UInt8 minute = 0;
    UInt8 second = 0;
};

class UTime {
public:
    // Day number of 1 January 1904, the origin of system times.
    static constexpr long SystemTimeOriginDay = 695056;

    static bool isLeapYear(long year);
    static long DaysFromZero(long year, UInt8 month, long day);
    static long DaysFromYear(long year);
    static long YearFromDays(long dayNumber);
    static UInt8 MonthFromDays(long dayOfYear, bool leap);
    static long DaysFromMonth(long month, bool leap);
    static UInt8 MaxDayFromMonth(UInt8 month, bool leap);
    static long SecondsFromZero(UInt8 hour, UInt8 minute, UInt8 second);
    static void ClockFromSeconds(long seconds, SClockRecord& clock);
    static void DateFromDays(long dayNumber, SDateRecord& date);
    static void SystemToSTime(long systemTime, STimeRecord& time);
    static long SToSystemTime(const STimeRecord& time);
    // 1 Monday ... 7 Sunday.
    static UInt8 WeekDay(Int16 year, UInt8 month, UInt8 day);
    // Week of the month, counted from 1; weeks begin on Monday, so the days before the first
    // Monday of a month are its week 1 and that Monday begins week 2.
    static UInt8 WeekFromDate(Int16 year, UInt8 month, UInt8 day);
    // The current local time, read from the host's clock.
    static void GetSystemTime(STimeRecord& time);
    // The current local time as "Y.MM.DD. hh:mm:ss".
    static void GetDateTime(char* out, std::size_t outSize);
};
