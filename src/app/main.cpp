#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/auto_player.hpp"
#include "app/script_runner.hpp"
#include "app/map_command.hpp"
#include "app/play_command.hpp"
#include "platform/log.hpp"

namespace {

bool ReadFile(const std::string& path, std::string& text) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"gangcity: the headless open-world game"};
    app.require_subcommand(1);

    game::app::SessionOptions session;
    bool offline = false;
    CLI::App* run = app.add_subcommand("run", "play an automatic session and print its timeline");
    run->add_option("--seconds", session.seconds, "game time to play, in seconds")->check(CLI::PositiveNumber);
    run->add_option("--seed", session.seed, "random seed");
    run->add_option("--data", session.dataFolder, "the player's data folder (default: a temporary one)");
    run->add_option("--cache", session.cacheFolder,
                    "folder of derived data such as the navigation mesh (default: the one scripts share)");
    run->add_option("--memory", session.device.systemMemorySize, "device memory in MB")->check(CLI::PositiveNumber);
    run->add_option("--culture", session.device.culture, "device culture, such as en-US or de-DE");
    run->add_flag("--offline", offline, "the device has no network");
    run->add_option("--hash-every", session.hashEvery, "print the game's state hash every N frames")
        ->check(CLI::PositiveNumber);
    run->add_option("--remote-config", session.remoteConfig, "the remote configuration's source: a JSON file or an address");
    run->add_flag("--verbose", [](std::int64_t) { engine::Log::SetVerbose(true); }, "print information log lines");

    std::string scriptFile;
    game::app::ScriptOptions script;
    CLI::App* scriptCmd = app.add_subcommand("script", "run a scenario script");
    scriptCmd->add_option("FILE", scriptFile, "the script, or - for standard input")->required();
    scriptCmd->add_option("--data", script.dataFolder, "the store's folder (default: a fresh temporary one)");
    scriptCmd->add_option("--seed", script.seed, "random seed");

    game::app::MapOptions map;
    CLI::App* mapCmd = app.add_subcommand("map", "draw the city from above into a PNG file");
    mapCmd->add_option("--out", map.out, "the picture to write")->required();
    mapCmd->add_option("--size", map.pixels, "width and height in pixels")->check(CLI::Range(64, 8192));
    mapCmd->add_option("--script", map.script, "a scenario script to run first; its vehicles and people are drawn");
    mapCmd->add_option("--seed", map.seed, "random seed for the script");
    mapCmd->add_option("--city", map.city, "the city file (default: the game's own)");

    game::app::PlayOptions play;
    bool playOffline = false;
    std::string windowSize;
    CLI::App* playCmd = app.add_subcommand("play", "play the game in a window (or replay a recorded session)");
    playCmd->add_option("--seed", play.seed, "random seed");
    playCmd->add_option("--data", play.dataFolder, "the player's data folder (default: a temporary one)");
    playCmd->add_option("--window", windowSize, "window size as WxH (default 1280x720)");
    playCmd->add_option("--memory", play.device.systemMemorySize, "device memory in MB")->check(CLI::PositiveNumber);
    playCmd->add_option("--culture", play.device.culture, "device culture, such as en-US or de-DE");
    playCmd->add_flag("--offline", playOffline, "the device has no network");
    playCmd->add_option("--ad-seconds", play.adSeconds, "seconds an advertisement stays up")->check(CLI::NonNegativeNumber);
    playCmd->add_option("--record", play.recordFile, "write every input with its frame number to FILE");
    playCmd->add_option("--replay", play.replayFile, "play back a recorded session");
    playCmd->add_flag("--headless", play.headless, "with --replay: no window, the same frames");
    playCmd->add_option("--screenshot", play.screenshotFile, "save the window as a PNG file at frame --at");
    playCmd->add_option("--at", play.screenshotFrame, "the frame of the screenshot")->check(CLI::NonNegativeNumber);
    playCmd->add_flag("--software", play.software, "use the software renderer");
    playCmd->add_flag("--fast", play.fast, "a windowed replay runs as fast as it can");
    playCmd->add_option("--frames", play.maxFrames, "stop after this many frames");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    if (*run) {
        if (offline) session.device.reachability = engine::NetworkReachability::NotReachable;
        session.progress = isatty(STDERR_FILENO) != 0;
        return game::app::RunSession(session, std::cout);
    }
    if (*scriptCmd) {
        std::string text;
        if (!ReadFile(scriptFile, text)) {
            std::cerr << "gangcity: cannot read the script '" << scriptFile << "'\n";
            return 2;
        }
        game::app::ScriptRunner runner(script, std::cout);
        return runner.Run(text);
    }
    if (*mapCmd) return game::app::RunMapCommand(map, std::cerr);
    if (*playCmd) {
        if (!windowSize.empty()) {
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(windowSize.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
                h < 64 || w > 8192 || h > 8192) {
                std::cerr << "gangcity play: bad window size '" << windowSize << "' (WxH, 64 to 8192 each)\n";
                return 2;
            }
            play.width = w;
            play.height = h;
        }
        if (!play.screenshotFile.empty() && play.screenshotFrame < 0) {
            std::cerr << "gangcity play: --screenshot needs --at FRAME\n";
            return 2;
        }
        if (playOffline) play.device.reachability = engine::NetworkReachability::NotReachable;
        return game::app::RunPlay(play, std::cout, std::cerr);
    }
    return 2;
}
