#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "frontend/recording.hpp"
#include "platform/device.hpp"

namespace engine {
class Engine;
}

namespace game::app {

/// Settings of `gangcity play`.
struct PlayOptions {
    std::uint64_t seed = 1;
    /// The player's data folder; empty: a fresh temporary one, removed afterwards.
    std::string dataFolder;
    int width = 1280;
    int height = 720;
    engine::DeviceSettings device;
    /// Seconds a shown advertisement stays up before it closes by itself.
    double adSeconds = 5.0;
    /// Write every input with its frame to this file.
    std::string recordFile;
    /// Play this recording back instead of reading the player's inputs.
    std::string replayFile;
    /// No window: the replay's frames run without drawing (a screenshot is still drawn in memory).
    bool headless = false;
    /// Save the frame `screenshotFrame` as a PNG file.
    std::string screenshotFile;
    std::int64_t screenshotFrame = -1;
    /// The software renderer even where an accelerated one exists.
    bool software = false;
    /// A windowed replay runs as fast as it can instead of in real time, showing frames at the display's
    /// rate (the screenshot frame is always drawn).
    bool fast = false;
    /// Stop after this many frames (0: until the window closes or the replay ends).
    std::uint64_t maxFrames = 0;
    /// A player made of code (tests, tools): asked before each frame of a live game for the inputs it
    /// gives, which are then applied and recorded as the window's would be; it returns false to end the
    /// game. With it a live game may run headless.
    std::function<bool(engine::Engine&, std::vector<frontend::InputEvent>&)> player;
    /// Called when play ends, before the game quits, with the engine (to look at the game's state).
    std::function<void(engine::Engine&)> atEnd;
};

/// Runs the game in a window (or a replay, windowed or headless) and prints "state hash <hex>" when it
/// ends. Errors (a bad recording, no display) go to `err` with exit status 2.
int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace game::app
