#pragma once

#include <cstdint>

#include "platform/store/date_time.hpp"

namespace engine {

/// The device's local wall clock, for the day and hour timers of the rules. It follows real frame time
/// from wherever it was set (by default the system's local time when the engine started); tests and
/// scripts set it. Game time is a separate thing (see Time).
class Clock {
public:
    /// 100-ns ticks between 0001-01-01 and 1970-01-01.
    static constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
    static constexpr std::int64_t kTicksPerSecond = 10000000LL;

    /// Starts at the system's local time (UTC plus `utcOffsetMinutes`).
    explicit Clock(int utcOffsetMinutes = 0);

    /// Local time now, as 100-ns ticks since 0001-01-01 00:00:00.
    [[nodiscard]] std::int64_t NowTicks() const;
    /// Local time now, of the Local kind.
    [[nodiscard]] DateTime Now() const;
    void SetTicks(std::int64_t ticks) {
        ticks_ = ticks;
        elapsed_ = 0;
    }
    /// Sets the local time from civil fields; returns false (and changes nothing) for an invalid date.
    bool SetLocal(int year, int month, int day, int hour, int minute, int second);
    /// Moves the clock by `seconds` (may be negative); the engine calls it with each frame's real time.
    void Advance(double seconds);

    [[nodiscard]] int utcOffsetMinutes() const { return utcOffsetMinutes_; }

private:
    std::int64_t ticks_ = 0;    // when the clock was last set
    long double elapsed_ = 0;  // seconds advanced since then, summed exactly enough that frames do not drift
    int utcOffsetMinutes_ = 0;
};

/// Days from 0001-01-01 to the given civil date (proleptic Gregorian), or -1 when the date is invalid.
[[nodiscard]] std::int64_t DaysFromCivil(int year, int month, int day);

}  // namespace engine
