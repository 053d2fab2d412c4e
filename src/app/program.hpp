#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace game::app {

/// The streams of one run of the program.
struct ProgramIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    /// Whether standard error is a terminal: the session's progress line is drawn only there.
    bool errIsTerminal = false;
};

/// The `gangcity` program: reads `args` (the program's name first, as in argv), runs the subcommand and
/// returns the exit status (exit_codes.hpp). Bad arguments and unreadable inputs are reported on `err` with
/// the argument and the reason, and give kExitUsage.
int RunProgram(const std::vector<std::string>& args, const ProgramIo& io);

/// What `gangcity script` and `map --script` read as the script FILE ("-": `in`): false, with the reason
/// naming the file, for a missing or unreadable file, a folder, or a script without any command.
bool ReadScriptFile(const std::string& path, std::istream& in, std::string& text, std::string& error);

/// Checks a `--data`-style folder for `option`: it is made when missing and must be a folder this user can
/// write in. False with the reason ("--data '/x' is a file, not a folder").
bool CheckWritableFolder(const std::string& option, const std::string& folder, std::string& error);

}  // namespace game::app
