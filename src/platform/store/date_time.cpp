/*
 * Converts between tick counts, calendar fields and a packed 64-bit form. Dates pass through a day
 * count: DaysFromCivil and CivilFromDays count from 1970-01-01, and their callers shift by
 * kDaysFromYearOneToUnixEpoch to match ticks_. Factories refuse out-of-range input while
 * arithmetic clamps, so ticks_ stays within [0, kMaxTicks]. That bound lies below 2^62, which
 * leaves the top two bits free for the kind flags.
 */
#include "platform/store/date_time.hpp"

#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr std::uint64_t kUtcFlag = 0x4000'0000'0000'0000ULL;
constexpr std::uint64_t kLocalFlag = 0x8000'0000'0000'0000ULL;
constexpr std::uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFULL;
// 2^62: a Local value whose UTC ticks came out negative is stored as this plus the ticks.
constexpr std::int64_t kTicksCeiling = 0x4000'0000'0000'0000LL;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before. 1970-01-01 becomes year 1969, day 306.
    y -= m <= 2 ? 1 : 0;
    // Rounds down for negative years too, so yoe stays within 0-399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before it: 0 for March,
    // 31 for April, 61 for May.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct YearMonthDay {
    int year;
    int month;
    int day;
};

constexpr YearMonthDay CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01, doe is 135080, and (135080 -
    // 92 + 3 - 0) / 365 gives 369, which is 1969 in era 4; the January correction below makes it
    // 1970.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

constexpr std::int64_t kDaysFromYearOneToUnixEpoch = DateTime::kUnixEpochTicks / DateTime::kTicksPerDay;
// These tie the calendar arithmetic to the header's tick constants at both ends: 0001-01-01 is day
// 0, and 10000-01-01 is the first day past kMaxTicks.
static_assert(DaysFromCivil(1, 1, 1) == -kDaysFromYearOneToUnixEpoch);
static_assert(DaysFromCivil(10000, 1, 1) + kDaysFromYearOneToUnixEpoch ==
              (DateTime::kMaxTicks + 1) / DateTime::kTicksPerDay);

// Time zone offsets stay within a day; a larger one (a bad setting) is clamped so the arithmetic stays in
// range.
constexpr std::int64_t OffsetTicks(std::chrono::seconds utcOffset) {
    // One second short of a day. FromBinary recognises wrapped values only within the last day
    // below 2^62, so a larger offset would break the round trip.
    constexpr std::int64_t kLimit = 86'399;
    const std::int64_t s = utcOffset.count();
    return (s > kLimit ? kLimit : (s < -kLimit ? -kLimit : s)) * DateTime::kTicksPerSecond;
}

constexpr std::int64_t ClampTicks(std::int64_t ticks) {
    return ticks < 0 ? 0 : (ticks > DateTime::kMaxTicks ? DateTime::kMaxTicks : ticks);
}

}  // namespace

std::optional<DateTime> DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind) {
    if (ticks < 0 || ticks > kMaxTicks)
        return std::nullopt;
    return DateTime(ticks, kind);
}

bool DateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<DateTime> DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
    const int daysInMonth = DaysInMonth(year, month);
    if (daysInMonth == 0 || day < 1 || day > daysInMonth)
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    if (millisecond < 0 || millisecond > 999)
        return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, month, day) + kDaysFromYearOneToUnixEpoch;
    const std::int64_t ticks = days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute +
                               second * kTicksPerSecond + millisecond * kTicksPerMillisecond;
    return DateTime(ticks, kind);
}

DateTime::Civil DateTime::Fields() const {
    // Year, Month and Day call Fields, so the date must be worked out here; the time getters read
    // ticks_ directly and don't recurse.
    const YearMonthDay date = CivilFromDays(ticks_ / kTicksPerDay - kDaysFromYearOneToUnixEpoch);
    return Civil{date.year, date.month, date.day, Hour(), Minute(), Second(), Millisecond()};
}

int DateTime::DayOfYear() const {
    const int year = Year();
    const std::int64_t firstOfYear = DaysFromCivil(year, 1, 1) + kDaysFromYearOneToUnixEpoch;
    return static_cast<int>(ticks_ / kTicksPerDay - firstOfYear) + 1;
}

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    // ticks_ is within [0, kMaxTicks], so clamping `ticks` to ±(kMaxTicks + 1) first keeps the sum in range.
    const std::int64_t bounded =
        ticks > kMaxTicks ? kMaxTicks + 1 : (ticks < -kMaxTicks ? -kMaxTicks - 1 : ticks);
    return DateTime(ClampTicks(ticks_ + bounded), kind_);
}

DateTime DateTime::AddSeconds(double seconds) const {
    if (std::isnan(seconds))
        return *this;
    const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
    // The range is tested as a double because converting an out-of-range double to an integer is
    // undefined. Infinities end in these branches as well.
    constexpr double kLimit = static_cast<double>(kMaxTicks) + 1.0;
    if (ticks >= kLimit)
        return DateTime(kMaxTicks, kind_);
    if (ticks <= -kLimit)
        return DateTime(0, kind_);
    return AddTicks(static_cast<std::int64_t>(ticks));
}

std::int64_t DateTime::ToBinary(std::chrono::seconds utcOffset) const {
    switch (kind_) {
        case DateTimeKind::Unspecified:
            return ticks_;
        case DateTimeKind::Utc:
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks_) | kUtcFlag);
        case DateTimeKind::Local:
            break;
    }
    // Local midnight of 0001-01-01 at an offset of +1 hour gives -36'000'000'000, which is stored
    // as 2^62 minus that amount.
    std::int64_t stored = ticks_ - OffsetTicks(utcOffset);
    if (stored < 0)
        stored += kTicksCeiling;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(stored) & kTicksMask) | kLocalFlag);
}

std::optional<DateTime> DateTime::FromBinary(std::int64_t binary, std::chrono::seconds utcOffset) {
    const auto bits = static_cast<std::uint64_t>(binary);
    std::int64_t ticks = static_cast<std::int64_t>(bits & kTicksMask);
    // Bit 63 decides first: with both flags set the value reads as Local, and the mask has already
    // dropped bit 62.
    if ((bits & kLocalFlag) == 0) {
        const DateTimeKind kind = (bits & kUtcFlag) != 0 ? DateTimeKind::Utc : DateTimeKind::Unspecified;
        return FromTicks(ticks, kind);
    }
    // Undo the wrap of ToBinary: stored values close below 2^62 stand for slightly negative UTC ticks.
    if (ticks > kTicksCeiling - kTicksPerDay)
        ticks -= kTicksCeiling;
    ticks += OffsetTicks(utcOffset);
    // .NET lets times within a day before year 1 wrap to a time of day on 0001-01-01.
    if (ticks < 0)
        ticks += kTicksPerDay;
    // The offset can push a late time past kMaxTicks, in which case FromTicks returns nullopt.
    return FromTicks(ticks, DateTimeKind::Local);
}

}  // namespace engine
