/*
 * Drives the version check and the internet watch on a test engine with scripted time and asserts
 * when their dialogue or panel is up. The version tests write a JSON config to a temporary file,
 * or serve it over loopback http, build the manager, advance the engine and then look at the
 * dialogue. The internet tests change the device's reachability and step just short of a look and
 * then onto it. Errors that a test expects are gathered by a LogCapture, which has to exist before
 * the frames that log them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <string>

#include "platform/kit/online/file_host.hpp"
#include "platform/kit/online/remote_config.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"
#include "services/internet_checker.hpp"
#include "services/version_manager.hpp"
#include "services_fixture.hpp"
#include "test_support.hpp"

namespace game::testing {
namespace {

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" in
// "aaaa" gives 2. The needle must not be empty, as the search would then resume at the same place
// and never end.
int Occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// ---- the version check ----

class VersionCheck : public ServicesTest {
protected:
    // Holds the config file for one test. As a member of the derived fixture it is removed before
    // the engine in the base class is destroyed.
    gangcity::testing::TempDir dir;

    // Writes the JSON to one fixed file name, so a second call replaces the first content. The
    // unnamed stream closes at the end of its statement, which puts the text on disk before a
    // fetch can read it.
    VersionManagerSettings Settings(const std::string& json, const std::string& current = "1.5") {
        const auto path = dir.path() / "remote.json";
        std::ofstream(path) << json;
        VersionManagerSettings s;
        s.remoteConfigSource = path.string();
        s.currentVersionNumber = current;
        s.gameLink = "https://example.org/store/gangcity";
        return s;
    }
    // The builder hands back the existing object on a repeated call, so a test that needs a second
    // source has to set that source itself and fetch again.
    VersionManager& Build(const VersionManagerSettings& settings) {
        return *BuildVersionManagerObject(settings).GetComponent<VersionManager>();
    }
    // The dialogue is looked up by name on each call and used without a null check, so the manager
    // must have been built first.
    [[nodiscard]] bool DialogueUp() const { return engine.FindObject("updateDialogueBox")->activeSelf(); }
    /// Frames until `done` holds, for at most 10 s of wall time (an http fetch answers from a worker).
    bool FramesUntilDone(const std::function<bool()>& done) {
        // Engine frames alone can go by faster than a worker thread answers, so each turn also
        // gives up at least 1 ms of real time. The turn limit keeps a lost answer from hanging the
        // test run.
        for (int i = 0; i < 10000 && !done(); ++i) {
            engine.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more, so that a result arriving in the very last frame still counts.
        return done();
    }
};

// One row of the table: the config that is served, the application's own version and whether the
// dialogue is expected.
struct VersionCase {
    // Also becomes the suffix of the test's name, so it must be unique and made of letters and
    // digits.
    const char* what;
    const char* json;
    const char* current;
    bool dialogue;
};

// GoogleTest finds this overload by argument lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.what;
}

class VersionCases : public VersionCheck, public ::testing::WithParamInterface<VersionCase> {};

// Each row runs the whole path from file to dialogue. The capture is needed because a row such as
// "1.5.2" logs an error, which would otherwise fail the test.
TEST_P(VersionCases, TheDialogueShowsOnlyWhenEnabledAndANewerVersionIsLive) {
    const VersionCase& c = GetParam();
    // The old fault read numbers in the device's culture; a comma culture must change nothing.
    engine.device().culture = "de-DE";
    engine::LogCapture log;
    VersionManager& manager = Build(Settings(c.json, c.current));
    engine.Advance(0.2);
    EXPECT_TRUE(manager.IsRemoteConfigInitialized());
    EXPECT_EQ(DialogueUp(), c.dialogue);
    // The second look, ten seconds later, shows that the outcome is final: no late dialogue
    // appears and an open one does not close by itself.
    engine.Advance(10);
    EXPECT_EQ(DialogueUp(), c.dialogue);
}

// The comparison is strict, so live 1.6 against 1.5 shows the dialogue while 1.5 and 1.4 do not.
// Values given as JSON text count like real booleans and numbers. A version with two dots is not a
// number, so "1.5.2" gives no dialogue even with 1.6 live.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCases,
    ::testing::Values(
        VersionCase{"SwitchOff", R"({"version_check_enabled": false, "live_version_number": 9.0})", "1.5",
                    false},
        VersionCase{"NewerLive", R"({"version_check_enabled": true, "live_version_number": 1.6})", "1.5",
                    true},
        VersionCase{"SameVersion", R"({"version_check_enabled": true, "live_version_number": 1.5})", "1.5",
                    false},
        VersionCase{"OlderLive", R"({"version_check_enabled": true, "live_version_number": 1.4})", "1.5",
                    false},
        VersionCase{"LiveAsText", R"({"version_check_enabled": "true", "live_version_number": "1.6"})", "1.5",
                    true},
        VersionCase{"VersionWithTwoDots", R"({"version_check_enabled": true, "live_version_number": 1.6})",
                    "1.5.2", false},
        VersionCase{"EmptyVersion", R"({"version_check_enabled": true, "live_version_number": 1.6})", "",
                    false},
        VersionCase{"NoLiveValue", R"({"version_check_enabled": true})", "1.5", false}),
    [](const ::testing::TestParamInfo<VersionCase>& p) { return std::string(p.param.what); });

TEST_F(VersionCheck, TheFetchedValuesLandInTheFields) {
    // 2.25 differs from the application's 1.5, so a mix-up of the live and the current version
    // would show here.
    VersionManager& manager =
        Build(Settings(R"({"version_check_enabled": true, "live_version_number": 2.25})"));
    engine.Advance(0.2);
    EXPECT_TRUE(manager.isVersionCheckEnable);
    EXPECT_DOUBLE_EQ(manager.liveVersionNumber, 2.25);
    EXPECT_EQ(manager.currentVersionNumber, "1.5");
}

// The error has to quote the version text, so that the log tells which value could not be read,
// and it must come only once.
TEST_F(VersionCheck, AnUnparsableApplicationVersionShowsNothingWithOneLogLine) {
    engine::LogCapture log;
    Build(Settings(R"({"version_check_enabled": true, "live_version_number": 1.6})", "1.5.2"));
    engine.Advance(0.2);
    EXPECT_FALSE(DialogueUp());
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("1.5.2"));
}

TEST_F(VersionCheck, AFailedFetchEndsTheCheckWithoutADialogue) {
    VersionManagerSettings s = Settings("{}");
    // Settings wrote remote.json, but the source now points to a neighbour that is never created,
    // so the fetch itself fails rather than the parsing.
    s.remoteConfigSource = (dir.path() / "absent.json").string();
    engine::LogCapture log;
    VersionManager& manager = Build(s);
    engine.Advance(1);
    EXPECT_FALSE(DialogueUp());
    EXPECT_FALSE(manager.isVersionCheckEnable);
    EXPECT_EQ(log.ErrorCount(), 1);
}

// Runs every case against one host and one manager object, so each pass must first undo what the
// pass before left behind.
TEST_F(VersionCheck, ALoopbackHttpSourceShowsTheDialogueOnlyForANewerVersionAndLaterHidesIt) {
    engine::StaticFileHost host;
    ASSERT_TRUE(host.Start());
    struct Case {
        const char* what;
        int status;
        const char* body;
        const char* culture;
        bool dialogue;
        int errors;
    };
    // The row with "1,6" is the telling one: read with the comma culture it would be 1.6, newer
    // than 1.5, and the dialogue would show. It must stay hidden, and without an error. Only the
    // 500 answer is expected to log one.
    const Case cases[] = {
        {"newer", 200, R"({"version_check_enabled": true, "live_version_number": 1.6})", "en-US", true, 0},
        {"newer, comma culture", 200, R"({"version_check_enabled": true, "live_version_number": 1.6})", "de-DE",
         true, 0},
        {"equal", 200, R"({"version_check_enabled": true, "live_version_number": 1.5})", "en-US", false, 0},
        {"unparsable live", 200, R"({"version_check_enabled": true, "live_version_number": "1,6"})", "de-DE", false, 0},
        {"switch off", 200, R"({"version_check_enabled": false, "live_version_number": 2})", "en-US", false, 0},
        {"server error", 500, "oops", "en-US", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The path stays the same in each pass and only the answer behind it changes.
        host.Set("/config.json", c.status, c.body, "application/json");
        engine.device().culture = c.culture;
        engine::LogCapture log;
        VersionManagerSettings settings = Settings("{}");
        settings.remoteConfigSource = host.Address() + "/config.json";
        VersionManager& manager = Build(settings);
        // From the second pass on, Build returns the manager made in the first, so the source is
        // set on the service directly and the fetch is started by hand.
        engine.Service<engine::RemoteConfig>().SetSource(settings.remoteConfigSource);
        // Hides a dialogue left up by an earlier case, which could otherwise pass for this one's
        // result.
        manager.updateDialogueBox->SetActive(false);
        manager.FetchDataAsync();
        // The answer comes from a worker thread, so the wait is for the status to leave Pending
        // and not for a fixed number of frames.
        ASSERT_TRUE(FramesUntilDone([&] { return engine.Service<engine::RemoteConfig>().LastFetchStatus() !=
                                                 engine::RemoteConfig::FetchStatus::Pending; }));
        // Gives the manager a few frames to act on the finished fetch before the dialogue is
        // checked.
        engine.Frames(3);
        EXPECT_EQ(DialogueUp(), c.dialogue);
        EXPECT_EQ(log.ErrorCount(), c.errors);
        if (c.dialogue) {
            // Only an open dialogue can be dismissed, so the button is tried just in the cases
            // that expect one.
            ASSERT_TRUE(engine.FindObject("VersionManager/updateDialogueBox/Later")->GetComponent<engine::Button>()->Click());
            EXPECT_FALSE(DialogueUp());
        }
    }
}

// Uses the source from the default scene options instead of a file written here. That config must
// have the check on and 1.5 live; equal versions keep the dialogue down. A change of either
// version value has to be matched here.
TEST_F(VersionCheck, TheDefaultSourceIsTheGamesOwnFileWithTheCheckOnAndTheCurrentVersionLive) {
    const scenes::SceneOptions options;
    VersionManagerSettings settings;
    settings.remoteConfigSource = options.remoteConfigSource;
    VersionManager& manager = Build(settings);
    engine.Advance(0.5);
    EXPECT_TRUE(manager.isVersionCheckEnable);
    EXPECT_DOUBLE_EQ(manager.liveVersionNumber, 1.5);
    EXPECT_EQ(manager.currentVersionNumber, "1.5");
    EXPECT_FALSE(DialogueUp());
}

TEST_F(VersionCheck, OfflineItOnlyWaitsLookingAgainEveryFiveSecondsOfGameTime) {
    engine.device().reachability = engine::NetworkReachability::NotReachable;
    engine::LogCapture log;
    VersionManager& manager =
        Build(Settings(R"({"version_check_enabled": true, "live_version_number": 1.6})"));
    // Looks fall at the start and at about 5 s, and the third is due at about 10 s. Stopping at
    // 9.9 s therefore gives exactly two waiting messages.
    engine.Advance(9.9);
    EXPECT_EQ(Occurrences(log.Text(), "No internet connection, waiting..."), 2);
    EXPECT_FALSE(manager.IsRemoteConfigInitialized());
    // No request may go out while the device is offline.
    EXPECT_EQ(engine.Service<engine::RemoteConfig>().RequestCount(), 0);

    // Paused play holds the wait too: it counts scaled game time.
    engine.SetTimeScale(0);
    engine.device().reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    // The network is back, but with the time scale at 0 the last 0.1 s of the wait does not pass,
    // however long the engine runs.
    engine.Advance(10);
    EXPECT_FALSE(manager.IsRemoteConfigInitialized());
    engine.SetTimeScale(1);
    // Half a second covers the remaining 0.1 s of the wait as well as the fetch that follows it.
    engine.Advance(0.5);
    EXPECT_EQ(Occurrences(log.Text(), "No internet connection, waiting..."), 2);
    EXPECT_EQ(Occurrences(log.Text(), "Internet connection available."), 1);
    EXPECT_TRUE(DialogueUp());
}

TEST_F(VersionCheck, TheDialoguesButtonOpensTheStorePageThroughTheSystemBridge) {
    Build(Settings(R"({"version_check_enabled": true, "live_version_number": 1.6})"));
    engine.Advance(0.2);
    ASSERT_TRUE(DialogueUp());
    ASSERT_TRUE(engine.FindObject("applicationLink")->GetComponent<engine::Button>()->Click());
    // The service keeps a list of opened addresses. Comparing the whole list also proves that one
    // click opens one page.
    EXPECT_EQ(engine.Service<engine::System>().OpenedURLs(),
              std::vector<std::string>{"https://example.org/store/gangcity"});
}

TEST_F(VersionCheck, AStorePageWithAForeignSchemeIsNotOpened) {
    VersionManager& manager = Build(Settings("{}"));
    // The link is replaced after the object was built, so the scheme has to be checked at the
    // moment of opening.
    manager.gameLink = "javascript:alert(1)";
    engine::LogCapture log;
    manager.applicationLink();
    EXPECT_TRUE(engine.Service<engine::System>().OpenedURLs().empty());
    EXPECT_EQ(log.ErrorCount(), 1);
}

TEST_F(VersionCheck, TheObjectPersistsAndIsBuiltOnce) {
    // The second call passes no settings and must still return the first object. Loading a scene
    // must not destroy it either, which the comparison of addresses after the load confirms.
    engine::GameObject& root = BuildVersionManagerObject(Settings("{}"));
    EXPECT_EQ(&BuildVersionManagerObject(), &root);
    EXPECT_EQ(root.name, "VersionManager");
    engine.LoadSceneImmediate("Empty");
    EXPECT_EQ(engine.FindObject("VersionManager"), &root);
    EXPECT_FALSE(engine.FindObject("updateDialogueBox")->activeSelf());
}

// ---- the network watch ----

class NetworkWatchTest : public ServicesTest {
protected:
    // Built by a member initializer, after the base class has made the engine. It must stay above
    // the panel, whose lookup by name needs the object to exist.
    engine::GameObject& root = BuildInternetCheckerObject();
    engine::GameObject& panel = *engine.FindObject("noInternetPanel");
};

class NetworkWatch : public NetworkWatchTest, public ::testing::WithParamInterface<float> {};

// Runs with time scale 1 and 0 and expects the same moments from both, so the watch must not count
// scaled time.
TEST_P(NetworkWatch, ThePanelFollowsTheNetworkEveryTwoSecondsOfRealTime) {
    engine.SetTimeScale(GetParam());
    engine.device().reachability = engine::NetworkReachability::NotReachable;
    // One frame goes by first, so that the 2 s are measured on a watch that has already started.
    engine.Frames(1);
    engine.Advance(1.95);
    EXPECT_FALSE(panel.activeSelf()) << "the first look comes 2 s after start";
    engine.Advance(0.05);
    EXPECT_TRUE(panel.activeSelf());

    // The panel does not react to the change itself: it stays up for 1.95 s more and goes down at
    // the next look. A mobile data connection counts as being online.
    engine.device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    engine.Advance(1.95);
    EXPECT_TRUE(panel.activeSelf());
    engine.Advance(0.05);
    EXPECT_FALSE(panel.activeSelf());

    // It goes on across scene loads.
    engine.LoadSceneImmediate("Empty");
    engine.device().reachability = engine::NetworkReachability::NotReachable;
    // The wait is one full interval, so a look falls within it. The panel is the same object as
    // before the load.
    engine.Advance(2.0);
    EXPECT_TRUE(panel.activeSelf());
}

INSTANTIATE_TEST_SUITE_P(TimeScales, NetworkWatch, ::testing::Values(1.f, 0.f),
                         [](const ::testing::TestParamInfo<float>& p) {
                             // The parameter comes unchanged from the literals in the list, so an
                             // exact float comparison is fine here.
                             return p.param == 0.f ? std::string("Paused") : std::string("Playing");
                         });

TEST_F(NetworkWatchTest, TheWifiButtonAsksTheSystemForTheWifiSettingsScreen) {
    engine.device().reachability = engine::NetworkReachability::NotReachable;
    // 2.1 s is just past the first look, so the panel is up before its button is used.
    engine.Advance(2.1);
    ASSERT_TRUE(panel.activeSelf());
    ASSERT_TRUE(engine.FindObject("OpenWifiSettings")->GetComponent<engine::Button>()->Click());
    const engine::System& system = engine.Service<engine::System>();
    // The click must lead to one request for the "wifi" system service and one started activity.
    // Both are only recorded by the service and read back here.
    EXPECT_EQ(system.SystemServices(), std::vector<std::string>{"wifi"});
    EXPECT_EQ(system.StartedActivities(), std::vector<std::string>{"android.settings.WIFI_SETTINGS"});
    EXPECT_EQ(&BuildInternetCheckerObject(), &root);
}

}  // namespace
}  // namespace game::testing
