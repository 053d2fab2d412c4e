/*
 * Writes a DateTime as text and reads it back, either by a culture's pattern or as a decimal
 * integer. Format and ParseIn walk the same pattern from kCultures, one run of equal field letters
 * at a time, so a new field letter needs IsFieldLetter and both switches changed together. ParseIn
 * collects fields through a forward-only Reader and leaves calendar checks to DateTime::FromCivil.
 * Pattern text drops fractions of a second and the kind; the integer forms keep every tick.
 */
#include "platform/store/date_time_text.hpp"

#include "platform/log.hpp"

#include <array>
#include <charconv>
#include <mutex>
#include <set>

namespace engine {
namespace {

// A culture's general date-and-time pattern; the designators matter only to patterns with "tt".
struct Culture {
    std::string_view name;
    std::string_view pattern;
    std::string_view am = {};
    std::string_view pm = {};
};

// A pattern using "h" also needs "tt" and both designators, or ParseIn rejects every text for that
// culture.
constexpr std::array kCultures{
    Culture{"", "MM/dd/yyyy HH:mm:ss"},      Culture{"en-US", "M/d/yyyy h:mm:ss tt", "AM", "PM"},
    Culture{"en-GB", "dd/MM/yyyy HH:mm:ss"}, Culture{"de-DE", "dd.MM.yyyy HH:mm:ss"},
    Culture{"fr-FR", "dd/MM/yyyy HH:mm:ss"}, Culture{"es-ES", "d/M/yyyy H:mm:ss"},
    Culture{"ru-RU", "dd.MM.yyyy H:mm:ss"},  Culture{"ja-JP", "yyyy/MM/dd H:mm:ss"},
};
// Bound by position, so the invariant entry must stay first in the table.
constexpr const Culture& kInvariant = kCultures[0];

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

const Culture* FindCulture(std::string_view name) {
    for (const Culture& culture : kCultures) {
        if (EqualsIgnoringAsciiCase(culture.name, name))
            return &culture;
    }
    return nullptr;
}

// The returned reference points into the static table, so it and the views in it stay valid for
// the whole run. Each unknown spelling is logged once; the names seen are compared with case,
// unlike the lookup.
const Culture& CultureOrFallback(std::string_view name) {
    if (const Culture* culture = FindCulture(name))
        return *culture;
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        // emplace tells whether the name is new, so checking and recording are one step under the
        // lock. Logging happens after the lock is released.
        first = reported.emplace(name).second;
    }
    if (first)
        Log::Error("unknown culture \"{}\": date-time text uses the invariant culture", name);
    return kInvariant;
}

bool IsFieldLetter(char c) {
    return c == 'd' || c == 'M' || c == 'y' || c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
}

// Length of the run of `pattern[at]` starting at `at`.
std::size_t RunLength(std::string_view pattern, std::size_t at) {
    std::size_t end = at;
    while (end < pattern.size() && pattern[end] == pattern[at]) ++end;
    return end - at;
}

// minDigits pads but never cuts: 7 with a run of 2 gives "07", and 13 with a run of 1 stays "13".
void AppendNumber(std::string& out, int value, std::size_t minDigits) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto digits = static_cast<std::size_t>(result.ptr - buffer);
    if (digits < minDigits)
        out.append(minDigits - digits, '0');
    out.append(buffer, result.ptr);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A cursor over the text being parsed. Number, Literal and Word move it only when they succeed,
// with one exception that makes no difference: a failed read ends the parse.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void SkipSpaces() {
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    }
    [[nodiscard]] bool AtEnd() const { return at_ == text_.size(); }

    // Reads between `minDigits` and `maxDigits` ASCII digits; a longer run of digits fails.
    bool Number(std::size_t minDigits, std::size_t maxDigits, int& value) {
        std::size_t count = 0;
        int result = 0;
        while (at_ + count < text_.size() && IsDigit(text_[at_ + count])) {
            // Stops before the extra digit is added, so with the limits of 2 and 4 used here the
            // result can't overflow.
            if (++count > maxDigits)
                return false;
            result = result * 10 + (text_[at_ + count - 1] - '0');
        }
        if (count < minDigits)
            return false;
        at_ += count;
        value = result;
        return true;
    }

    bool Literal(char c) {
        // A space in the pattern matches one or more whitespace characters, but not none:
        // "3:05:09PM" fails against "h:mm:ss tt".
        if (c == ' ') {
            const std::size_t start = at_;
            SkipSpaces();
            return at_ > start;
        }
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    bool Word(std::string_view word) {
        // An empty designator would match anywhere without reading anything. Near the end substr
        // returns a shorter piece, which fails on its size.
        if (word.empty() || !EqualsIgnoringAsciiCase(text_.substr(at_, word.size()), word))
            return false;
        at_ += word.size();
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<DateTime> ParseIn(std::string_view text, const Culture& culture) {
    Reader reader(text);
    DateTime::Civil civil;
    // Stays -1 unless the pattern has an "h" field, which is how the 12-hour conversion below
    // knows whether to run.
    int hour12 = -1;
    std::optional<bool> pm;
    reader.SkipSpaces();
    const std::string_view pattern = culture.pattern;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (!IsFieldLetter(c)) {
            if (!reader.Literal(c))
                return std::nullopt;
            ++i;
            continue;
        }
        const std::size_t run = RunLength(pattern, i);
        i += run;
        bool ok = true;
        switch (c) {
            case 'y':
                // Exactly four digits, which Format produces for small years too, since "yyyy"
                // pads year 5 to "0005".
                ok = reader.Number(4, 4, civil.year);
                break;
            case 'M':
                // One or two digits are accepted whatever the run length, so "3/4/2024 9:05:00"
                // also parses under "dd/MM/yyyy HH:mm:ss".
                ok = reader.Number(1, 2, civil.month);
                break;
            case 'd':
                ok = reader.Number(1, 2, civil.day);
                break;
            case 'H':
                ok = reader.Number(1, 2, civil.hour);
                break;
            case 'h':
                ok = reader.Number(1, 2, hour12);
                break;
            case 'm':
                ok = reader.Number(1, 2, civil.minute);
                break;
            case 's':
                ok = reader.Number(1, 2, civil.second);
                break;
            case 't':
                if (reader.Word(culture.am)) {
                    pm = false;
                } else if (reader.Word(culture.pm)) {
                    pm = true;
                } else {
                    ok = false;
                }
                break;
            default:
                ok = false;
                break;
        }
        if (!ok)
            return std::nullopt;
    }
    reader.SkipSpaces();
    // Text left over after the pattern is an error, though trailing whitespace is allowed.
    if (!reader.AtEnd())
        return std::nullopt;
    if (hour12 >= 0) {
        if (!pm || hour12 < 1 || hour12 > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM is 0, 12 PM is 12 and
        // 3 PM is 15.
        civil.hour = hour12 % 12 + (*pm ? 12 : 0);
    }
    // Impossible dates such as 30 February come back as nullopt from here. The result is
    // Unspecified with zero milliseconds.
    return DateTime::FromCivil(civil.year, civil.month, civil.day, civil.hour, civil.minute, civil.second);
}

}  // namespace

std::string_view DateTimeText::Pattern(std::string_view culture) {
    return CultureOrFallback(culture).pattern;
}

bool DateTimeText::IsKnownCulture(std::string_view culture) {
    return FindCulture(culture) != nullptr;
}

std::vector<std::string> DateTimeText::KnownCultures() {
    std::vector<std::string> names;
    for (const Culture& culture : kCultures) names.emplace_back(culture.name);
    return names;
}

std::string DateTimeText::Format(DateTime value, std::string_view cultureName) {
    const Culture& culture = CultureOrFallback(cultureName);
    const DateTime::Civil civil = value.Fields();
    std::string out;
    out.reserve(32);
    const std::string_view pattern = culture.pattern;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (!IsFieldLetter(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t run = RunLength(pattern, i);
        i += run;
        switch (c) {
            case 'y':
                AppendNumber(out, civil.year, run);
                break;
            case 'M':
                AppendNumber(out, civil.month, run);
                break;
            case 'd':
                AppendNumber(out, civil.day, run);
                break;
            case 'H':
                AppendNumber(out, civil.hour, run);
                break;
            case 'h':
                // Hours 0 and 12 are both written as 12, and 13 as 1; the designator tells them
                // apart.
                AppendNumber(out, civil.hour % 12 == 0 ? 12 : civil.hour % 12, run);
                break;
            case 'm':
                AppendNumber(out, civil.minute, run);
                break;
            case 's':
                AppendNumber(out, civil.second, run);
                break;
            case 't':
                out.append(civil.hour < 12 ? culture.am : culture.pm);
                break;
            default:
                break;
        }
    }
    return out;
}

std::optional<DateTime> DateTimeText::Parse(std::string_view text, std::string_view culture) {
    return ParseIn(text, CultureOrFallback(culture));
}

// The given culture wins when both patterns fit: under en-GB, "03/04/2024 10:00:00" is 3 April.
// "04/13/2024 10:00:00" has no month 13 there, so the invariant pattern reads it as 13 April.
std::optional<DateTime> DateTimeText::ParseWithFallback(std::string_view text, std::string_view culture) {
    const Culture& own = CultureOrFallback(culture);
    if (auto parsed = ParseIn(text, own))
        return parsed;
    if (own.name.empty())
        return std::nullopt;
    return ParseIn(text, kInvariant);
}

std::string DateTimeText::FormatTicks(DateTime value) {
    return std::to_string(value.Ticks());
}

std::optional<DateTime> DateTimeText::ParseTicks(std::string_view text, DateTimeKind kind) {
    // from_chars would accept a minus sign, so the first character must be a digit.
    if (text.empty() || !IsDigit(text.front()))
        return std::nullopt;
    std::int64_t ticks = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // Fails on overflow and also on trailing characters, as in "12a".
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
        return std::nullopt;
    return DateTime::FromTicks(ticks, kind);
}

std::string DateTimeText::FormatBinary(DateTime value, std::chrono::seconds utcOffset) {
    return std::to_string(value.ToBinary(utcOffset));
}

// Unlike ParseTicks, this accepts a minus sign: Local values have bit 63 set and so are written as
// negative numbers. Pass the offset used for FormatBinary, or a Local time comes back shifted by
// the difference.
std::optional<DateTime> DateTimeText::ParseBinary(std::string_view text, std::chrono::seconds utcOffset) {
    std::int64_t binary = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), binary);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return DateTime::FromBinary(binary, utcOffset);
}

}  // namespace engine
