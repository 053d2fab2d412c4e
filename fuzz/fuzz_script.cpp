// The scenario-script parser and runner on any text. Every line is split into words and matched against
// the word table; then the whole text runs on a fresh engine, except for the words that load scenes,
// serve or fetch files, or let long stretches of time pass (they are what the scenario suites cover;
// here they would only slow the search down). The runner's output always ends with its summary line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_runner.hpp"
#include "fuzz_common.hpp"

namespace {

bool Slow(const std::vector<std::string>& words) {
    if (words.empty()) return false;
    const std::string& w = words[0];
    return w == "scene" || w == "host" || w == "remote" || w == "app" || w == "advance" || w == "frames";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gangcity::fuzz::SilenceLog();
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
        game::app::ScriptRunner runner({}, out);
        const int status = runner.Run(text);
        if (status != 0 && status != 1) std::abort();
    }
    const std::string printed = out.str();
    if (printed.find(" passed, ") == std::string::npos || printed.back() != '\n') std::abort();
    return 0;
}
