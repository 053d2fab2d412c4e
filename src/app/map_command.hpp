#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace game::app {

struct MapOptions {
    /// The picture's file; "-" writes it to standard output.
    std::string out;
    /// The city's edge in pixels; the picture adds its margins (legend, title, grid coordinates).
    int pixels = 2048;
    /// The script's file, for messages; its text is passed to RunMapCommand.
    std::string script;
    /// The city file; empty means the game's own.
    std::string city;
    std::uint64_t seed = 1;
    /// The script's data folder; empty: the runner makes a temporary one.
    std::string dataFolder;
};

/// Draws the city (and, after `scriptText` when the options name a script, what it leaves moving) as a PNG
/// picture, into the file `options.out` or onto `pngOut` for "-". Messages go to `err`. Returns the exit
/// status: kExitUsage for a city that cannot be loaded or a picture that cannot be written; the script's
/// own status when it failed (the picture is still drawn, and the message says so).
int RunMapCommand(const MapOptions& options, const std::string& scriptText, std::ostream& pngOut, std::ostream& err);

}  // namespace game::app
