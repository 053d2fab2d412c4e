/*
 * Keeps local wall time as a tick count fixed when the clock was last set, plus the seconds
 * advanced since. Civil dates become ticks through a day count from 0001-01-01.
 */
#include "platform/clock.hpp"

#include <chrono>
#include <cmath>

namespace engine {

std::int64_t DaysFromCivil(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return -1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int inMonth = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > inMonth) return -1;
    const std::int64_t y = year - 1;
    // Whole years before this one, with their leap days. For 1970-01-01, y is 1969: 718685 + 492 -
    // 19 + 4 = 719162 days, which matches kUnixEpochTicks.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) days += kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    return days + day - 1;
}

Clock::Clock(int utcOffsetMinutes) : utcOffsetMinutes_(utcOffsetMinutes) {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
        sinceEpoch);
    ticks_ = kUnixEpochTicks + ticks.count() + static_cast<std::int64_t>(utcOffsetMinutes) * 60 * kTicksPerSecond;
}

bool Clock::SetLocal(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t days = DaysFromCivil(year, month, day);
    if (days < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    // Fields are checked before this point, so a refused date leaves the clock untouched. The
    // elapsed seconds restart at zero, or they would be added to the new time.
    ticks_ = ((days * 24 + hour) * 60 + minute) * 60 * kTicksPerSecond + second * kTicksPerSecond;
    elapsed_ = 0;
    return true;
}

void Clock::Advance(double seconds) { elapsed_ += seconds; }

std::int64_t Clock::NowTicks() const {
    return ticks_ + static_cast<std::int64_t>(std::llround(elapsed_ * static_cast<long double>(kTicksPerSecond)));
}

// A tick count that DateTime does not accept yields the minimum date.
DateTime Clock::Now() const {
    return DateTime::FromTicks(NowTicks(), DateTimeKind::Local).value_or(DateTime::MinValue());
}

}  // namespace engine
