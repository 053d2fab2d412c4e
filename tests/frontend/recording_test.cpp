/*
 * Writes recordings of play to text and reads them back, checking both directions. Sample() builds
 * one recording, Text() turns it into the file's text, and ReadRecording parses that text or fills
 * in an error. The refusal cases are cut and spliced from the same good text, so a change to the
 * sample also changes what they feed the reader.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "frontend/recording.hpp"

namespace game::frontend {
namespace {

// The values are chosen to strain the text form: two inputs share frame 3, a finger id needs more
// than 32 bits, 0.8f has no exact binary value, and one key holds quotes and a backslash.
Recording Sample() {
    Recording r;
    r.seed = 7;
    r.width = 1024;
    r.height = 600;
    r.memoryMb = 3000;
    r.culture = "de-DE";
    r.online = false;
    r.clockTicks = 639000000000000000LL;
    r.adSeconds = 2.5;
    r.inputs = {
        {3, {InputEvent::Kind::KeyDown, "Left Shift"}},
        {3, {InputEvent::Kind::MouseDown, "", 1, 640.5f, 301.25f}},
        {9, {InputEvent::Kind::FingerMove, "", 123456789012345LL, 0.125f, 0.8f}},
        {12, {InputEvent::Kind::Wheel, "", -1}},
        {20, {InputEvent::Kind::AdSkip, ""}},
        {21, {InputEvent::Kind::KeyUp, "\"quoted\\key\""}},
    };
    // Must lie beyond the last input's frame, 21, or the reader refuses the file.
    r.frames = 40;
    return r;
}

std::string Text(const Recording& r) {
    std::ostringstream out;
    WriteRecording(out, r);
    return out.str();
}

TEST(Recording, ReadsBackWhatItWrote) {
    const Recording r = Sample();
    std::istringstream in(Text(r));
    std::string error;
    auto read = ReadRecording(in, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, r);
}

TEST(Recording, BadFilesAreRefusedWithWhatIsWrong) {
    const std::string good = Text(Sample());
    const std::string header = good.substr(0, good.find('\n') + 1);
    const std::string body = good.substr(header.size());
    const std::string withoutEnd = good.substr(0, good.rfind("end "));
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"not a recording", "hello world\n" + body, "not a gangcity play recording"},
        {"another version", "gangcity-play-recording 2\n" + body, "format version 2; this program reads version 1"},
        {"truncated before its end", withoutEnd, "truncated"},
        {"cut in the middle of a line", withoutEnd.substr(0, withoutEnd.size() - 3), "line 14"},
        {"malformed input", header + "seed 7\n5 key-down\nend 9\n", "line 3: expected: FRAME key-down \"KEY\""},
        {"unknown kind", header + "5 jump 1 2 3\nend 9\n", "line 2: unknown input kind 'jump'"},
        {"bad number", header + "5 mouse-down 1 abc 3\nend 9\n", "line 2"},
        {"inputs out of order", header + "5 wheel 1\n4 wheel 1\nend 9\n", "line 3: an input out of frame order"},
        {"ends before its last input", header + "5 wheel 1\nend 5\n", "before its last input"},
        {"text after the end", good + "5 wheel 1\n", "after the closing line"},
        {"window too small", header + "window 10 10\nend 1\n", "line 2: expected: window W H"},
        {"unterminated quote", header + "1 key-down \"W\nend 2\n", "line 2: unterminated quote"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::string error;
        EXPECT_FALSE(ReadRecording(in, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace game::frontend
