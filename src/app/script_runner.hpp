#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_report.hpp"

namespace engine {
class Engine;
}

namespace game::app {

/// Settings of one script run.
struct ScriptOptions {
    /// Folder of the store; empty means a fresh temporary folder, removed afterwards.
    std::string dataFolder;
    std::uint64_t seed = 1;
    /// The city the gameplay scene stands in; empty: the game's own.
    std::string cityFile;
    ScriptReportFormat format = ScriptReportFormat::Text;
    /// The script's name in reports that carry one (the JUnit test suite).
    std::string name = "script";
    /// Runs on this engine instead of a fresh one (then `dataFolder` and `seed` are the engine's own, and
    /// the engine outlives the run): for a caller that runs many scripts in one process, such as the
    /// fuzzing harness. A script then finds what the scripts before it left in the engine.
    engine::Engine* engine = nullptr;
};

/// One line being run: its words, the engine, and the runner's state (defined with the runner).
struct ScriptLine;

/// One command of the script language. A line runs the command whose `word` matches its first words
/// (the longest such word when several do) and must then carry `arity` more words (at least that many
/// when `variadic`); otherwise it is an error that shows `usage`.
struct ScriptCommand {
    /// One or more words, separated by spaces; a word may list alternatives ("rewarded|banner").
    std::string_view word;
    std::size_t arity;
    /// The command as docs/scenario.md writes it, letter for letter: the word, then one word per
    /// argument (upper case for a value, lower-case alternatives for a choice), `[ARG…]` last when
    /// variadic.
    std::string_view usage;
    void (*handler)(ScriptLine& line);
    bool variadic = false;
};

/// Every command, in the order docs/scenario.md lists them.
[[nodiscard]] std::span<const ScriptCommand> ScriptCommands();

/// The command that runs `words` (see ScriptCommand), or null when no command's word matches.
[[nodiscard]] const ScriptCommand* FindScriptCommand(const std::vector<std::string>& words);

/// Runs a scenario script (one command a line) against the headless game, printing `ok N`,
/// `FAIL N: ...`, `ERROR N: ...` and a closing `P passed, F failed` line to `out` (or the same findings as
/// JSON lines or a JUnit report, as `options.format` says).
class ScriptRunner {
public:
    ScriptRunner(ScriptOptions options, std::ostream& out);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    /// Runs the whole script text; returns the process exit status: kExitOk when every expectation held,
    /// kExitScriptError when an error stopped the run, kExitFailed otherwise (see exit_codes.hpp).
    int Run(const std::string& scriptText);

    [[nodiscard]] int passed() const { return passed_; }
    /// The engine the script ran on; it lives until the runner is destroyed (null before Run).
    [[nodiscard]] engine::Engine* engine() const;
    [[nodiscard]] int failed() const { return failed_; }

private:
    friend struct ScriptLine;
    struct State;

    /// Makes the run's own engine, with a fresh temporary data folder unless one is given; false (with
    /// the error reported) when there is no temporary folder to be had.
    bool MakeEngine();
    /// Runs the script's lines one by one on the prepared engine.
    int RunLines(const std::string& scriptText);
    /// Runs one line; false when an error stops the run (already printed).
    bool RunLine(int number, const std::string& command, const std::vector<std::string>& words);

    ScriptOptions options_;
    std::unique_ptr<ScriptReporter> report_;
    std::unique_ptr<State> state_;
    int passed_ = 0;
    int failed_ = 0;
};

/// Splits a script line into words: spaces separate, double quotes group (with \" and \\ escapes),
/// '#' outside quotes starts a comment. Returns false with `error` set on an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

}  // namespace game::app
