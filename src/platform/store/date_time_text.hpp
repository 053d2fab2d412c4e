#pragma once

#include "platform/store/date_time.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace engine {

/// Date-time text as a device writes and reads it: the culture's general date and time form ("G"), and
/// the decimal forms of tick counts and packed binary values that the store keeps.
///
/// Cultures are named like "en-US" (case-insensitive); "" is the invariant culture. Known patterns:
///   ""      MM/dd/yyyy HH:mm:ss       en-US  M/d/yyyy h:mm:ss tt   en-GB  dd/MM/yyyy HH:mm:ss
///   de-DE   dd.MM.yyyy HH:mm:ss       fr-FR  dd/MM/yyyy HH:mm:ss   es-ES  d/M/yyyy H:mm:ss
///   ru-RU   dd.MM.yyyy H:mm:ss        ja-JP  yyyy/MM/dd H:mm:ss
/// An unknown culture uses the invariant pattern and logs one error line the first time it is named.
/// Nothing here throws; parse failures return nullopt without logging, so the
/// reader decides what a bad value means and logs it once.
class DateTimeText {
public:
    DateTimeText() = delete;  // a set of functions, not an object

    /// The "G" pattern used for `culture`.
    [[nodiscard]] static std::string_view Pattern(std::string_view culture);
    /// Whether `culture` has a pattern of its own (no fallback, no log line).
    [[nodiscard]] static bool IsKnownCulture(std::string_view culture);
    /// The names of the cultures with a pattern of their own, the invariant culture ("") first.
    [[nodiscard]] static std::vector<std::string> KnownCultures();

    /// `value` in the culture's "G" form, to the whole second (milliseconds are dropped), e.g.
    /// "12/23/2026 1:05:09 PM" in en-US. The kind is not written.
    [[nodiscard]] static std::string Format(DateTime value, std::string_view culture);

    /// Reads text in the culture's "G" form. Leading and trailing white space is allowed and a space of
    /// the pattern matches one or more; day, month, hour, minute and second take one or two digits, the
    /// year four; AM/PM designators (12-hour cultures only, required there) match in any letter case.
    /// Fields out of range (month 13, 30 February, 29 February of a common year, hour 24, 0 PM, minute
    /// 60) and trailing text fail. The result is Unspecified, like any text without a zone.
    [[nodiscard]] static std::optional<DateTime> Parse(std::string_view text, std::string_view culture);

    /// Parse in `culture` first, then in the invariant culture (for values written before the device
    /// culture changed); nullopt when neither reads it.
    [[nodiscard]] static std::optional<DateTime> ParseWithFallback(std::string_view text,
                                                                   std::string_view culture);

    /// The tick count of `value` as decimal text, e.g. "639336279090000000" for 2026-12-23 13:05:09.
    [[nodiscard]] static std::string FormatTicks(DateTime value);
    /// Reads decimal tick text (digits only, no sign or spaces) within [0, DateTime::kMaxTicks], giving a
    /// value of `kind`; nullopt otherwise.
    [[nodiscard]] static std::optional<DateTime> ParseTicks(std::string_view text,
                                                            DateTimeKind kind = DateTimeKind::Local);

    /// `value.ToBinary(utcOffset)` as signed decimal text.
    [[nodiscard]] static std::string FormatBinary(DateTime value,
                                                  std::chrono::seconds utcOffset = std::chrono::seconds{0});
    /// Reads signed decimal text written by FormatBinary with the same offset; nullopt otherwise.
    [[nodiscard]] static std::optional<DateTime> ParseBinary(
        std::string_view text, std::chrono::seconds utcOffset = std::chrono::seconds{0});
};

}  // namespace engine
