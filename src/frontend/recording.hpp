#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace game::frontend {

/// One input of a player, as the window delivered it. Positions are window pixels (mouse) or fractions
/// of the window, 0 to 1 (fingers), so a replay hits the same buttons as the live session did.
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, Wheel, FingerDown, FingerUp, FingerMove, AdSkip, AdWatch };
    Kind kind = Kind::KeyDown;
    /// Key name (SDL's name, "W", "Left Shift", "Escape") for key events.
    std::string key;
    /// Mouse button (1 left, 2 middle, 3 right), wheel steps, or finger id.
    std::int64_t id = 0;
    float x = 0.f;
    float y = 0.f;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// An input applied before the engine frame `frame` ran (frames count from 0 at start-up).
struct TimedInput {
    std::uint64_t frame = 0;
    InputEvent event;

    friend bool operator==(const TimedInput&, const TimedInput&) = default;
};

/// Everything a replay needs to run the same frames: the seed, the device and the window the session
/// ran with, the wall clock it started at, its inputs in order, and the number of frames it ran.
struct Recording {
    static constexpr int kVersion = 1;
    std::uint64_t seed = 1;
    int width = 1280;
    int height = 720;
    int memoryMb = 4096;
    std::string culture = "en-US";
    bool online = true;
    /// The device clock at start-up, 100-ns ticks since 0001-01-01 (local time).
    std::int64_t clockTicks = 0;
    /// Seconds a shown advertisement stays up.
    double adSeconds = 5.0;
    std::vector<TimedInput> inputs;
    /// Frames the session ran; a replay stops after as many.
    std::uint64_t frames = 0;

    friend bool operator==(const Recording&, const Recording&) = default;
};

/// Writes the recording as text: a header line with the format's version, one setting a line, one
/// input a line ("<frame> <kind> <arguments>"), and a closing "end <frames>" line. Key names are quoted.
void WriteRecording(std::ostream& out, const Recording& recording);

/// Reads a recording written by WriteRecording. On failure returns nothing and sets `error` to one line
/// that says what is wrong and where: a file of another format version, a malformed line (with its
/// number), inputs out of frame order, or a file without its closing line (truncated).
[[nodiscard]] std::optional<Recording> ReadRecording(std::istream& in, std::string& error);

/// The word of an input kind in the file ("key-down", "finger-move", ...).
[[nodiscard]] const char* KindWord(InputEvent::Kind kind);

}  // namespace game::frontend
