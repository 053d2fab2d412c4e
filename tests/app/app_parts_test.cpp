/*
 * Checks the helpers around the game program: name suggestions, the terminal progress line,
 * temporary folders and the search for the assets folder. The first two are tested on plain values
 * and string streams, the others on the real file system and environment. ScopedEnv changes a
 * variable for one block and puts it back, so one test's setting does not leak into the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/closest_names.hpp"
#include "app/progress_line.hpp"
#include "app/temp_folder.hpp"
#include "platform/assets.hpp"
#include "temp_dir.hpp"

namespace game::app {
namespace {

TEST(ClosestNames, CaseOnlyDifferencesComeFirstThenTheNearestFewEdits) {
    // The list mixes near twins, such as onclickpause2 beside OnClickPause, with unrelated names,
    // so both the order and the cut-off are tested.
    const std::vector<std::string> names = {"OnClickPause", "onclickpause2", "OnClickResume", "PausePanel", "MainMenu",
                                            "GangsterGamePlay", "Title", "advance", "frames", "en-US", "en-GB", "de-DE"};
    struct Case {
        const char* asked;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"onclickpause", {"OnClickPause", "onclickpause2"}},  // the case-only match before the one-edit one
        {"OnClickPaus", {"OnClickPause", "onclickpause2"}},  // one edit further than the nearest still shows
        {"mainmenu", {"MainMenu"}},
        {"gangstergameplay", {"GangsterGamePlay"}},
        {"GangsterGameplay", {"GangsterGamePlay"}},
        {"advnace", {"advance"}},  // two letters swapped count as one edit
        {"frame", {"frames"}},
        {"en-UK", {"en-US", "en-GB"}},
        {"Titel", {"Title"}},
        {"PausePanel", {}},  // the name itself is no suggestion
        {"xyz", {}},
        {"ShopPanelOpenedNow", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(ClosestNames(c.asked, names), c.want);
    }
    // en-US is one edit away and en-GB two, hence their order in the message.
    EXPECT_EQ(DidYouMean("en-UK", names), "; did you mean 'en-US' or 'en-GB'?");
    EXPECT_EQ(DidYouMean("fram", names), "; did you mean 'frames'?");
    EXPECT_EQ(DidYouMean("nothing-like-it", names), "");
    // A name that occurs three times must not fill the list with copies of itself.
    const std::vector<std::string> repeated = {"Cash", "Cash", "Cash", "Cosh"};
    EXPECT_EQ(ClosestNames("cash", repeated), (std::vector<std::string>{"Cash", "Cosh"})) << "each name once";
}

TEST(ProgressLine, IsWipedBeforeOtherOutputAndNeverWrittenWhenDisabled) {
    std::ostringstream terminal;
    ProgressLine shown(terminal, true);
    shown.Clear();
    EXPECT_EQ(terminal.str(), "") << "nothing to wipe yet";
    shown.Show("10 / 600 s played");
    shown.Show("11 / 600 s played");
    shown.Clear();
    shown.Clear();
    // Each Show returns to the line start and erases to its end before writing. The first Clear
    // after them adds one more erase, and the second adds nothing because the line is already
    // empty.
    EXPECT_EQ(terminal.str(), "\r\x1b[K10 / 600 s played\r\x1b[K11 / 600 s played\r\x1b[K");

    std::ostringstream file;
    ProgressLine hidden(file, false);
    hidden.Show("10 / 600 s played");
    hidden.Clear();
    EXPECT_EQ(file.str(), "");
}

TEST(TempFolder, EachIsNewPrivateAndGoneAfterwards) {
    std::filesystem::path first, second;
    {
        TempFolder a("gangcity-test-");
        TempFolder b("gangcity-test-");
        ASSERT_TRUE(a.ok()) << a.error();
        ASSERT_TRUE(b.ok()) << b.error();
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(std::filesystem::is_directory(a.path()));
        struct stat st {};
        ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "readable by its user only";
        // A file inside makes the folder non-empty, so its removal has to take the contents too.
        std::ofstream(a.path() / "inside") << "x";
        // The paths are copied out because the folder objects are gone when they are checked.
        first = a.path();
        second = b.path();
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

/// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied at once, since setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was unset before is removed again, not left as an empty string.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TempFolder, AnUnusableTemporaryFolderIsReportedNotThrown) {
    gangcity::testing::TempDir dir;
    const std::string file = (dir.path() / "a-file").string();
    std::ofstream(file) << "x";
    // Two ways to be unusable: a folder that does not exist, and a path that is a regular file.
    for (const std::string& tmpdir : {dir.str() + "/missing", file}) {
        SCOPED_TRACE(tmpdir);
        // Declared before the TempFolder, so the variable is already set when the folder is made
        // and is restored only after it is destroyed.
        ScopedEnv env("TMPDIR", tmpdir);
        TempFolder t("gangcity-test-");
        EXPECT_FALSE(t.ok());
        EXPECT_NE(t.error().find("'" + tmpdir + "' (TMPDIR) cannot be used"), std::string::npos) << t.error();
    }
}

TEST(Assets, TheNamedFolderDecidesAndTheBuildTreeIsFoundWithoutIt) {
    // The test program runs in the build tree, which names the source tree's assets.
    const std::filesystem::path found = engine::FindAssetsFolder();
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(found / "city.json"));
    EXPECT_TRUE(engine::IsAssetsFolder(engine::AssetsFolder()));

    gangcity::testing::TempDir dir;
    {
        ScopedEnv env("GANGCITY_ASSETS", dir.str());
        std::vector<std::string> tried;
        EXPECT_TRUE(engine::FindAssetsFolder(&tried).empty()) << "a named folder without city.json is not passed over";
        // Exactly one place tried shows that the search stopped at the named folder and did not go
        // on to the build tree.
        ASSERT_EQ(tried.size(), 1u);
        EXPECT_NE(tried[0].find(dir.str()), std::string::npos);
        // An empty JSON object is enough for the same folder to be accepted.
        std::ofstream(dir.path() / "city.json") << "{}";
        EXPECT_EQ(engine::FindAssetsFolder(), dir.path());
    }
}

}  // namespace
}  // namespace game::app
