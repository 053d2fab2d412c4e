#include <CLI/CLI.hpp>

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/auto_player.hpp"
#include "app/script_runner.hpp"
#include "app/map_command.hpp"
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
    run->add_flag("--json", session.json, "JSON lines on standard output: one object per timeline entry, then the summary");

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
    return 2;
}
