/*
 * Starts the built program through the shell and checks its exit status, standard output and
 * standard error when a city file, script, temporary folder or save store is bad. The tests put
 * their broken inputs into the fixture's temporary folder, hand Run a command line, and look for
 * fragments in the captured text. As the program is a process of its own, environment changes
 * reach it alone, and a crash shows as a status instead of ending the tests.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/assets.hpp"
#include "temp_dir.hpp"

// The program as a user runs it: what it prints and the status it exits with when its input or its
// surroundings are bad.
namespace gangcity::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    // The exit code, or 128 plus the signal number for a run that a signal ended.
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramBinary : public ::testing::Test {
protected:
    /// Runs `gangcity ARGS` with the environment assignments `env` in front (shell words, already quoted).
    Outcome Run(const std::string& args, const std::string& env = "") {
        const fs::path out = dir.path() / "out.txt", err = dir.path() / "err.txt";
        // Single quotes keep a path with spaces one word, so the paths must hold no single quote
        // themselves. Input comes from /dev/null, so a program that reads it meets the end at once
        // instead of waiting.
        const std::string command = env + (env.empty() ? "" : " ") + "'" GANGCITY_BINARY "' " + args + " >'" +
                                    out.string() + "' 2>'" + err.string() + "' </dev/null";
        const int raw = std::system(command.c_str());
        Outcome o;
        // system returns a wait status, not an exit code: exit 2 becomes 2, and death by SIGABRT
        // (6) becomes 134.
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        o.out = ReadText(out);
        o.err = ReadText(err);
        return o;
    }
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path file = dir.path() / name;
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // command reads it.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    static std::string Count(const std::string& text, const std::string& needle) {
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return std::to_string(n);
    }

    TempDir dir;
};

TEST_F(ProgramBinary, ACityFileThatDoesNotLoadStopsTheProgramWithExitTwoAndNamesTheField) {
    std::ifstream committed(engine::AssetsFolder() / "city.json", std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(committed)), std::istreambuf_iterator<char>());
    const std::string versionField = "\"version\": 1";
    ASSERT_NE(good.find(versionField), std::string::npos);
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    std::string wrapped = good;
    // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, the valid version, so a range check
    // has to come before any narrowing.
    wrapped.replace(wrapped.find(versionField), versionField.size(), "\"version\": 4294967297");
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
        {"an integer beyond its range", wrapped, "version: is out of the range"},
        {"a field missing", "{\"format\": \"gangcity.city\", \"version\": 1}", "is missing"},
    };
    // This script would pass if it ran, so "passed" in the output below would show that play began
    // despite the bad city.
    const fs::path script = Write("empty.gcs", "expect timescale 1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path city = Write("city.json", c.text);
        for (const std::string& command :
             {"script --city '" + city.string() + "' '" + script.string() + "'",
              "run --seconds 1 --city '" + city.string() + "' --data '" + (dir.path() / "data").string() + "'",
              "map --out '" + (dir.path() / "map.png").string() + "' --city '" + city.string() + "'"}) {
            SCOPED_TRACE(command);
            const Outcome o = Run(command);
            EXPECT_EQ(o.status, 2) << o.err;
            EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
            EXPECT_NE(o.err.find(city.string()), std::string::npos) << "the error names the file: " << o.err;
            EXPECT_EQ(o.out.find("passed"), std::string::npos) << "nothing was played: " << o.out;
        }
    }
}

TEST_F(ProgramBinary, AScriptThatCannotBeReadWholeIsAnErrorNeverAnEmptyRun) {
    // On Linux a folder can be opened like a file and fails only when it is read, which is easily
    // mistaken for an empty script.
    fs::create_directory(dir.path() / "folder.gcs");
    for (const std::string& path : {(dir.path() / "folder.gcs").string(), (dir.path() / "missing.gcs").string()}) {
        SCOPED_TRACE(path);
        const Outcome o = Run("script '" + path + "'");
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("the script '" + path + "'"), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("0 passed, 0 failed"), std::string::npos) << o.out;
    }
}

TEST_F(ProgramBinary, ATemporaryFolderThatCannotBeUsedIsAClearErrorWithExitTwo) {
    const fs::path script = Write("one.gcs", "expect timescale 1\n");
    const std::string missing = "TMPDIR='" + (dir.path() / "no-such-folder").string() + "'";
    const std::string file = "TMPDIR='" + script.string() + "'";
    for (const std::string& env : {missing, file}) {
        for (const std::string& command : {"script '" + script.string() + "'", std::string("run --seconds 1")}) {
            SCOPED_TRACE(env + " " + command);
            const Outcome o = Run(command, env);
            EXPECT_EQ(o.status, 2) << o.err;
            EXPECT_NE(o.err.find("temporary folder"), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find("terminate"), std::string::npos) << "no uncaught exception: " << o.err;
        }
    }
}

TEST_F(ProgramBinary, ARunWhoseStoreCannotBeWrittenSaysOnceThatProgressWillNotBeSaved) {
    // A folder where the store file would be: the data folder itself is usable, but the store cannot be
    // made, whoever runs the test. (A data folder that cannot be made at all is a usage error.)
    fs::create_directories(dir.path() / "data" / "prefs.db");
    const Outcome o = Run("run --seconds 5 --data '" + (dir.path() / "data").string() + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    // Counted rather than searched for, as a repeated warning must fail too.
    EXPECT_EQ(Count(o.err, "progress will not be saved"), "1") << o.err;
}

}  // namespace
}  // namespace gangcity::testing
