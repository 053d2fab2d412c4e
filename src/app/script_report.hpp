#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace game::app {

/// How a script run reports its lines.
enum class ScriptReportFormat {
    /// `ok N`, `FAIL N: …`, `ERROR N: …`, dumps as they are, and `P passed, F failed`.
    Text,
    /// One JSON object a line: one per checked line, error and dump, then a summary object.
    Json,
    /// One JUnit XML document at the end: a test case per checked line, the error as an error case.
    Junit,
};

/// Receives what a script run finds, line by line, and writes it in one format.
class ScriptReporter {
public:
    virtual ~ScriptReporter() = default;
    /// `command` is the line as written (comments and outer spaces removed).
    virtual void Passed(int line, const std::string& command) = 0;
    /// `expected` is what the line asked for, `got` what was found.
    virtual void Failed(int line, const std::string& command, const std::string& expected, const std::string& got) = 0;
    /// An error that stops the run; line 0 when it happened before the first line.
    virtual void Error(int line, const std::string& command, const std::string& why) = 0;
    /// A readable dump (`print`, `list`): not checked.
    virtual void Output(int line, const std::string& command, const std::string& text) = 0;
    /// The end of the run with its exit status (see exit_codes.hpp).
    virtual void Finish(int passed, int failed, int exitCode) = 0;
};

/// A reporter writing `format` to `out`; `scriptName` names the script in the JUnit report.
[[nodiscard]] std::unique_ptr<ScriptReporter> MakeScriptReporter(ScriptReportFormat format, std::ostream& out,
                                                                 std::string scriptName);

}  // namespace game::app
