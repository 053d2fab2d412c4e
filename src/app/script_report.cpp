/*
 * Turns the results of a script run into one of three output formats behind a common interface.
 * The runner sends results in line order and ends with a single Finish, which writes the totals
 * and flushes the stream. The text and JSON reporters write each result as it arrives, so a reader
 * can follow the run; the JUnit reporter holds everything until Finish, because its opening tags
 * carry the totals. The reporters keep a reference to the stream, which therefore has to outlive
 * them.
 */
#include "app/script_report.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <vector>

namespace game::app {
namespace {

// Drops the command text and identifies a line by its number alone.
class TextReporter : public ScriptReporter {
public:
    explicit TextReporter(std::ostream& out) : out_(out) {}
    void Passed(int line, const std::string&) override { out_ << "ok " << line << "\n"; }
    void Failed(int line, const std::string&, const std::string& expected, const std::string& got) override {
        out_ << "FAIL " << line << ": " << expected << ", got " << got << "\n";
    }
    void Error(int line, const std::string&, const std::string& why) override {
        out_ << "ERROR " << line << ": " << why << "\n";
    }
    // The dump is written as given, with no line break added, so the caller's text has to end its
    // own last line.
    void Output(int, const std::string&, const std::string& text) override { out_ << text; }
    void Finish(int passed, int failed, int) override {
        // An error is absent from these totals; it shows only as its own ERROR line above them.
        out_ << passed << " passed, " << failed << " failed\n";
        out_.flush();
    }

private:
    std::ostream& out_;
};

// Writes each result as a complete object on its own line, so output cut short by a crash is still
// readable up to the last line.
class JsonReporter : public ScriptReporter {
public:
    explicit JsonReporter(std::ostream& out) : out_(out) {}
    void Passed(int line, const std::string& command) override {
        Write({{"line", line}, {"result", "ok"}, {"command", command}});
    }
    void Failed(int line, const std::string& command, const std::string& expected, const std::string& got) override {
        Write({{"line", line}, {"result", "fail"}, {"command", command}, {"expected", expected}, {"got", got}});
    }
    void Error(int line, const std::string& command, const std::string& why) override {
        // Set to one instead of counted up, because an error ends the run and no second one
        // follows.
        errors_ = 1;
        Write({{"line", line}, {"result", "error"}, {"command", command}, {"error", why}});
    }
    void Output(int line, const std::string& command, const std::string& text) override {
        Write({{"line", line}, {"result", "output"}, {"command", command}, {"text", text}});
    }
    void Finish(int passed, int failed, int exitCode) override {
        Write({{"result", "summary"}, {"passed", passed}, {"failed", failed}, {"errors", errors_}, {"exit", exitCode}});
        out_.flush();
    }

private:
    // The indent of -1 keeps the object on a single line; line feeds inside strings are escaped by
    // the library, so one line is one object.
    void Write(const nlohmann::json& object) {
        // Invalid UTF-8 in a script's text is replaced rather than stopping the report.
        out_ << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    std::ostream& out_;
    int errors_ = 0;
};

// Escapes text for both attribute values and element content. Line feeds and tabs become character
// references because an XML parser turns raw ones in an attribute into spaces. A carriage return
// falls under the default case and becomes a question mark. For example, a<b & "c" becomes a&lt;b
// &amp; &quot;c&quot;.
std::string Xml(const std::string& text) {
    std::string out;
    // Unsigned, so that the bytes of a multi-byte UTF-8 character, which are 0x80 or more, do not
    // compare as negative and fall below 0x20.
    for (unsigned char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\n': out += "&#10;"; break;
            case '\t': out += "&#9;"; break;
            default:
                // XML 1.0 has no place for the other control characters, not even escaped.
                if (c < 0x20) out += '?';
                else out += static_cast<char>(c);
        }
    }
    return out;
}

// Collects cases and dumps in memory. If Finish is not called, nothing is written at all.
class JunitReporter : public ScriptReporter {
public:
    JunitReporter(std::ostream& out, std::string name) : out_(out), name_(std::move(name)) {}
    void Passed(int line, const std::string& command) override { cases_.push_back({line, command, "", ""}); }
    void Failed(int line, const std::string& command, const std::string& expected, const std::string& got) override {
        cases_.push_back({line, command, "failure", expected + ", got " + got});
    }
    void Error(int line, const std::string& command, const std::string& why) override {
        cases_.push_back({line, command, "error", why});
    }
    void Output(int, const std::string&, const std::string& text) override { output_ += text; }
    void Finish(int passed, int failed, int) override {
        int errors = 0;
        // Errors are counted from the cases, since Finish is given only the passed and failed
        // totals.
        for (const Case& c : cases_) errors += c.kind == "error";
        // The total includes errors so that it equals the number of test cases: 5 passed, 1 failed
        // and 1 error give tests="7". Dumps are not cases and do not count.
        const std::string counts = fmt::format("tests=\"{}\" failures=\"{}\" errors=\"{}\"", passed + failed + errors, failed, errors);
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ << "<testsuites " << counts << ">\n";
        out_ << "  <testsuite name=\"" << Xml(name_) << "\" " << counts << ">\n";
        for (const Case& c : cases_) {
            out_ << "    <testcase classname=\"" << Xml(name_) << "\" name=\"" << Xml(fmt::format("line {}: {}", c.line, c.command))
                 << "\"";
            if (c.kind.empty()) {
                out_ << "/>\n";
            } else {
                // The kind is written as the element's name without escaping, so it must remain
                // one of the fixed words used above.
                out_ << ">\n      <" << c.kind << " message=\"" << Xml(c.message) << "\"/>\n    </testcase>\n";
            }
        }
        if (!output_.empty()) out_ << "    <system-out>" << Xml(output_) << "</system-out>\n";
        out_ << "  </testsuite>\n</testsuites>\n";
        out_.flush();
    }

private:
    struct Case {
        int line;
        std::string command;
        std::string kind;  // "", "failure" or "error"
        std::string message;
    };
    std::ostream& out_;
    std::string name_;
    std::vector<Case> cases_;
    std::string output_;
};

}  // namespace

// The name matters only to JUnit and is dropped for the other formats. Text leaves the switch
// instead of returning inside it, so the function returns a reporter whatever value it is given.
std::unique_ptr<ScriptReporter> MakeScriptReporter(ScriptReportFormat format, std::ostream& out, std::string scriptName) {
    switch (format) {
        case ScriptReportFormat::Json: return std::make_unique<JsonReporter>(out);
        case ScriptReportFormat::Junit: return std::make_unique<JunitReporter>(out, std::move(scriptName));
        case ScriptReportFormat::Text: break;
    }
    return std::make_unique<TextReporter>(out);
}

}  // namespace game::app
