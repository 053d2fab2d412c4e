/*
 * Checks the script language from its command table to its printed results. The first tests hold
 * the table from ScriptCommands() against docs/scenario.md, row by row and in both directions,
 * with DocumentedUsages() reading the document. The later ones feed short scripts to a
 * ScriptRunner and compare the printed text and the exit status, mostly through RunScript(), which
 * builds a new runner for each call. Tests that need the engine afterwards, a data folder or a log
 * capture build the runner themselves, because the engine has to be read while its owner is alive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/exit_codes.hpp"
#include "app/script_runner.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "temp_dir.hpp"

namespace game::app {
namespace {

// A failed split is reported here but does not end the test, since ASSERT cannot be used in a
// function that returns a value. The caller then goes on with whatever words were filled in.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_TRUE(SplitWords(std::string(text), words, error)) << error;
    return words;
}

/// The commands of the table in docs/scenario.md: every `code` span of the first column (`\|` read as
/// `|`), one per usage.
std::vector<std::string> DocumentedUsages() {
    // An unreadable document gives an empty list and not an early end; the test that compares the
    // two sets stops on that empty list.
    std::ifstream in(std::filesystem::path(GANGCITY_DOCS_DIR) / "scenario.md");
    EXPECT_TRUE(in) << "docs/scenario.md cannot be read";
    std::vector<std::string> usages;
    for (std::string line; std::getline(in, line);) {
        // Takes only rows whose first cell opens with a code span, which passes over prose, the
        // table's heading and its rule line.
        if (line.rfind("| `", 0) != 0) continue;
        // The first cell ends at the first '|' that is not written as "\|".
        std::size_t end = 1;
        while ((end = line.find('|', end)) != std::string::npos && line[end - 1] == '\\') ++end;
        // Drops the backslash of each escaped bar, so `true\|false` is read as `true|false`, the
        // form the program's usages have. A row with no closing bar leaves `end` at npos, which is
        // why the copy is bounded by the line's length too.
        std::string cell;
        for (std::size_t i = 1; i < end && i < line.size(); ++i)
            if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|')) cell.push_back(line[i]);
        // Takes the backticks in pairs. In the cell " `a` `b` " they stand at 1, 3, 5 and 7: the
        // first pass takes 1 and 3 and yields "a", the next starts its search at 4 and takes 5 and
        // 7.
        for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
            const std::size_t close = cell.find('`', open + 1);
            // A backtick without a partner ends the cell; the usages found before it are kept.
            if (close == std::string::npos) break;
            usages.emplace_back(cell.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                                cell.begin() + static_cast<std::ptrdiff_t>(close));
            // Moves on from the closing backtick. Without this the closing one would be taken for
            // an opening one, and the blank between two spans would become a usage.
            open = close;
        }
    }
    return usages;
}

// Each set is filled with a check that the entry was new, so a usage listed twice on either side
// fails as well. The sets are then compared in both directions, and a mismatch names the usage and
// the side that lacks it.
TEST(ScriptCommands, TheTableAndTheDocumentNameTheSameCommands) {
    std::set<std::string> program, documented;
    for (const ScriptCommand& c : ScriptCommands()) EXPECT_TRUE(program.emplace(c.usage).second) << c.usage;
    for (const std::string& u : DocumentedUsages()) EXPECT_TRUE(documented.insert(u).second) << u;
    ASSERT_FALSE(documented.empty());
    for (const std::string& u : documented) EXPECT_TRUE(program.count(u)) << "documented but not in the program: " << u;
    for (const std::string& u : program) EXPECT_TRUE(documented.count(u)) << "in the program but not documented: " << u;
}

TEST(ScriptCommands, EachRowsWordAndArityAgreeWithItsUsageAndALineOfItsUsageReachesIt) {
    for (const ScriptCommand& c : ScriptCommands()) {
        SCOPED_TRACE(c.usage);
        const auto word = Words(c.word);
        auto usage = Words(c.usage);
        // Needed before std::equal, which takes no end for its second range and would read past a
        // usage shorter than its word.
        ASSERT_GE(usage.size(), word.size());
        EXPECT_TRUE(std::equal(word.begin(), word.end(), usage.begin())) << "the usage starts with the word";
        // An optional part is recognised by its bracket and looked for in the last word only, so a
        // usage has to put it at the end.
        const bool variadic = usage.back().front() == '[';
        EXPECT_EQ(c.variadic, variadic);
        // Arity counts the required arguments. `call OBJECT OPERATION [ARG…]` has four words; less
        // the command word and the bracketed one, that leaves 2. `list [OBJECT]` comes to 0.
        EXPECT_EQ(usage.size() - word.size() - (variadic ? 1 : 0), c.arity);
        // A line made of the usage (each choice by its first word) selects this row.
        std::vector<std::string> line;
        // `true|false` gives `true`; a word without a bar stays whole, because find returns npos
        // and substr then takes everything. Bracketed words are left out, so the line has the
        // fewest words the row accepts.
        for (const std::string& u : usage)
            if (u.front() != '[') line.push_back(u.substr(0, u.find('|')));
        // Compares addresses, so the lookup has to return a pointer into the very table that
        // ScriptCommands() hands out. An earlier row that also matches the line would be caught
        // here.
        EXPECT_EQ(FindScriptCommand(line), &c);
    }
}

// Compares the first `gcs` block of the document with documented_example.gcs character for
// character, so an edit to one has to be made in the other, blank lines and final newline
// included.
TEST(ScriptCommands, TheDocumentsCompleteExampleIsAScriptTheSuiteRuns) {
    std::ifstream doc(std::filesystem::path(GANGCITY_DOCS_DIR) / "scenario.md");
    std::stringstream text;
    text << doc.rdbuf();
    const std::string all = text.str();
    const std::size_t open = all.find("```gcs\n");
    ASSERT_NE(open, std::string::npos);
    // The 7 is the length of the opening fence with its newline, so the search begins at the
    // script's first character and cannot find the opening fence again.
    const std::size_t close = all.find("```", open + 7);
    ASSERT_NE(close, std::string::npos);
    std::ifstream file(std::filesystem::path(GANGCITY_APP_TESTS_DIR) / "documented_example.gcs");
    std::stringstream script;
    script << file.rdbuf();
    EXPECT_EQ(all.substr(open + 7, close - open - 7), script.str());
}

/// The output of a script run on a fresh engine, and its exit status.
struct Result {
    // Everything the runner printed: check results, error lines and the closing count.
    std::string out;
    // In these tests 0 when all checks hold, 1 after a failed check, and kExitScriptError when a
    // line could not be run.
    int status;
};

// The runner ends with this call, so only text and status are left to look at. Tests that read the
// engine after a run keep their own runner.
Result RunScript(const std::string& text) {
    std::ostringstream out;
    ScriptRunner runner({}, out);
    const int status = runner.Run(text);
    return {out.str(), status};
}

// Each case is one faulty line. The expected error is matched as a part of the output, so an entry
// may give only the start of a long message, as those that end in a list of usages do.
TEST(ScriptRunner, BadLinesStopTheRunWithAnErrorThatSaysWhy) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"jump 3", "unknown word 'jump'"},
        {"frames", "usage: frames N"},
        {"frames 1 2", "usage: frames N"},
        {"frames two", "bad frame count 'two'"},
        {"expect event", "usage: expect event NAME"},
        {"expect eventcount X", "usage: expect eventcount NAME N"},
        {"expect colour X", "unknown word 'expect colour'; usage: expect active OBJECT true|false · "},
        {"expect active Nobody maybe", "expected true or false, got 'maybe'"},
        {"trigger inside A B", "expected enter or exit, got 'inside'"},
        {"store set bool K true", "expected int, float or string, got 'bool'"},
        {"ads video fill", "unknown word 'ads video'"},
        {"ads banner empty", "expected fill or nofill, got 'empty'"},
        {"clock set 2024-01-05T03:04:05Z", "bad date-time"},
        {"tap Nobody", "no object named 'Nobody'"},
        {"call Nobody", "usage: call OBJECT OPERATION [ARG…]"},
        // Numbers that are not finite or beyond the documented bounds are refused before anything runs.
        {"advance nan", "bad seconds 'nan'"},
        {"advance inf", "bad seconds 'inf'"},
        {"advance 1000001", "seconds 1000001 is beyond the bound"},
        {"advance 1e300", "seconds 1e300 is beyond the bound"},
        {"frames 60000001", "frame count 60000001 is beyond the bound"},
        {"clock advance -inf", "bad seconds '-inf'"},
        {"clock advance 2e9", "seconds 2e9 is beyond the bound"},
        {"clock advance -1e300", "seconds -1e300 is beyond the bound"},
        {"move Nobody 100001 0 0", "x 100001 is beyond the bound"},
        {"move Nobody 0 nan 0", "bad y 'nan'"},
        {"move Nobody 0 0 -1e39", "z -1e39 is beyond the bound"},
        {"store set float K 1e39", "float value 1e39 is beyond the bound"},
        {"store set float K nan", "bad float value 'nan'"},
        {"advnce 1", "unknown word 'advnce'; did you mean 'advance'?"},
        {"Frames 1", "unknown word 'Frames'; did you mean 'frames'?"},
        {"expect scen X", "unknown word 'expect scen'; did you mean 'expect scene'? usage: expect active"},
        {"scene mainmenu", "no scene named 'mainmenu'; did you mean 'MainMenu'?"},
        {"scene GangsterGameplay", "no scene named 'GangsterGameplay'; did you mean 'GangsterGamePlay'?"},
        {"list A B", "usage: list [OBJECT]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The comment put in front makes the faulty line number 2, which shows that comment lines
        // count in the numbering of errors.
        const Result r = RunScript(std::string("# a comment\n") + c.line + "\nframes 1\n");
        const std::string error = std::string("ERROR 2: ") + c.error;
        EXPECT_NE(r.out.find(error), std::string::npos) << r.out;
        // The closing count is printed even when the run is broken off, and a script error is not
        // counted as a failed check.
        EXPECT_NE(r.out.find("0 passed, 0 failed"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, kExitScriptError);
    }
}

// Counterpart of the refused numbers above: `clock advance` takes 1e9 in both directions where 2e9
// is refused, so the limit itself is allowed. The large float also has to come back from the store
// equal to what was written.
TEST(ScriptRunner, NumbersAtTheirBoundsStillRun) {
    const Result r = RunScript(
        "clock advance 1e9\n"
        "clock advance -1e9\n"
        "store set float K 1.7014118346046923e38\n"
        "expect store K 1.7014118346046923e38\n");
    // The number after "ok" is the check's line in the script, not a running count; the three
    // commands before it print nothing.
    EXPECT_EQ(r.out, "ok 4\n1 passed, 0 failed\n");
    EXPECT_EQ(r.status, 0);
}

TEST(ScriptRunner, AStoreThatCannotBeWrittenMakesStoreFlushAnError) {
    gangcity::testing::TempDir dir;
    // The stream is a temporary and closes at the end of this statement, so the file is on disk
    // before a runner tries to use it as a folder.
    std::ofstream(dir.path() / "file") << "x";
    struct Case {
        const char* name;
        std::filesystem::path data;
    };
    // Makes a folder with the name of the store file, so the data folder itself exists but the
    // file cannot be opened in it.
    std::filesystem::create_directories(dir.path() / "folder" / "prefs.db");
    const Case cases[] = {
        {"a folder that cannot be made", dir.path() / "file" / "data"},
        {"a folder where the store file would be", dir.path() / "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        // Declared before the runner and so destroyed after it: what the runner logs while it is
        // being destroyed is still captured.
        engine::LogCapture log;
        ScriptRunner runner({c.data.string()}, out);
        EXPECT_EQ(runner.Run("store set int coins 5\nstore flush\nexpect store coins 5\n"), kExitScriptError);
        EXPECT_NE(out.str().find("ERROR 2: the store "), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("cannot be written; nothing is saved"), std::string::npos) << out.str();
        EXPECT_GE(log.ErrorCount(), 1) << "the store said why";
    }
}

// A runner given an engine runs on it and leaves it alive: the next script finds what the first stored,
// in the engine's own data folder, and no fresh folder of the runner's is made.
TEST(ScriptRunner, AGivenEngineIsRunOnAndOutlivesTheRun) {
    // Declared before the engine so that the folder is still there when the engine is destroyed.
    gangcity::testing::TempDir dir;
    engine::EngineSettings settings;
    settings.dataFolder = dir.str();
    settings.cacheFolder = dir.str();
    engine::Engine given(settings);
    ScriptOptions options;
    options.engine = &given;
    {
        // The inner block ends the first runner before the engine is used again, so its destructor
        // is put to the test as well as Run.
        std::ostringstream out;
        ScriptRunner runner(options, out);
        EXPECT_EQ(runner.Run("store set int coins 5\nexpect store coins 5\n"), 0) << out.str();
        EXPECT_EQ(runner.engine(), &given);
    }
    EXPECT_EQ(given.store().GetInt("coins"), 5) << "the engine is still the caller's";
    std::ostringstream out;
    ScriptRunner again(options, out);
    EXPECT_EQ(again.Run("expect store coins 5\n"), 0) << out.str();
}

TEST(ScriptRunner, AMisspeltObjectOperationOrFieldNamesTheClosestOnes) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The misspellings differ in letter case, by a letter too many or by a letter too few. Where
    // nothing is close, the expected text has a newline right after the quoted name, so a
    // suggestion added there would fail the case.
    const Case cases[] = {
        {"tap onclicksetingbtn", "no object named 'onclicksetingbtn'; did you mean 'OnClickSetingBtn'?"},
        {"tap OnClickSettingBtn", "no object named 'OnClickSettingBtn'; did you mean 'OnClickSetingBtn'?"},
        {"tap Nothing_Like_It", "no object named 'Nothing_Like_It'\n"},
        {"call MenuManager activemenu", "'MenuManager' has no operation 'activemenu'; did you mean 'ActiveMenu'?"},
        {"expect query MenuManager ActivMenu 1", "'MenuManager' has no operation 'ActivMenu'; did you mean 'ActiveMenu'?"},
        {"expect field MenuManager privacypolicyurl x", "'MenuManager' has no field 'privacypolicyurl'; did you mean 'privacyPolicyUrl'?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Result r = RunScript(std::string("scene MainMenu\n") + c.line + "\n");
        EXPECT_NE(r.out.find(std::string("ERROR 2: ") + c.error), std::string::npos) << r.out;
        EXPECT_EQ(r.status, kExitScriptError);
    }
}

TEST(ScriptRunner, ListShowsTheObjectTreeWithStatesBehavioursAndButtonOperations) {
    const Result r = RunScript(
        "scene GangsterGamePlay\n"
        "list PauseCanvas\n"
        "list\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Under the named object only: the object, then its children one step in.
    const std::size_t under = r.out.find("PauseCanvas (active)");
    // Position 0 shows that loading the scene prints nothing and that the named object is listed
    // without a scene heading.
    ASSERT_EQ(under, 0u) << r.out;
    EXPECT_NE(r.out.find("\n  OnClickPause (active) Button → OnOffManagerScript.OnClickPause"), std::string::npos) << r.out;
    const std::size_t whole = r.out.find("scene GangsterGamePlay\n");
    ASSERT_NE(whole, std::string::npos);
    // Cuts off the first listing, where OnClickPause is indented by two blanks. In the whole tree
    // it is one level deeper, with four, and each expected line begins with a newline so that its
    // indentation is matched exactly.
    const std::string tree = r.out.substr(whole);
    for (const char* line : {"\n  GameManager (active) GameManager", "\n  PauseCanvas (active)",
                             "\n    OnClickPause (active) Button → OnOffManagerScript.OnClickPause", "\npersistent objects\n",
                             "\n  AdsManager (active)"})
        EXPECT_NE(tree.find(line), std::string::npos) << line;
    // An inactive panel and what it hides.
    EXPECT_NE(tree.find(" (inactive)"), std::string::npos);
    EXPECT_NE(tree.find(" (hidden)"), std::string::npos);
}

// The whole output is compared, so the two store commands are shown to print nothing. Check 4
// fails and the five after it still run, which gives 6 passed and 1 failed; a quoted value with a
// blank counts as one word.
TEST(ScriptRunner, ChecksPrintOkOrFailAndTheRunGoesOn) {
    const Result r = RunScript(
        "store set int Coins 5\n"
        "store set string Name \"a b\"\n"
        "expect store Coins 5\n"
        "expect store Coins 6\n"
        "expect store Name \"a b\"\n"
        "expect nokey Other\n"
        "expect timescale 1\n"
        "expect noevent Anything\n"
        "expect eventcount Anything 0\n");
    EXPECT_EQ(r.out,
              "ok 3\n"
              "FAIL 4: store Coins 6, got 5\n"
              "ok 5\n"
              "ok 6\n"
              "ok 7\n"
              "ok 8\n"
              "ok 9\n"
              "6 passed, 1 failed\n");
    EXPECT_EQ(r.status, 1);
}

TEST(ScriptRunner, AdvanceRunsFramesUntilTheTimeHasPassed) {
    struct Case {
        const char* seconds;
        std::uint64_t frames;
    };
    // A part of a frame left over takes one more frame; whole frames are not rounded up by the
    // inexact sum of 1/60 s.
    const Case cases[] = {{"0", 0}, {"0.005", 1}, {"0.1", 6}, {"1", 60}, {"1.005", 61}, {"139.9", 8394}};
    // At 60 frames a second, 1.005 s is 60.3 frames and runs 61, while 139.9 s is exactly 8394. A
    // new runner for each case starts the frame count at zero, and the case of 0 s shows that
    // building the engine runs no frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::ostringstream out;
        ScriptRunner runner({}, out);
        EXPECT_EQ(runner.Run(std::string("advance ") + c.seconds + "\n"), 0) << out.str();
        EXPECT_EQ(runner.engine()->frameCount(), c.frames);
    }
}

}  // namespace
}  // namespace game::app
