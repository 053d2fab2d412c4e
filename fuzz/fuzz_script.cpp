// The scenario-script parser and runner on any text. Every line is split into words and matched against
// the word table; then the whole text runs, except for the words that load scenes, serve or fetch files,
// or let long stretches of time pass (they are what the scenario suites cover; here they would only slow
// the search down). The runner's output always ends with its summary line.
//
// Making an engine (its store, its folders) costs far more than running a short script, so the scripts
// run on one engine, made afresh every kFreshEngineEvery inputs: what a script finds left by the ones
// before it stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "app/exit_codes.hpp"
#include "app/game_hooks.hpp"
#include "app/script_runner.hpp"
#include "fuzz_common.hpp"
#include "platform/engine.hpp"

namespace {

constexpr int kFreshEngineEvery = 256;

std::filesystem::path g_folder;
std::unique_ptr<engine::Engine> g_engine;
int g_runs = 0;

engine::Engine& SharedEngine() {
    if (!g_engine || ++g_runs % kFreshEngineEvery == 0) {
        if (g_engine) g_engine->Quit();
        g_engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
        std::filesystem::create_directories(g_folder, ec);
        engine::EngineSettings settings;
        settings.dataFolder = g_folder.string();
        settings.cacheFolder = g_folder.string();
        g_engine = std::make_unique<engine::Engine>(settings);
        game::app::InstallGameServices(*g_engine);
    }
    return *g_engine;
}

bool Slow(const std::vector<std::string>& words) {
    if (words.empty()) return false;
    const std::string& w = words[0];
    return w == "scene" || w == "host" || w == "remote" || w == "app" || w == "advance" || w == "frames";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gangcity::fuzz::SilenceLog();
    // The engine's store is written at every flush: a memory-backed folder keeps that quick.
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    g_folder = base / ("gangcity-fuzz-script-" + std::to_string(::getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    bool runnable = true;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
        std::vector<std::string> words;
        std::string error;
        if (!game::app::SplitWords(line, words, error)) {
            if (error.empty()) std::abort();
            continue;
        }
        if (!words.empty()) (void)game::app::FindScriptCommand(words);
        if (Slow(words)) runnable = false;
    }
    if (!runnable || count > 64) return 0;
    std::ostringstream out;
    {
        game::app::ScriptOptions options;
        options.engine = &SharedEngine();
        game::app::ScriptRunner runner(options, out);
        // Every expectation held, one failed, or an error stopped the run; never a run that could not start.
        const int status = runner.Run(text);
        if (status != game::app::kExitOk && status != game::app::kExitFailed && status != game::app::kExitScriptError)
            std::abort();
    }
    const std::string printed = out.str();
    if (printed.find(" passed, ") == std::string::npos || printed.back() != '\n') std::abort();
    return 0;
}
