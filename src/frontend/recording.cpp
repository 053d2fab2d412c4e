/*
 * Turns a play session into line-based text and parses that text back, one line at a time. The
 * writer and the reader share one table of kind words and the same tests for which kinds carry a
 * key or a point, so an input's arguments are chosen alike on both sides. The reader splits a line
 * into words, picks a branch by the first word and treats a word it does not know as a frame
 * number. It stops at the first fault and hands back nothing, so a caller does not get a
 * half-filled recording.
 */
#include "frontend/recording.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <string_view>

namespace game::frontend {

namespace {

// First word of the file; the reader compares it exactly and refuses the text if it differs.
constexpr std::string_view kMagic = "gangcity-play-recording";

// Pairs a kind with its word in the file.
struct KindInfo {
    InputEvent::Kind kind;
    const char* word;
};

// Searched by kind when writing and by word when reading, so both columns must stay free of
// duplicates. A new kind needs a row here, or it is written as "?", which the reader rejects.
constexpr KindInfo kKinds[] = {
    {InputEvent::Kind::KeyDown, "key-down"},       {InputEvent::Kind::KeyUp, "key-up"},
    {InputEvent::Kind::MouseDown, "mouse-down"},   {InputEvent::Kind::MouseUp, "mouse-up"},
    {InputEvent::Kind::MouseMove, "mouse-move"},   {InputEvent::Kind::Wheel, "wheel"},
    {InputEvent::Kind::FingerDown, "finger-down"}, {InputEvent::Kind::FingerUp, "finger-up"},
    {InputEvent::Kind::FingerMove, "finger-move"}, {InputEvent::Kind::AdSkip, "ad-skip"},
    {InputEvent::Kind::AdWatch, "ad-watch"},
};

// Kinds whose one argument is a quoted key name.
bool IsKey(InputEvent::Kind k) { return k == InputEvent::Kind::KeyDown || k == InputEvent::Kind::KeyUp; }
// Kinds written with three arguments: id, x and y. Writer and reader both branch on this, so a
// change here alters the file's layout.
bool HasPoint(InputEvent::Kind k) {
    return k == InputEvent::Kind::MouseDown || k == InputEvent::Kind::MouseUp || k == InputEvent::Kind::MouseMove ||
           k == InputEvent::Kind::FingerDown || k == InputEvent::Kind::FingerUp || k == InputEvent::Kind::FingerMove;
}

// Puts a backslash before quotes and backslashes so that Words can undo it: a"b becomes "a\"b".
// The quotes are written even around a plain or empty name, which keeps names with spaces in one
// word.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

/// Splits a line into words; a word in double quotes may hold spaces (\" and \\ escape). False on an
/// unterminated quote.
bool Words(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a space, so lines ending in CR LF split the same way.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // The character after a backslash is taken as it is. The bound check leaves a
                // backslash at the very end of the line to the last branch, which stores it, and
                // the missing quote then fails the line.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word.push_back(line[i + 1]);
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word.push_back(line[i++]);
                }
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
        }
        // An empty pair of quotes still yields a word, an empty one, so the word counts checked by
        // the reader hold. For example 12 key-down "Left Shift" gives three words: 12, key-down
        // and Left Shift.
        words.push_back(std::move(word));
    }
    return true;
}

// Succeeds only if the whole word is a number that fits T: "12x", "+5" and an empty word fail, as
// does "-1" for an unsigned T.
template <typename T>
bool ParseInt(const std::string& s, T& value) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, value);
    return ec == std::errc() && p == end;
}

bool ParseReal(const std::string& s, double& value) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, value);
    // from_chars also accepts "inf" and "nan", hence the finite test.
    return ec == std::errc() && p == end && std::isfinite(value);
}

}  // namespace

const char* KindWord(InputEvent::Kind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return k.word;
    // Reached for a kind without a row in the table.
    return "?";
}

void WriteRecording(std::ostream& out, const Recording& r) {
    out << kMagic << " " << Recording::kVersion << "\n";
    out << "seed " << r.seed << "\n";
    out << "window " << r.width << " " << r.height << "\n";
    out << "memory " << r.memoryMb << "\n";
    out << "culture " << Quoted(r.culture) << "\n";
    out << "online " << (r.online ? "true" : "false") << "\n";
    out << "clock " << r.clockTicks << "\n";
    // The shortest text that reads back as the same double, whatever precision the stream is set
    // to.
    out << "ad-seconds " << fmt::format("{}", r.adSeconds) << "\n";
    for (const TimedInput& t : r.inputs) {
        const InputEvent& e = t.event;
        out << t.frame << " " << KindWord(e.kind);
        if (IsKey(e.kind)) {
            out << " " << Quoted(e.key);
        } else if (HasPoint(e.kind)) {
            // Shortest text that reads back as the same float.
            out << " " << e.id << " " << fmt::format("{}", e.x) << " " << fmt::format("{}", e.y);
        } else if (e.kind == InputEvent::Kind::Wheel) {
            // The wheel's steps travel in the id field and may be negative.
            out << " " << e.id;
        }
        // The ad kinds have no arguments, so their lines end after the kind.
        out << "\n";
    }
    out << "end " << r.frames << "\n";
}

