#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace game::app {

struct MapOptions {
    std::string out;
    int pixels = 2048;
    std::string script;
    /// The city file; empty means the game's own.
    std::string city;
    std::uint64_t seed = 1;
};

/// Draws the city (and, after a script, what moves in it) into a PNG file; returns the exit status.
int RunMapCommand(const MapOptions& options, std::ostream& err);

}  // namespace game::app
