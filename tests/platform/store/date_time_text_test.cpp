/*
 * Checks how DateTime values turn into text and back: as date text in the form of a named culture,
 * as a plain decimal tick count, and as a signed binary number that also carries the kind. Most
 * tests format a fixed moment, compare it with literal text, then parse that text and expect the
 * same moment. Rejection is tested through lists of bad strings, for which the parser has to
 * return an empty result. Unknown culture names are reported through the log, so the tests that
 * depend on this count error lines with a LogCapture.
 */
#include "platform/store/date_time_text.hpp"

#include "platform/log.hpp"

#include <gtest/gtest.h>

#include <random>

namespace engine {
namespace {

using namespace std::chrono_literals;

// The result is unwrapped without a check, so the arguments have to form a real date and time.
DateTime At(int y, int mo, int d, int h, int mi, int s) {
    return DateTime::FromCivil(y, mo, d, h, mi, s).value();
}

TEST(DateTimeText, EnUsWritesTheGeneralForm) {
    EXPECT_EQ(DateTimeText::Format(At(2026, 12, 23, 13, 5, 9), "en-US"), "12/23/2026 1:05:09 PM");
    EXPECT_EQ(DateTimeText::Parse("12/23/2026 1:05:09 PM", "en-US"), At(2026, 12, 23, 13, 5, 9));
    // Milliseconds are not written.
    const DateTime withMilliseconds = *DateTime::FromCivil(2026, 12, 23, 13, 5, 9, 750);
    // The fraction is cut off, not rounded: 9.750 seconds stays 09 and does not become 10.
    EXPECT_EQ(DateTimeText::Format(withMilliseconds, "en-US"), "12/23/2026 1:05:09 PM");
}

TEST(DateTimeText, TwelveHourClockEdges) {
    struct Case {
        int hour, minute, second;
        const char* text;
    };
    // Hour 0 is written as 12 AM and hour 12 as 12 PM; from 13 on, 12 is subtracted, so 23:59:59
    // becomes 11:59:59 PM.
    const Case cases[] = {
        {0, 0, 0, "1/2/2026 12:00:00 AM"},  {0, 59, 59, "1/2/2026 12:59:59 AM"},
        {1, 0, 0, "1/2/2026 1:00:00 AM"},   {11, 59, 59, "1/2/2026 11:59:59 AM"},
        {12, 0, 0, "1/2/2026 12:00:00 PM"}, {12, 30, 0, "1/2/2026 12:30:00 PM"},
        {13, 0, 0, "1/2/2026 1:00:00 PM"},  {23, 59, 59, "1/2/2026 11:59:59 PM"},
    };
    for (const Case& c : cases) {
        const DateTime value = At(2026, 1, 2, c.hour, c.minute, c.second);
        EXPECT_EQ(DateTimeText::Format(value, "en-US"), c.text);
        EXPECT_EQ(DateTimeText::Parse(c.text, "en-US"), value) << c.text;
    }
    EXPECT_EQ(DateTimeText::Parse("1/2/2026 12:00:00 am", "en-US"), At(2026, 1, 2, 0, 0, 0));
    EXPECT_EQ(DateTimeText::Parse("1/2/2026 1:00:00 pM", "en-US"), At(2026, 1, 2, 13, 0, 0));
    // The hour has to be 1 to 12 and the AM or PM complete. 13:00:00 PM is refused rather than
    // read as one o'clock, and a lone P does not count as PM.
    for (const char* bad :
         {"1/2/2026 0:00:00 AM", "1/2/2026 0:30:00 PM", "1/2/2026 13:00:00 PM", "1/2/2026 13:00:00",
          "1/2/2026 1:00:00", "1/2/2026 1:00:00 XM", "1/2/2026 1:00:00 P"}) {
        EXPECT_FALSE(DateTimeText::Parse(bad, "en-US")) << bad;
    }
}

// Each culture writes its own form, and reads back what it wrote.
TEST(DateTimeText, EveryCultureWritesItsPatternAndReadsItBack) {
    struct Case {
        const char* culture;
        const char* example;  // 2026-12-23 13:05:09
        const char* early;    // 0987-03-04 05:06:07: padding of each field
    };
    // Day 23 cannot pass for a month, so a swapped order shows up in the first text. The second
    // shows which fields are padded: es-ES pads neither day, month nor hour, ru-RU and ja-JP leave
    // only the hour unpadded, and the year keeps four digits throughout.
    const Case cases[] = {
        {"", "12/23/2026 13:05:09", "03/04/0987 05:06:07"},
        {"en-US", "12/23/2026 1:05:09 PM", "3/4/0987 5:06:07 AM"},
        {"en-GB", "23/12/2026 13:05:09", "04/03/0987 05:06:07"},
        {"de-DE", "23.12.2026 13:05:09", "04.03.0987 05:06:07"},
        {"fr-FR", "23/12/2026 13:05:09", "04/03/0987 05:06:07"},
        {"es-ES", "23/12/2026 13:05:09", "4/3/0987 5:06:07"},
        {"ru-RU", "23.12.2026 13:05:09", "04.03.0987 5:06:07"},
        {"ja-JP", "2026/12/23 13:05:09", "0987/03/04 5:06:07"},
    };
    // A fixed seed repeats the same values on each run with a given standard library, so a failure
    // can be reproduced.
    std::mt19937_64 random(20261223);
    std::uniform_int_distribution<std::int64_t> anyTicks(0, DateTime::kMaxTicks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.culture);
        EXPECT_TRUE(DateTimeText::IsKnownCulture(c.culture));
        EXPECT_EQ(DateTimeText::Format(At(2026, 12, 23, 13, 5, 9), c.culture), c.example);
        EXPECT_EQ(DateTimeText::Format(At(987, 3, 4, 5, 6, 7), c.culture), c.early);
        EXPECT_EQ(DateTimeText::Parse(c.example, c.culture), At(2026, 12, 23, 13, 5, 9));
        EXPECT_EQ(DateTimeText::Parse(c.early, c.culture), At(987, 3, 4, 5, 6, 7));
        for (int i = 0; i < 2000; ++i) {
            const std::int64_t ticks = anyTicks(random);
            // The text holds whole seconds only, so the remainder is removed first; otherwise the
            // parsed value would differ from the original. Rounding down also keeps the count
            // between 0 and kMaxTicks.
            const DateTime value = *DateTime::FromTicks(ticks - ticks % DateTime::kTicksPerSecond);
            const std::string text = DateTimeText::Format(value, c.culture);
            // An assertion, not an expectation: the first mismatch ends the test instead of
            // repeating for up to 2000 values.
            ASSERT_EQ(DateTimeText::Parse(text, c.culture), value) << text;
        }
    }
}

TEST(DateTimeText, CultureNamesIgnoreLetterCase) {
    LogCapture log;
    EXPECT_EQ(DateTimeText::Format(At(2026, 12, 23, 13, 5, 9), "EN-us"), "12/23/2026 1:05:09 PM");
    EXPECT_EQ(DateTimeText::Pattern("de-de"), "dd.MM.yyyy HH:mm:ss");
    // An unmatched name would fall back to the invariant form and log an error, so zero errors
    // shows that both spellings were recognised.
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST(DateTimeText, ReadingIsLenientOnlyAboutSpacesAndDigitCounts) {
    const DateTime expected = At(2026, 12, 3, 13, 5, 9);
    // Month, day, hour, minute and second may each have one or two digits, and any run of spaces,
    // tabs or newlines separates the parts or surrounds the text.
    for (const char* text : {"12/3/2026 1:05:09 PM", "12/03/2026 01:05:09 PM", "  12/3/2026   1:5:9 PM \n",
                             "12/3/2026\t1:05:09\tPM"}) {
        EXPECT_EQ(DateTimeText::Parse(text, "en-US"), expected) << text;
    }
    EXPECT_EQ(DateTimeText::Parse("3.12.2026 13:05:09", "de-DE"), expected);
}

TEST(DateTimeText, TextThatIsNotAValidDateInTheCultureDoesNotParse) {
    struct Case {
        const char* culture;
        const char* text;
    };
    // The whole text has to match: nothing may be missing, left over or separated differently. The
    // year needs exactly four digits and cannot be 0000, and the calendar is checked, so February
    // 29 fails in 2023.
    const Case cases[] = {
        {"en-US", ""},
        {"en-US", "   "},
        {"en-US", "garbage"},
        {"en-US", "12/23/2026"},
        {"en-US", "12/23/2026 1:05 PM"},
        {"en-US", "12/23/2026 1:05:09 PM x"},
        {"en-US", "12/23/2026 1:05:09 PMX"},
        {"en-US", "x12/23/2026 1:05:09 PM"},
        {"en-US", "13/23/2026 1:05:09 PM"},
        {"en-US", "0/23/2026 1:05:09 PM"},
        {"en-US", "2/30/2026 1:05:09 PM"},
        {"en-US", "2/29/2023 1:05:09 PM"},
        {"en-US", "12/23/2026 1:60:09 PM"},
        {"en-US", "12/23/2026 1:05:60 PM"},
        {"en-US", "12/23/26 1:05:09 PM"},
        {"en-US", "12/23/20260 1:05:09 PM"},
        {"en-US", "123/23/2026 1:05:09 PM"},
        {"en-US", "12-23-2026 1:05:09 PM"},
        {"en-US", "-1/23/2026 1:05:09 PM"},
        {"en-US", "12/23/0000 1:05:09 PM"},
        {"en-US", "23/12/2026 1:05:09 PM"},  // en-GB order: month 23
        {"", "23/12/2026 13:05:09"},         // en-GB text in the invariant culture
        {"en-GB", "12/23/2026 13:05:09"},    // invariant text in en-GB: month 23
        {"de-DE", "23.12.2026 24:00:00"},
        {"de-DE", "23.12.2026 1:05:09 PM"},
        {"de-DE", "23/12/2026 13:05:09"},
        {"ja-JP", "23/12/2026 13:05:09"},
        {"en-US", "\xef\xbc\x91/23/2026 1:05:09 PM"},  // a full-width digit
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DateTimeText::Parse(c.text, c.culture)) << '"' << c.culture << "\" " << c.text;
    }
}

// A value written before the device culture changed is read in the invariant culture; the device
// culture comes first where both would read it.
TEST(DateTimeText, ParseWithFallbackTriesTheInvariantCultureSecond) {
    EXPECT_EQ(DateTimeText::ParseWithFallback("12/23/2026 13:05:09", "de-DE"), At(2026, 12, 23, 13, 5, 9));
    // The en-US form needs AM or PM, so this 24-hour text is read only by the second attempt.
    EXPECT_EQ(DateTimeText::ParseWithFallback("12/23/2026 13:05:09", "en-US"), At(2026, 12, 23, 13, 5, 9));
    // Both cultures could read this text. Day first gives 1 February; the invariant culture would
    // have given 2 January.
    EXPECT_EQ(DateTimeText::ParseWithFallback("01/02/2026 10:00:00", "en-GB"), At(2026, 2, 1, 10, 0, 0));
    EXPECT_EQ(DateTimeText::ParseWithFallback("23.12.2026 13:05:09", "de-DE"), At(2026, 12, 23, 13, 5, 9));
    // Neither attempt works here: de-DE wants dots, and the invariant culture sees month 23.
    EXPECT_FALSE(DateTimeText::ParseWithFallback("23/12/2026 13:05:09", "de-DE"));
    EXPECT_FALSE(DateTimeText::ParseWithFallback("12/23/2026 1:05:09 PM", "de-DE"));
    EXPECT_FALSE(DateTimeText::ParseWithFallback("not a date", ""));
}

TEST(DateTimeText, AnUnknownCultureUsesTheInvariantFormAndIsReportedOnce) {
    // Names not used before in this process (the report is once per process), also under --gtest_repeat.
    static int run = 0;
    ++run;
    const std::string unknown = "xx-T" + std::to_string(run);
    const std::string another = "yy-T" + std::to_string(run);
    LogCapture log;
    EXPECT_FALSE(DateTimeText::IsKnownCulture(unknown));
    EXPECT_EQ(DateTimeText::Format(At(2026, 12, 23, 13, 5, 9), unknown), "12/23/2026 13:05:09");
    EXPECT_EQ(DateTimeText::Parse("12/23/2026 13:05:09", unknown), At(2026, 12, 23, 13, 5, 9));
    EXPECT_EQ(DateTimeText::ParseWithFallback("12/23/2026 13:05:09", unknown), At(2026, 12, 23, 13, 5, 9));
    // One line covers all the calls above with this name, including both parses.
    EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
    EXPECT_TRUE(log.Contains(unknown));
    EXPECT_EQ(DateTimeText::Format(At(2026, 12, 23, 13, 5, 9), another), "12/23/2026 13:05:09");
    EXPECT_EQ(log.ErrorCount(), 2) << "each unknown name is reported once";
}

TEST(DateTimeText, TickTextIsPlainDecimal) {
    const DateTime value = At(2026, 12, 23, 13, 5, 9).WithKind(DateTimeKind::Local);
    EXPECT_EQ(DateTimeText::FormatTicks(value), "639336279090000000");
    const std::optional<DateTime> back = DateTimeText::ParseTicks("639336279090000000");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
    // The digits hold no kind, yet the parsed value comes back as Local. This needs its own check
    // because equality of two DateTime values ignores the kind.
    EXPECT_EQ(back->Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTimeText::ParseTicks("0")->Ticks(), 0);
    EXPECT_EQ(DateTimeText::ParseTicks("3155378975999999999")->Ticks(), DateTime::kMaxTicks);
    // Only bare digits up to kMaxTicks are accepted. 3155378976000000000 is one tick too many, and
    // the last entry does not even fit in 64 bits.
    for (const char* bad :
         {"", "-1", "+5", " 5", "5 ", "12a", "0x10", "3155378976000000000", "99999999999999999999999"}) {
        EXPECT_FALSE(DateTimeText::ParseTicks(bad)) << bad;
    }
}

TEST(DateTimeText, BinaryTextRoundTripsEveryKind) {
    const DateTime value = At(2026, 12, 23, 13, 5, 9);
    // With a zero offset, a local time is its tick count with the top bit set: 639336279090000000
    // minus 2^63 gives this negative number.
    EXPECT_EQ(DateTimeText::FormatBinary(value.WithKind(DateTimeKind::Local), 0s), "-8584035757764775808");
    for (const DateTimeKind kind : {DateTimeKind::Unspecified, DateTimeKind::Utc, DateTimeKind::Local}) {
        // Writing and reading get the same offset, so a shift applied to a local time on the way
        // out has to be undone on the way back.
        const std::string text = DateTimeText::FormatBinary(value.WithKind(kind), 3h);
        const std::optional<DateTime> back = DateTimeText::ParseBinary(text, 3h);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, value);
        EXPECT_EQ(back->Kind(), kind);
    }
    // 9223372036854775808 is 2^63, one more than a signed 64-bit number can hold; the last entry
    // fits, but its ticks are one past kMaxTicks.
    for (const char* bad : {"", "x", "12 ", "9223372036854775808", "3155378976000000000"}) {
        EXPECT_FALSE(DateTimeText::ParseBinary(bad)) << bad;
    }
}

}  // namespace
}  // namespace engine
