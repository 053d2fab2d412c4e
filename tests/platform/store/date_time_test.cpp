/*
 * Checks the conversions between calendar fields, tick counts and .NET's packed binary form, along
 * with arithmetic and comparison. A tick is 100 ns, counted from 0001-01-01, and valid values run
 * from 0 to the last tick of year 9999. Conversions are tested in both directions, against fixed
 * numbers and by walking day by day through the calendar. Creating a date from bad input gives an
 * empty optional, whereas arithmetic that leaves the range stops at its nearest end.
 */
#include "platform/store/date_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace engine {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDay = DateTime::kTicksPerDay;
// 2026-12-23 13:05:09: 20810 days after 1970-01-01 (whose ticks, 621355968000000000, are .NET's
// well-known Unix epoch), plus 13 h 5 min 9 s.
constexpr std::int64_t kExampleTicks =
    621'355'968'000'000'000 + 20'810 * kDay + (13 * 3600 + 5 * 60 + 9) * DateTime::kTicksPerSecond;
// Ties the sum to the plain number that the worked packing values further down start from.
static_assert(kExampleTicks == 639'336'279'090'000'000);

// Builds a date that is expected to be valid. If it is not, the test is marked as failed and goes
// on with a default date instead of reading an empty optional.
DateTime Civil(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0,
               DateTimeKind kind = DateTimeKind::Unspecified) {
    const std::optional<DateTime> value = DateTime::FromCivil(y, mo, d, h, mi, s, ms, kind);
    EXPECT_TRUE(value.has_value()) << y << "-" << mo << "-" << d;
    return value.value_or(DateTime());
}

TEST(DateTime, CivilFieldsMapToKnownTickCounts) {
    struct Case {
        DateTime::Civil civil;
        std::int64_t ticks;
    };
    // The last row lies 9,999 ticks below the maximum because a millisecond is 10,000 ticks, and
    // the fields cannot express the rest of the final one.
    const Case cases[] = {
        {{1, 1, 1, 0, 0, 0, 0}, 0},
        {{1, 1, 2, 0, 0, 0, 0}, kDay},
        {{1970, 1, 1, 0, 0, 0, 0}, DateTime::kUnixEpochTicks},
        {{2000, 1, 1, 0, 0, 0, 0}, 630'822'816'000'000'000},
        {{2026, 12, 23, 13, 5, 9, 0}, kExampleTicks},
        {{2024, 2, 29, 3, 4, 5, 0}, 638'447'726'450'000'000},
        {{9999, 12, 31, 23, 59, 59, 999}, DateTime::kMaxTicks - 9'999},
    };
    for (const Case& c : cases) {
        const auto& f = c.civil;
        SCOPED_TRACE(testing::Message() << f.year << "-" << f.month << "-" << f.day);
        const DateTime value = Civil(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond);
        EXPECT_EQ(value.Ticks(), c.ticks);
        // The way back is checked field by field, so a mistake made alike in both directions still
        // has to get past the fixed tick count above.
        const DateTime::Civil back = value.Fields();
        EXPECT_EQ(back.year, f.year);
        EXPECT_EQ(back.month, f.month);
        EXPECT_EQ(back.day, f.day);
        EXPECT_EQ(back.hour, f.hour);
        EXPECT_EQ(back.minute, f.minute);
        EXPECT_EQ(back.second, f.second);
        EXPECT_EQ(back.millisecond, f.millisecond);
    }
    // Days of the week count from Sunday as 0.
    EXPECT_EQ(Civil(2026, 12, 23).DayOfWeek(), 3);  // a Wednesday
    EXPECT_EQ(Civil(1, 1, 1).DayOfWeek(), 1);       // a Monday
    EXPECT_EQ(Civil(2024, 12, 31).DayOfYear(), 366);
    // Date() drops the time of day and keeps the day.
    EXPECT_EQ(Civil(2026, 12, 23, 13, 5, 9).Date(), Civil(2026, 12, 23));
}

// Over a whole 400-year cycle of the calendar (and its edges), each day follows the previous one:
// the day counts up through the month's length, then the month, then the year.
TEST(DateTime, EveryDayOfAFourHundredYearCycleRoundTrips) {
    // Steps through the given number of days, starting at 1 January of firstYear. That first day
    // is only the baseline, so the loop begins at 1 and makes one step fewer than there are days.
    // The range must stay inside the calendar, since the result of FromTicks is dereferenced
    // unchecked.
    const auto walk = [](int firstYear, std::int64_t days) {
        DateTime::Civil previous = Civil(firstYear, 1, 1).Fields();
        std::int64_t ticks = Civil(firstYear, 1, 1).Ticks();
        for (std::int64_t i = 1; i < days; ++i) {
            ticks += kDay;
            const DateTime day = *DateTime::FromTicks(ticks);
            const DateTime::Civil f = day.Fields();
            const bool nextDay =
                f.year == previous.year && f.month == previous.month && f.day == previous.day + 1;
            // The month may only change after its last day, which ties DaysInMonth to the fields
            // worked out from the ticks.
            const bool nextMonth = f.year == previous.year && f.month == previous.month + 1 && f.day == 1 &&
                                   previous.day == DateTime::DaysInMonth(previous.year, previous.month);
            const bool nextYear = f.year == previous.year + 1 && f.month == 1 && f.day == 1 &&
                                  previous.month == 12 && previous.day == 31;
            ASSERT_TRUE(nextDay || nextMonth || nextYear) << f.year << "-" << f.month << "-" << f.day;
            // The fields must lead back to the same ticks, which checks the opposite conversion
            // for each day as well.
            ASSERT_EQ(DateTime::FromCivil(f.year, f.month, f.day)->Ticks(), ticks);
            previous = f;
        }
    };
    // 400 years have 100 multiples of 4, less 4 centuries, plus the one divisible by 400: 97 leap
    // days.
    walk(1, 400 * 365 + 97);
    // Starting in 1999 takes the walk through the leap year 2000 and the common years 2100, 2200
    // and 2300.
    walk(1999, 400 * 365 + 97);
    // Ten years with leap days in 9992 and 9996 make 3652 days, so the walk ends on 9999-12-31,
    // the last day there is.
    walk(9990, 3652);
}

TEST(DateTime, LeapYearsFollowTheGregorianRules) {
    EXPECT_TRUE(DateTime::IsLeapYear(2024));
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    // 1600 and 2000 divide by 400 and are leap years; 1900 and 2100 divide by 100 only and are
    // not.
    EXPECT_TRUE(DateTime::IsLeapYear(1600));
    EXPECT_FALSE(DateTime::IsLeapYear(2023));
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_FALSE(DateTime::IsLeapYear(2100));
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2026, 4), 30);
    // A month that does not exist has 0 days.
    EXPECT_EQ(DateTime::DaysInMonth(2026, 13), 0);
    EXPECT_TRUE(DateTime::FromCivil(2000, 2, 29).has_value());
    EXPECT_FALSE(DateTime::FromCivil(1900, 2, 29).has_value());
    EXPECT_FALSE(DateTime::FromCivil(2023, 2, 29).has_value());
}

TEST(DateTime, OutOfRangeFieldsAreRejected) {
    // Each row has a single field just outside its range and the others valid, so a rejection
    // points to that field. Hour 24 and second 60 are refused too, so neither midnight written as
    // 24:00 nor a leap second is accepted.
    const DateTime::Civil bad[] = {
        {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0}, {2026, 0, 1, 0, 0, 0, 0},
        {2026, 13, 1, 0, 0, 0, 0}, {2026, 1, 0, 0, 0, 0, 0},  {2026, 1, 32, 0, 0, 0, 0},
        {2026, 4, 31, 0, 0, 0, 0}, {2026, 1, 1, 24, 0, 0, 0}, {2026, 1, 1, -1, 0, 0, 0},
        {2026, 1, 1, 0, 60, 0, 0}, {2026, 1, 1, 0, 0, 60, 0}, {2026, 1, 1, 0, 0, 0, 1000},
    };
    for (const DateTime::Civil& f : bad) {
        EXPECT_FALSE(DateTime::FromCivil(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond))
            << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":" << f.second
            << "." << f.millisecond;
    }
    EXPECT_FALSE(DateTime::FromTicks(-1));
    EXPECT_FALSE(DateTime::FromTicks(DateTime::kMaxTicks + 1));
    // The upper limit itself is still valid.
    EXPECT_TRUE(DateTime::FromTicks(DateTime::kMaxTicks));
}

TEST(DateTime, ArithmeticClampsAtTheEndsOfTheCalendar) {
    const DateTime example = Civil(2026, 12, 23, 13, 5, 9, 0, DateTimeKind::Local);
    // The expected dates have no kind while the example is Local; they compare equal because only
    // the ticks count.
    EXPECT_EQ(example.AddSeconds(86'400), Civil(2026, 12, 24, 13, 5, 9));
    EXPECT_EQ(example.AddSeconds(-13 * 3600.0), Civil(2026, 12, 23, 0, 5, 9));
    EXPECT_EQ(example.AddSeconds(0.00000016).Ticks(), example.Ticks() + 2);  // 1.6 ticks: the nearest tick
    // NaN gives no direction in which to clamp, so the date stays as it is.
    EXPECT_EQ(example.AddSeconds(std::nan("")), example);
    EXPECT_EQ(example.AddSeconds(1e30), DateTime::MaxValue());
    EXPECT_EQ(example.AddSeconds(-1e30), DateTime::MinValue());
    EXPECT_EQ(example.AddSeconds(std::numeric_limits<double>::infinity()), DateTime::MaxValue());
    // Adding these extremes directly to the ticks would overflow or fall below 0, so the result
    // has to be clamped rather than wrapped.
    EXPECT_EQ(example.AddTicks(std::numeric_limits<std::int64_t>::max()), DateTime::MaxValue());
    EXPECT_EQ(example.AddTicks(std::numeric_limits<std::int64_t>::min()), DateTime::MinValue());
    // Arithmetic keeps the kind. As equality ignores it, it has to be checked on its own.
    EXPECT_EQ(example.AddTicks(5).Kind(), DateTimeKind::Local);

    const DateTime later = example.AddSeconds(24 * 3600 + 0.5);
    EXPECT_DOUBLE_EQ(later.SecondsSince(example), 86'400.5);
    EXPECT_DOUBLE_EQ(example.SecondsSince(later), -86'400.5);
    // 86,400.5 s at 10,000,000 ticks each.
    EXPECT_EQ(later.TicksSince(example), 864'005'000'000);
}

// Like .NET, comparisons look at the instant's ticks only.
TEST(DateTime, ComparisonIgnoresTheKind) {
    const DateTime local = Civil(2026, 12, 23, 13, 5, 9, 0, DateTimeKind::Local);
    EXPECT_EQ(local, local.WithKind(DateTimeKind::Utc));
    EXPECT_LT(local, local.AddTicks(1));
    EXPECT_GT(local, local.AddTicks(-1));
    EXPECT_EQ(local.WithKind(DateTimeKind::Utc).Kind(), DateTimeKind::Utc);
}

// Values worked out from .NET's packing: kind in the top two bits, Local stored as UTC ticks.
TEST(DateTime, ToBinaryPacksLikeDotNet) {
    const DateTime unspecified = *DateTime::FromTicks(kExampleTicks);
    const DateTime utc = unspecified.WithKind(DateTimeKind::Utc);
    const DateTime local = unspecified.WithKind(DateTimeKind::Local);
    // The offset is how far local time is ahead of UTC. It is subtracted when a Local value is
    // packed and added again when it is unpacked; the other kinds ignore it.
    struct Case {
        const char* name;
        DateTime value;
        std::chrono::seconds offset;
        std::int64_t binary;
    };
    const Case cases[] = {
        {"unspecified: the ticks", unspecified, 0s, kExampleTicks},
        {"unspecified ignores the offset", unspecified, 2h, kExampleTicks},
        // T | 2^62 = 639336279090000000 + 4611686018427387904
        {"utc: bit 62", utc, 0s, 5'251'022'297'517'387'904},
        {"utc ignores the offset", utc, -5h, 5'251'022'297'517'387'904},
        // T | 2^63 read as signed = T - 2^63 = 639336279090000000 - 9223372036854775808
        {"local, UTC+0", local, 0s, -8'584'035'757'764'775'808},
        // (T - 2 h) - 2^63; 2 h = 72000000000 ticks
        {"local, UTC+2", local, 2h, -8'584'035'829'764'775'808},
        // (T + 5 h) - 2^63; 5 h = 180000000000 ticks
        {"local, UTC-5", local, -5h, -8'584'035'577'764'775'808},
        // 0001-01-01 00:00 at UTC+1 is 1 h before year 1 in UTC: (2^62 - 36000000000) | 2^63
        {"local before year 1 in UTC wraps", DateTime::MinValue().WithKind(DateTimeKind::Local), 1h,
         static_cast<std::int64_t>(0xBFFF'FFF7'9E3B'9800ULL)},
        {"max utc", DateTime::MaxValue().WithKind(DateTimeKind::Utc), 0s,
         static_cast<std::int64_t>(0x4000'0000'0000'0000ULL | 3'155'378'975'999'999'999ULL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.ToBinary(c.offset), c.binary);
        // Unpacking with the same offset must restore ticks and kind, including for the row whose
        // UTC ticks wrapped below zero.
        const std::optional<DateTime> back = DateTime::FromBinary(c.binary, c.offset);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->Ticks(), c.value.Ticks());
        EXPECT_EQ(back->Kind(), c.value.Kind());
    }
}

TEST(DateTime, FromBinaryRejectsValuesNoDateTimePacksTo) {
    // The top bits are clear, which means no kind, but the ticks are one past the maximum.
    EXPECT_FALSE(DateTime::FromBinary(DateTime::kMaxTicks + 1));
    // The top bits 01 mean Utc, and the remaining 62 bits, all set, are far more ticks than year
    // 9999 allows.
    EXPECT_FALSE(DateTime::FromBinary(static_cast<std::int64_t>(0x7FFF'FFFF'FFFF'FFFFULL)));
    // Local whose ticks, back in local time, pass the end of year 9999.
    EXPECT_FALSE(DateTime::FromBinary(DateTime::MaxValue().WithKind(DateTimeKind::Local).ToBinary(), 1h));
    // Local within a day before year 1 wraps to a time of day on 0001-01-01, as .NET does.
    const std::int64_t earlyLocal = DateTime::MinValue().WithKind(DateTimeKind::Local).ToBinary(1h);
    // Packed at UTC+1, midnight becomes one hour before year 1. Read back at offset 0 it stays
    // negative, so one day is added: 24 h - 1 h gives 23:00 on 0001-01-01.
    EXPECT_EQ(DateTime::FromBinary(earlyLocal, 0s)->Ticks(), kDay - DateTime::kTicksPerHour);
}

}  // namespace
}  // namespace engine
