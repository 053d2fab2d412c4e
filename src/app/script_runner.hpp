#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace game::app {

/// Settings of one script run.
struct ScriptOptions {
    /// Folder of the store; empty means a fresh temporary folder, removed afterwards.
    std::string dataFolder;
    std::uint64_t seed = 1;
};

/// Runs a scenario script (one command a line) against the headless game, printing `ok N`,
/// `FAIL N: ...`, `ERROR N: ...` and a closing `P passed, F failed` line to `out`.
class ScriptRunner {
public:
    ScriptRunner(ScriptOptions options, std::ostream& out);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    /// Runs the whole script text; returns the process exit status (0 only when nothing failed and no
    /// error stopped the run).
    int Run(const std::string& scriptText);

    [[nodiscard]] int passed() const { return passed_; }
    /// The engine the script ran on; it lives until the runner is destroyed (null before Run).
    [[nodiscard]] engine::Engine* engine() const;
    [[nodiscard]] int failed() const { return failed_; }

private:
    struct State;

    /// Runs one line; false when an error stops the run (already printed).
    bool RunLine(int number, const std::vector<std::string>& words);

    ScriptOptions options_;
    std::ostream& out_;
    std::unique_ptr<State> state_;
    int passed_ = 0;
    int failed_ = 0;
};

/// Splits a script line into words: spaces separate, double quotes group (with \" and \\ escapes),
/// '#' outside quotes starts a comment. Returns false with `error` set on an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

}  // namespace game::app
