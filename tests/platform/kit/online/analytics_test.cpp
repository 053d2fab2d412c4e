/*
 * Exercises the Analytics service through an engine built by OnlineFixture: the events kept in
 * memory, the JSON-lines file and the listeners. Events sent at different time scales are compared
 * with the lines that ReadLines parses back, and a second engine on the same folder then shows
 * that the file grows instead of being replaced. The remaining tests swap the output file or the
 * listeners between calls to Send and count the logged errors with a LogCapture made just before
 * the calls it watches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "online_fixture.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/log.hpp"
#include "temp_dir.hpp"

namespace engine::testing {
namespace {

// parse throws on a malformed line, so a half-written record fails the calling test instead of
// being skipped.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

EngineSettings WithDataFolder(const std::string& folder) {
    EngineSettings s;
    s.dataFolder = folder;
    return s;
}

TEST(Analytics, EachEventIsKeptWithItsGameTimeAndFrameAndWrittenAsOneJsonLine) {
    gangcity::testing::TempDir dir;
    const auto file = dir.path() / "analytics.jsonl";
    {
        // The inner scope ends this engine before a second one is started on the same folder.
        OnlineFixture f(WithDataFolder(dir.str()));
        Analytics& analytics = f.engine.Service<Analytics>();
        // At half speed 60 frames of 1/60 s add 0.5 s of game time. The 30 frames at scale 0 add
        // none, so event 1 still reads 0.5 while its frame number has moved on.
        f.engine.SetTimeScale(0.5f);
        f.engine.Frames(60);
        analytics.Send("InGamePlay");
        f.engine.SetTimeScale(0);
        f.engine.Frames(30);
        analytics.Send("Accpt_callLvl3");
        analytics.Send("InGamePlay");

        ASSERT_EQ(analytics.Events().size(), 3u);
        EXPECT_EQ(analytics.Events()[1].name, "Accpt_callLvl3");
        EXPECT_NEAR(analytics.Events()[1].time, 0.5, 1e-6);
        EXPECT_EQ(analytics.Events()[1].frame, f.engine.frameCount());
        EXPECT_EQ(analytics.Count("InGamePlay"), 2);
        // The second argument is a starting index: of the matches at 0 and 2, one is left from
        // index 1 on.
        EXPECT_EQ(analytics.Count("InGamePlay", 1), 1);
        EXPECT_FALSE(analytics.Contains("Accpt_callLvl3", 2));

        // Each line is on disk as soon as it was sent.
        const auto lines = ReadLines(file);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0]["event"], "InGamePlay");
        EXPECT_NEAR(lines[0]["time"].get<double>(), 0.5, 1e-6);
        EXPECT_EQ(lines[0]["frame"].get<std::uint64_t>(), analytics.Events()[0].frame);
        EXPECT_EQ(lines[2].size(), 3u);
    }
    // A later run appends.
    {
        OnlineFixture f(WithDataFolder(dir.str()));
        f.engine.Service<Analytics>().Send("MenuPlayCLicked");
    }
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3]["event"], "MenuPlayCLicked");
}

TEST(Analytics, WithoutADataFolderNothingIsWrittenAndAnUnwritableFileIsReportedOnce) {
    OnlineFixture f;
    Analytics& analytics = f.engine.Service<Analytics>();
    EXPECT_TRUE(analytics.OutputFile().empty());
    analytics.Send("a");

    gangcity::testing::TempDir dir;
    const auto blocker = dir.path() / "not-a-folder";
    // A plain file stands where the output path needs a folder, so opening anything beneath it
    // fails.
    std::ofstream(blocker) << "x";
    analytics.SetOutputFile(blocker / "analytics.jsonl");
    LogCapture log;
    analytics.Send("b");
    analytics.Send("c");
    EXPECT_EQ(log.ErrorCount(), 1);
    // The failed writes of b and c cost nothing in memory: both are kept beside a.
    EXPECT_EQ(analytics.Events().size(), 3u);
}

TEST(Analytics, ListenersHearEveryEventInOrderUntilRemovedAndAnEmptyNameIsRefused) {
    OnlineFixture f;
    Analytics& analytics = f.engine.Service<Analytics>();
    std::vector<std::string> heard;
    const auto first =
        analytics.AddListener([&](const AnalyticsEvent& e) { heard.push_back("1:" + e.name); });
    analytics.AddListener([&](const AnalyticsEvent& e) {
        heard.push_back("2:" + e.name);
        // A listener that sends does not disturb what the others are told.
        if (e.name == "x")
            analytics.Send("y");
    });
    analytics.Send("x");
    analytics.RemoveListener(first);
    analytics.Send("z");
    // Listener 1 hears x and the nested y before listener 2 does, and misses z because it was
    // removed first.
    EXPECT_EQ(heard, (std::vector<std::string>{"1:x", "2:x", "1:y", "2:y", "2:z"}));

    LogCapture log;
    analytics.Send("");
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_EQ(analytics.Events().size(), 3u);
}

}  // namespace
}  // namespace engine::testing