std::optional<Recording> ReadRecording(std::istream& in, std::string& error) {
    Recording r;
    std::string line;
    std::vector<std::string> w;
    int number = 0;
    // Stores the message and gives the empty result to return. The number is still 0 before the
    // first line is read, so an empty input is reported without a line number.
    auto fail = [&](const std::string& why) {
        error = number > 0 ? fmt::format("line {}: {}", number, why) : why;
        return std::nullopt;
    };

    if (!std::getline(in, line)) return fail("the recording is empty");
    ++number;
    // The header is checked before anything else, so a foreign file is refused without its lines
    // being interpreted.
    if (!Words(line, w) || w.size() != 2 || w[0] != kMagic) return fail("not a gangcity play recording");
    int version = 0;
    if (!ParseInt(w[1], version)) return fail("bad format version '" + w[1] + "'");
    if (version != Recording::kVersion)
        return fail(fmt::format("the recording is of format version {}; this program reads version {}", version,
                                Recording::kVersion));

    bool ended = false;
    // Frame of the latest input, for the order check below.
    std::uint64_t lastFrame = 0;
    while (std::getline(in, line)) {
        ++number;
        if (ended) {
            // Blank lines may follow the closing line; any other text may not.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return fail("text after the closing line");
        }
        if (!Words(line, w)) return fail("unterminated quote");
        if (w.empty()) continue;
        const std::string& head = w[0];
        auto need = [&](std::size_t n) { return w.size() == n; };
        // Settings are recognised by name, so their order is free, a repeated one overwrites the
        // earlier, and one left out keeps the default of Recording.
        if (head == "seed") {
            if (!need(2) || !ParseInt(w[1], r.seed)) return fail("expected: seed N");
        } else if (head == "window") {
            if (!need(3) || !ParseInt(w[1], r.width) || !ParseInt(w[2], r.height) || r.width < 64 || r.height < 64 ||
                r.width > 8192 || r.height > 8192)
                return fail("expected: window W H (64 to 8192 pixels each)");
        } else if (head == "memory") {
            if (!need(2) || !ParseInt(w[1], r.memoryMb) || r.memoryMb <= 0) return fail("expected: memory MB");
        } else if (head == "culture") {
            if (!need(2)) return fail("expected: culture NAME");
            r.culture = w[1];
        } else if (head == "online") {
            if (!need(2) || (w[1] != "true" && w[1] != "false")) return fail("expected: online true|false");
            r.online = w[1] == "true";
        } else if (head == "clock") {
            if (!need(2) || !ParseInt(w[1], r.clockTicks) || r.clockTicks < 0) return fail("expected: clock TICKS");
        } else if (head == "ad-seconds") {
            if (!need(2) || !ParseReal(w[1], r.adSeconds) || r.adSeconds < 0) return fail("expected: ad-seconds S");
        } else if (head == "end") {
            if (!need(2) || !ParseInt(w[1], r.frames)) return fail("expected: end FRAMES");
            // Frames count from 0, so an input at frame 10 needs an end of at least 11.
            if (!r.inputs.empty() && r.frames <= r.inputs.back().frame)
                return fail(fmt::format("the session ends at frame {}, before its last input", r.frames));
            ended = true;
        } else {
            TimedInput t;
            // Not a setting, so the line has to be an input and its first word a frame number.
            if (!ParseInt(head, t.frame)) return fail("unknown word '" + head + "'");
            if (w.size() < 2) return fail("an input without its kind");
            const KindInfo* kind = nullptr;
            for (const KindInfo& k : kKinds)
                if (w[1] == k.word) kind = &k;
            if (!kind) return fail("unknown input kind '" + w[1] + "'");
            t.event.kind = kind->kind;
            if (IsKey(kind->kind)) {
                if (!need(3) || w[2].empty()) return fail(std::string("expected: FRAME ") + kind->word + " \"KEY\"");
                t.event.key = w[2];
            } else if (HasPoint(kind->kind)) {
                double x = 0, y = 0;
                if (!need(5) || !ParseInt(w[2], t.event.id) || !ParseReal(w[3], x) || !ParseReal(w[4], y))
                    return fail(std::string("expected: FRAME ") + kind->word + " ID X Y");
                t.event.x = static_cast<float>(x);
                t.event.y = static_cast<float>(y);
            } else if (kind->kind == InputEvent::Kind::Wheel) {
                if (!need(3) || !ParseInt(w[2], t.event.id)) return fail("expected: FRAME wheel STEPS");
            } else if (!need(2)) {
                return fail(std::string("expected: FRAME ") + kind->word);
            }
            // Equal frames are fine, since several inputs may come before one frame; going back is
            // not.
            if (!r.inputs.empty() && t.frame < lastFrame) return fail("an input out of frame order");
            lastFrame = t.frame;
            r.inputs.push_back(std::move(t));
        }
    }
    // Running out of lines without the closing one means that inputs may be lost, so the part read
    // is not returned.
    if (!ended) return fail("the recording is truncated: it has no closing 'end' line");
    if (in.bad()) return fail("the recording could not be read");
    return r;
}

}  // namespace game::frontend
