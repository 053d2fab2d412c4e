#pragma once

namespace game::app {

/// The exit status of every `gangcity` subcommand; docs/scenario.md and `--help` list them.
enum ExitCode : int {
    /// Everything ran and every expectation held.
    kExitOk = 0,
    /// An expectation failed (a script's `FAIL` line, a session that did not reach its play time).
    kExitFailed = 1,
    /// A usage error or an unreadable input: a bad argument, a missing, empty or unreadable file, a
    /// folder that cannot be made or written, an unusable temporary folder.
    kExitUsage = 2,
    /// An error in a script stopped its run (its `ERROR` line).
    kExitScriptError = 3,
};

}  // namespace game::app
