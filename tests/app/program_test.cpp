/*
 * Runs the whole command line inside the test process: Gangcity passes arguments and string
 * streams to RunProgram and returns the exit status with the two output texts. Usage errors, exit
 * statuses and help are checked with tables of inputs and expected fragments, while JSON, JUnit
 * and PNG output is parsed back to prove that it is well formed. Input files live in the fixture's
 * temporary folder. Since the program shares the test's environment, a test that changes a
 * variable has to put it back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <expat.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/exit_codes.hpp"
#include "app/program.hpp"
#include "platform/log.hpp"
#include "platform/raw_image.hpp"
#include "temp_dir.hpp"

namespace game::app {
namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

/// Runs the program with `args` (after its name), reading `input` as standard input. Errors the game logs
/// on the way (a city file that does not load) are the program's business here, not a test failure.
Outcome Gangcity(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "gangcity");
    std::istringstream in(input);
    std::ostringstream out, err;
    // Must be alive while RunProgram runs, so it is declared before the call and ends with this
    // function.
    engine::LogCapture log;
    const int status = RunProgram(args, {in, out, err, false});
    return {status, out.str(), err.str()};
}

class Program : public ::testing::Test {
protected:
    // Returns the path as a string, ready to be an argument. The unnamed stream closes within its
    // own statement, so the content is written out before the program reads it. A second call with
    // the same name replaces the content.
    std::string File(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir_.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    gangcity::testing::TempDir dir_;
};

TEST_F(Program, BadArgumentsAndUnreadableInputsExitWithTwoAndSayWhich) {
    const std::string file = File("a-file", "x");
    const std::string empty = File("empty.gcs", "");
    const std::string comments = File("comments.gcs", "# only a comment\n\n   \n");
    const std::string script = File("ok.gcs", "frames 1\n");
    struct Case {
        std::vector<std::string> args;
        // A fragment of standard error, not the whole text, so a row may leave out the "gangcity
        // run: " prefix or the system's reason after a colon.
        std::string message;
    };
    // The rows cover text that is no number and numbers that parse but do not fit: 1e999 overflows
    // a double, 30 digits overflow 64 bits, --size 100 is below 512 and 10x10 is below 64. /proc
    // stands for a folder that exists but takes no new file, even from root. The script "-" reads
    // the empty input that Gangcity passes by default.
    const Case cases[] = {
        {{}, "gangcity: a command is needed: run, script, map or play"},
        {{"jump"}, "unknown command 'jump'; the commands are run, script, map and play"},
        {{"scirpt", "x.gcs"}, "unknown command 'scirpt'; did you mean 'script'? The commands are run, script, map and play"},
        {{"run", "--seconds", "abc"}, "gangcity run: --seconds must be a number greater than 0, got 'abc'"},
        {{"run", "--seconds", "0"}, "--seconds must be a number greater than 0, got '0'"},
        {{"run", "--seconds", "-5"}, "--seconds must be a number greater than 0, got '-5'"},
        {{"run", "--seconds", "1e999"}, "--seconds must be a number greater than 0, got '1e999'"},
        {{"run", "--seed", "-1"}, "--seed must be a whole number of 0 or more, got '-1'"},
        {{"run", "--seed", "1.5"}, "--seed must be a whole number of 0 or more, got '1.5'"},
        {{"run", "--seed", "123456789012345678901234567890"}, "got '123456789012345678901234567890' (too large)"},
        {{"run", "--memory", "0"}, "--memory must be a whole number of megabytes greater than 0, got '0'"},
        {{"run", "--hash-every", "often"}, "--hash-every must be a whole number of frames greater than 0, got 'often'"},
        {{"run", "--ads", "none"}, "gangcity run: --ads must be ready or nofill, got 'none'"},
        {{"run", "--ads", "nofil"}, "--ads must be ready or nofill, got 'nofil'; did you mean 'nofill'?"},
        {{"run", "--ads", ""}, "--ads must be ready or nofill, got ''"},
        {{"run", "--culture", "en-UK"}, "--culture 'en-UK' is not a culture the game knows; did you mean 'en-US' or 'en-GB'?"},
        {{"run", "--data", file}, "--data '" + file + "' is a file, not a folder"},
        {{"run", "--data", file + "/inside"}, "--data '" + file + "/inside' cannot be created: "},
        {{"run", "--data", "/proc"}, "--data '/proc' cannot be written: "},
        {{"run", "--bogus"}, "gangcity run: The following argument was not expected: --bogus"},
        {{"script", dir_.str() + "/missing.gcs"}, "cannot read the script '" + dir_.str() + "/missing.gcs': No such file or directory"},
        {{"script", dir_.str()}, "the script '" + dir_.str() + "' is a folder, not a file"},
        {{"script", empty}, "the script '" + empty + "' is empty: it holds no command"},
        {{"script", comments}, "the script '" + comments + "' is empty: it holds no command"},
        {{"script", "-"}, "the script 'standard input' is empty"},
        {{"script", script, "--json", "--junit"}, "--json and --junit cannot be used together"},
        {{"script", script, "--seed", "x"}, "--seed must be a whole number of 0 or more, got 'x'"},
        {{"script", script, "--data", file}, "--data '" + file + "' is a file, not a folder"},
        {{"script"}, "FILE is required"},
        {{"map"}, "--out is required"},
        {{"map", "--out", "x.png", "--size", "100"}, "--size must be a whole number of pixels from 512 to 8192, got '100'"},
        {{"map", "--out", "x.png", "--script", empty}, "is empty: it holds no command"},
        {{"map", "--out", "x.png", "--city", dir_.str() + "/no-city.json"}, "gangcity map: " + dir_.str() + "/no-city.json"},
        {{"map", "--out", dir_.str() + "/no/such/folder/city.png", "--size", "512"},
         "gangcity map: cannot write '" + dir_.str() + "/no/such/folder/city.png': No such file or directory"},
        {{"--assets", dir_.str(), "script", script}, "--assets '" + dir_.str() + "' holds no city.json"},
        {{"play", "--window", "big"}, "gangcity play: --window must be WxH with each from 64 to 8192, got 'big'"},
        {{"play", "--window", "10x10"}, "--window must be WxH with each from 64 to 8192, got '10x10'"},
        {{"play", "--ad-seconds", "-1"}, "--ad-seconds must be a number of 0 or more, got '-1'"},
        {{"play", "--screenshot", "x.png"}, "--screenshot needs --at FRAME"},
        {{"play", "--at", "soon", "--screenshot", "x.png"}, "--at must be a whole frame number of 0 or more, got 'soon'"},
        {{"play", "--culture", "xx"}, "--culture 'xx' is not a culture the game knows"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = Gangcity(c.args);
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // 1.79769 starts the largest double, which would appear if the message gave an upper bound
        // for "greater than 0".
        EXPECT_EQ(r.err.find("1.79769"), std::string::npos) << "no bound of hundreds of digits";
    }
}

TEST_F(Program, AnUnusableTemporaryFolderIsAUsageError) {
    const std::string script = File("ok.gcs", "frames 1\n");
    const char* before = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer from getenv. After that only the null
    // test on before counts: it tells an unset variable from an empty one, which saved cannot.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", (dir_.str() + "/not-there").c_str(), 1);
    const Outcome r = Gangcity({"script", script});
    // Restored before the checks, so that later tests in this process find the original folder, or
    // no variable if there was none.
    if (before) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_NE(r.err.find("the temporary folder '" + dir_.str() + "/not-there' (TMPDIR) cannot be used"), std::string::npos)
        << r.err;
}

TEST_F(Program, AScriptsExitStatusSaysWhetherItPassedFailedOrStopped) {
    struct Case {
        const char* text;
        int status;
        const char* last;
    };
    // A failed check does not stop a script: the second row goes on to pass its last line. An
    // error does: in the third row "jump" ends the run before the expect, so both counts stay 0.
    // The fourth row has a failed check and an error, and the error decides the status.
    const Case cases[] = {
        {"store set int Coins 5\nexpect store Coins 5\n", kExitOk, "1 passed, 0 failed\n"},
        {"store set int Coins 5\nexpect store Coins 6\nexpect store Coins 5\n", kExitFailed, "1 passed, 1 failed\n"},
        {"frames 1\njump\nexpect store Coins 5\n", kExitScriptError, "0 passed, 0 failed\n"},
        {"expect nokey Coins\nexpect store Coins 1\ntap Nobody\n", kExitScriptError, "1 passed, 1 failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome fromFile = Gangcity({"script", File("s.gcs", c.text)});
        EXPECT_EQ(fromFile.status, c.status);
        EXPECT_TRUE(fromFile.out.ends_with(c.last)) << fromFile.out;
        const Outcome fromInput = Gangcity({"script", "-"}, c.text);
        EXPECT_EQ(fromInput.status, c.status);
        // The whole output must match, so it may not depend on where the script came from, even
        // for the rows that fail or stop.
        EXPECT_EQ(fromInput.out, fromFile.out);
    }
}

TEST_F(Program, VersionAndEachCommandsHelpShowDefaultsAnExampleAndTheExitCodes) {
    const Outcome version = Gangcity({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    EXPECT_EQ(version.out, std::string("gangcity ") + GANGCITY_VERSION + "\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shows;
    };
    const Case cases[] = {
        {{"--help"}, {"run", "script", "map", "play", "Exit status:", "3  an error in a script"}},
        {{"run", "--help"}, {"--seconds", "600", "en-US", "--ads", "ready|nofill", "nofill (a load fills four times in five", "Example:\n  gangcity run --seconds 120 --seed 7", "Exit status:"}},
        {{"script", "--help"}, {"--json", "--junit", "Example:\n  gangcity script", "2  a usage error"}},
        {{"map", "--help"}, {"--size", "2048", "standard output", "Example:\n  gangcity map --out city.png", "Exit status:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome r = Gangcity(c.args);
        EXPECT_EQ(r.status, kExitOk);
        for (const std::string& s : c.shows) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }
}

TEST_F(Program, ScriptJsonLinesParseBackToOneObjectPerLineAndASummary) {
    const std::string script = File("s.gcs",
                                    "# coins\n"
                                    "store set int Coins 5\n"
                                    "expect store Coins 5   # held\n"
                                    "expect store Coins 6\n"
                                    "print events\n"
                                    "expect text Nobody \"x\"\n"
                                    "expect store Coins 5\n");
    const Outcome r = Gangcity({"script", script, "--json"});
    EXPECT_EQ(r.status, kExitScriptError);
    std::vector<nlohmann::json> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        SCOPED_TRACE(line);
        // parse throws on bad text; accept turns that into a test failure whose trace shows the
        // line.
        ASSERT_TRUE(nlohmann::json::accept(line));
        lines.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], nlohmann::json({{"line", 3}, {"result", "ok"}, {"command", "expect store Coins 5"}}));
    EXPECT_EQ(lines[1], nlohmann::json({{"line", 4},
                                        {"result", "fail"},
                                        {"command", "expect store Coins 6"},
                                        {"expected", "store Coins 6"},
                                        {"got", "5"}}));
    EXPECT_EQ(lines[2]["line"], 5);
    EXPECT_EQ(lines[2]["result"], "output");
    EXPECT_EQ(lines[3]["line"], 6);
    EXPECT_EQ(lines[3]["result"], "error");
    EXPECT_EQ(lines[3]["error"], "no object named 'Nobody'");
    EXPECT_EQ(lines[4], nlohmann::json({{"result", "summary"}, {"passed", 1}, {"failed", 1}, {"errors", 1}, {"exit", 3}}));
}

/// The elements of an XML document with their attributes, read with expat.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
};
// Sets error only when the text is not well formed, so callers pass it in empty. Elements come
// back in document order without their text content.
std::vector<XmlElement> ParseXml(const std::string& text, std::string& error);

TEST_F(Program, ScriptJunitReportParsesBackWithACasePerCheckAndTheError) {
    // Quotes, angle brackets and the ampersand need care inside XML attributes, so a report
    // written without escaping would not parse back to these names. The store set line makes no
    // test case; the two checks and the line that stops the script do, which gives the three tests
    // expected below.
    const std::string script = File("s.gcs",
                                    "store set string Name \"a<b>\"\n"
                                    "expect store Name \"a<b>\"\n"
                                    "expect store Name \"a&b\"\n"
                                    "tap Nobody\n");
    const Outcome r = Gangcity({"script", script, "--junit"});
    EXPECT_EQ(r.status, kExitScriptError);
    std::string error;
    const std::vector<XmlElement> xml = ParseXml(r.out, error);
    ASSERT_TRUE(error.empty()) << error << "\n" << r.out;
    std::vector<XmlElement> suites, cases, failures, errors;
    // The list is flat, so the cases can be matched to the script's lines by position, but how the
    // elements nest is not checked.
    for (const XmlElement& e : xml) {
        if (e.name == "testsuite") suites.push_back(e);
        if (e.name == "testcase") cases.push_back(e);
        if (e.name == "failure") failures.push_back(e);
        if (e.name == "error") errors.push_back(e);
    }
    ASSERT_EQ(suites.size(), 1u);
    // operator[] adds an empty string for a missing attribute, which then fails the comparison; it
    // is also why these lists are not const.
    EXPECT_EQ(suites[0].attributes["name"], script);
    EXPECT_EQ(suites[0].attributes["tests"], "3");
    EXPECT_EQ(suites[0].attributes["failures"], "1");
    EXPECT_EQ(suites[0].attributes["errors"], "1");
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[0].attributes["name"], "line 2: expect store Name \"a<b>\"");
    EXPECT_EQ(cases[1].attributes["name"], "line 3: expect store Name \"a&b\"");
    EXPECT_EQ(cases[2].attributes["name"], "line 4: tap Nobody");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].attributes["message"], "store Name \"a&b\", got \"a<b>\"");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].attributes["message"], "no object named 'Nobody'");
}

TEST_F(Program, TheMapGoesToStandardOutputAndAFailedScriptStillDrawsButExitsNonZero) {
    const Outcome piped = Gangcity({"map", "--out", "-", "--size", "512"});
    ASSERT_EQ(piped.status, kExitOk) << piped.err;
    std::string why;
    // All of standard output is decoded as the PNG, so text printed ahead of the picture would
    // break its signature.
    const auto png = engine::DecodePng(piped.out, &why);
    ASSERT_TRUE(png) << why;
    EXPECT_GT(png->width, 512);
    EXPECT_GE(png->height, 512);

    // This check fails without being a script error, so the map is still drawn and the status is
    // kExitFailed, not kExitOk.
    const std::string failing = File("fails.gcs", "expect scene Nowhere\n");
    const std::string picture = (dir_.path() / "after-failure.png").string();
    const Outcome failed = Gangcity({"map", "--out", picture, "--size", "512", "--script", failing});
    EXPECT_EQ(failed.status, kExitFailed);
    EXPECT_NE(failed.err.find("FAIL 1: scene Nowhere"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("the picture shows the city as the script left it"), std::string::npos) << failed.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(picture));
}

std::vector<XmlElement> ParseXml(const std::string& text, std::string& error) {
    std::vector<XmlElement> elements;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // expat takes a plain function pointer, so the handler cannot capture anything and the list
    // reaches it through the user data pointer.
    XML_SetUserData(parser, &elements);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** attributes) {
        XmlElement e{name, {}};
        // expat passes names and values in turn, ended by null: tests="3" comes as "tests", "3",
        // null, hence the step of two.
        for (int i = 0; attributes[i]; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
        static_cast<std::vector<XmlElement>*>(data)->push_back(std::move(e));
    });
    // The final 1 marks the last piece of input, so an unclosed element or an empty text is an
    // error. Elements read before the error stay in the list. The message and line are taken from
    // the parser here, before it is freed.
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR)
        error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return elements;
}

}  // namespace
}  // namespace game::app
