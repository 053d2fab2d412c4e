#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/run_networks.hpp"
#include "platform/device.hpp"

namespace game::app {

/// Settings of the headless main job.
struct SessionOptions {
    double seconds = 600;  // game time to play in the gameplay scene
    std::uint64_t seed = 1;
    std::string dataFolder;  // empty: a fresh temporary folder, removed afterwards
    std::string cacheFolder;  // derived data (the navigation mesh); empty: the cache scripts share
    engine::DeviceSettings device;
    bool progress = false;  // a progress line on standard error
    bool json = false;      // JSON lines (one object per timeline entry, then the summary) instead of text
    int hashEvery = 0;      // > 0: a "state hash" line in the timeline every that many frames
    std::string remoteConfig;  // the remote configuration's source (a file or an address); empty: the game's own
    std::string cityFile;      // the city the gameplay scene stands in; empty: the game's own
    RunAds ads = RunAds::Ready;  // how the simulated advertising networks answer
};

/// Plays one automatic session: the title scene, the menu, then the gameplay scene for the asked game
/// time, answering whatever panel covers play. Prints a readable timeline and a summary to `out` (or, with
/// `json`, JSON lines: see docs/run.md); the summary ends with the state hash of the game (see
/// GameStateHash) as play stopped, before the quit.
/// Returns the process exit status.
int RunSession(const SessionOptions& options, std::ostream& out);

}  // namespace game::app
