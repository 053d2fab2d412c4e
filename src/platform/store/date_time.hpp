#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace engine {

/// What a DateTime's ticks are relative to.
enum class DateTimeKind : std::uint8_t { Unspecified, Utc, Local };

/// A calendar date and time of day as a count of 100-nanosecond ticks since 0001-01-01 00:00:00 in the
/// proleptic Gregorian calendar, up to 9999-12-31 23:59:59.9999999, plus a kind. A plain value: copy it
/// freely. Every operation is total: out-of-range results clamp or come back as `std::nullopt`, nothing
/// throws. Comparison and equality look at the ticks only, not the kind.
class DateTime {
public:
    static constexpr std::int64_t kTicksPerMillisecond = 10'000;
    static constexpr std::int64_t kTicksPerSecond = 1'000 * kTicksPerMillisecond;
    static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
    /// Ticks of 9999-12-31 23:59:59.9999999, the last representable instant.
    static constexpr std::int64_t kMaxTicks = 3'652'059 * kTicksPerDay - 1;
    /// Ticks of 1970-01-01 00:00:00, for converting from clocks that count from the Unix epoch.
    static constexpr std::int64_t kUnixEpochTicks = 719'162 * kTicksPerDay;

    /// The civil fields of a DateTime, all in their natural ranges (month 1-12, day 1-31, hour 0-23, ...).
    struct Civil {
        int year = 1;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
    };

    /// 0001-01-01 00:00:00, Unspecified.
    constexpr DateTime() = default;

    /// The instant `ticks` (100 ns units since 0001-01-01) of the given kind; nullopt outside
    /// [0, kMaxTicks].
    [[nodiscard]] static std::optional<DateTime> FromTicks(std::int64_t ticks,
                                                           DateTimeKind kind = DateTimeKind::Unspecified);

    /// The instant named by civil fields; nullopt when any field is out of range (year 1-9999, month
    /// 1-12, day within that month including 29 February of leap years, hour 0-23, minute and second
    /// 0-59, millisecond 0-999).
    [[nodiscard]] static std::optional<DateTime> FromCivil(int year, int month, int day, int hour = 0,
                                                           int minute = 0, int second = 0,
                                                           int millisecond = 0,
                                                           DateTimeKind kind = DateTimeKind::Unspecified);

    /// 0001-01-01 00:00:00 and 9999-12-31 23:59:59.9999999, Unspecified.
    [[nodiscard]] static constexpr DateTime MinValue() { return DateTime(0, DateTimeKind::Unspecified); }
    [[nodiscard]] static constexpr DateTime MaxValue() {
        return DateTime(kMaxTicks, DateTimeKind::Unspecified);
    }

    /// Whether `year` has a 29 February (every 4th year, except centuries not divisible by 400).
    [[nodiscard]] static bool IsLeapYear(int year);
    /// Days in `month` of `year` (28-31); 0 when year or month is out of range.
    [[nodiscard]] static int DaysInMonth(int year, int month);

    /// 100-nanosecond ticks since 0001-01-01 00:00:00, in [0, kMaxTicks].
    [[nodiscard]] constexpr std::int64_t Ticks() const { return ticks_; }
    [[nodiscard]] constexpr DateTimeKind Kind() const { return kind_; }
    /// The same ticks with another kind (no conversion).
    [[nodiscard]] constexpr DateTime WithKind(DateTimeKind kind) const { return DateTime(ticks_, kind); }

    /// The civil fields, all at once or one by one.
    [[nodiscard]] Civil Fields() const;
    [[nodiscard]] int Year() const { return Fields().year; }
    [[nodiscard]] int Month() const { return Fields().month; }
    [[nodiscard]] int Day() const { return Fields().day; }
    [[nodiscard]] int Hour() const { return static_cast<int>(ticks_ / kTicksPerHour % 24); }
    [[nodiscard]] int Minute() const { return static_cast<int>(ticks_ / kTicksPerMinute % 60); }
    [[nodiscard]] int Second() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
    [[nodiscard]] int Millisecond() const { return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000); }
    /// 0 = Sunday ... 6 = Saturday.
    [[nodiscard]] int DayOfWeek() const { return static_cast<int>((ticks_ / kTicksPerDay + 1) % 7); }
    /// 1 for 1 January.
    [[nodiscard]] int DayOfYear() const;
    /// Midnight of the same day, same kind.
    [[nodiscard]] constexpr DateTime Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_); }

    /// Later by `ticks` (earlier when negative); clamps to [MinValue, MaxValue].
    [[nodiscard]] DateTime AddTicks(std::int64_t ticks) const;
    /// Later by `seconds`, rounded to the nearest tick; clamps to [MinValue, MaxValue]; NaN adds nothing.
    [[nodiscard]] DateTime AddSeconds(double seconds) const;
    /// Ticks from `earlier` to this one (negative when `earlier` is later); kinds are ignored.
    [[nodiscard]] constexpr std::int64_t TicksSince(DateTime earlier) const {
        return ticks_ - earlier.ticks_;
    }
    /// Seconds from `earlier` to this one (negative when `earlier` is later); kinds are ignored.
    [[nodiscard]] double SecondsSince(DateTime earlier) const {
        return static_cast<double>(TicksSince(earlier)) / static_cast<double>(kTicksPerSecond);
    }

    /// The 64-bit packing of .NET's DateTime.ToBinary: Unspecified gives the ticks, Utc the ticks with
    /// bit 62 set; Local converts the ticks to UTC by subtracting `utcOffset` (the device time zone's
    /// offset from UTC, east positive; clamped to less than a day), wraps a negative result by adding
    /// 2^62, and sets bit 63.
    [[nodiscard]] std::int64_t ToBinary(std::chrono::seconds utcOffset = std::chrono::seconds{0}) const;
    /// The inverse of ToBinary with the same `utcOffset`; nullopt for values no DateTime packs to.
    [[nodiscard]] static std::optional<DateTime> FromBinary(
        std::int64_t binary, std::chrono::seconds utcOffset = std::chrono::seconds{0});

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
    friend constexpr std::strong_ordering operator<=>(DateTime a, DateTime b) {
        return a.ticks_ <=> b.ticks_;
    }

private:
    constexpr DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {}

    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace engine
