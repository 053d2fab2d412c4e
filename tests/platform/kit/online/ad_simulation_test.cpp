#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "online_fixture.hpp"
#include "platform/kit/online/ad_simulation.hpp"

namespace engine::testing {
namespace {

constexpr AdKind kAllKinds[] = {AdKind::Rewarded,           AdKind::RewardedInterstitial,
                                AdKind::Interstitial,       AdKind::MainMenuInterstitial,
                                AdKind::BackupInterstitial, AdKind::AppOpen,
                                AdKind::BannerLeft,         AdKind::BannerRight,
                                AdKind::BannerMedium};

class AdSimulationTest : public ::testing::Test, public OnlineFixture {
protected:
    AdSimulation& sim = engine.Service<AdSimulation>();
    std::vector<std::string> journal;

    AdShowCallbacks Recording(const std::string& tag) {
        return {
            [this, tag](double amount, const std::string& type) {
                journal.push_back(tag + " earned " + std::to_string(static_cast<int>(amount)) + " " + type);
            },
            [this, tag] { journal.push_back(tag + " closed"); }};
    }
};

TEST_F(AdSimulationTest, ScriptWordsSetTheirGroupOfKindsAndNothingElse) {
    struct Case {
        const char* word;
        std::vector<AdKind> kinds;
    };
    const Case cases[] = {
        {"rewarded", {AdKind::Rewarded}},
        {"rewardedint", {AdKind::RewardedInterstitial}},
        {"interstitial", {AdKind::Interstitial, AdKind::MainMenuInterstitial, AdKind::BackupInterstitial}},
        {"banner", {AdKind::BannerLeft, AdKind::BannerRight, AdKind::BannerMedium}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        for (AdKind k : kAllKinds) sim.SetFill(k, false);
        ASSERT_TRUE(sim.SetFill(c.word, true));
        for (AdKind k : kAllKinds) {
            const bool expected = std::find(c.kinds.begin(), c.kinds.end(), k) != c.kinds.end();
            EXPECT_EQ(sim.Fill(k), expected) << AdKindName(k);
        }
        ASSERT_TRUE(sim.SetFill(c.word, false));
        for (AdKind k : kAllKinds) EXPECT_FALSE(sim.Fill(k)) << AdKindName(k);
    }
    EXPECT_FALSE(sim.SetFill("video", true));
    for (AdKind k : kAllKinds) EXPECT_FALSE(sim.Fill(k));
}

TEST_F(AdSimulationTest, NothingIsReadyByDefaultAndAnUnreadyShowReportsNothing) {
    for (AdKind k : kAllKinds) EXPECT_FALSE(sim.IsReady(k)) << AdKindName(k);
    EXPECT_FALSE(sim.Show(AdKind::Rewarded, "unit", Recording("r")));
    engine.Frames(5);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(sim.TotalShown(), 0);
}

TEST_F(AdSimulationTest, AShownAdReportsOnTheNextFrameNeverInsideTheShowAndIsReplacedByAFreshOne) {
    sim.SetFill(AdKind::Rewarded, true);
    sim.SetReward(5, "coins");
    ASSERT_TRUE(sim.Show(AdKind::Rewarded, "unit-r", Recording("r")));
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(sim.IsShowing());
    EXPECT_FALSE(sim.IsReady(AdKind::Rewarded));

    engine.Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"r earned 5 coins", "r closed"}));
    EXPECT_FALSE(sim.IsShowing());
    EXPECT_TRUE(sim.IsReady(AdKind::Rewarded));
    ASSERT_EQ(sim.Shows().size(), 1u);
    EXPECT_EQ(sim.Shows()[0].unit, "unit-r");
    EXPECT_EQ(sim.ShownCount(AdKind::Rewarded), 1);
    EXPECT_EQ(sim.RewardsEarned(), 1);
}

TEST_F(AdSimulationTest, OnlyARewardingKindWatchedToItsEndPays) {
    struct Case {
        AdKind kind;
        bool earns;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {AdKind::Rewarded, true, {"x earned 1 Reward", "x closed"}},
        {AdKind::Rewarded, false, {"x closed"}},
        {AdKind::RewardedInterstitial, true, {"x earned 1 Reward", "x closed"}},
        {AdKind::RewardedInterstitial, false, {"x closed"}},
        {AdKind::Interstitial, true, {"x closed"}},
        {AdKind::BackupInterstitial, true, {"x closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(AdKindName(c.kind)) + (c.earns ? " earn" : " skip"));
        journal.clear();
        sim.SetFill(c.kind, true);
        sim.SetViewerEarns(c.earns);
        ASSERT_TRUE(sim.Show(c.kind, "u", Recording("x")));
        engine.Frames(1);
        EXPECT_EQ(journal, c.journal);
    }
}

TEST_F(AdSimulationTest, TheWatchDurationCountsRealTimeAndGoesOnAtTimeScaleZero) {
    sim.SetFill(AdKind::Interstitial, true);
    sim.SetWatchDuration(2.0);
    engine.SetTimeScale(0);
    ASSERT_TRUE(sim.Show(AdKind::Interstitial, "u", Recording("i")));
    engine.Advance(1.95);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(sim.IsShowing());
    engine.Advance(0.05);
    EXPECT_EQ(journal, (std::vector<std::string>{"i closed"}));
}

TEST_F(AdSimulationTest, OneAdIsUpAtATimeAndTheCloseMayShowTheNext) {
    sim.SetFill(AdKind::Interstitial, true);
    sim.SetFill(AdKind::Rewarded, true);
    ASSERT_TRUE(sim.Show(AdKind::Interstitial, "u", {nullptr, [this] {
                                                         journal.push_back("first closed");
                                                         journal.push_back(sim.Show(AdKind::Rewarded, "u",
                                                                                    Recording("second"))
                                                                               ? "second shown"
                                                                               : "second refused");
                                                     }}));
    EXPECT_FALSE(sim.Show(AdKind::Rewarded, "u", Recording("refused")));
    engine.Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"first closed", "second shown"}));
    engine.Frames(1);
    EXPECT_EQ(journal.back(), "second closed");
    EXPECT_EQ(sim.TotalShown(), 2);
}

TEST_F(AdSimulationTest, BannersLoadOnALaterFrameAndAreSeenOnlyWhenVisibleWithAnAd) {
    sim.SetFill(AdKind::BannerLeft, true);
    std::vector<std::string> answers;
    sim.LoadBanner(AdKind::BannerLeft, "left",
                   [&](bool loaded) { answers.push_back(loaded ? "left loaded" : "left none"); });
    sim.LoadBanner(AdKind::BannerMedium, "medium",
                   [&](bool loaded) { answers.push_back(loaded ? "medium loaded" : "medium none"); });
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(sim.HasBannerView(AdKind::BannerLeft));
    EXPECT_FALSE(sim.HasBannerView(AdKind::BannerRight));
    engine.Frames(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"left loaded", "medium none"}));

    EXPECT_FALSE(sim.IsBannerShown(AdKind::BannerLeft));
    sim.ShowBanner(AdKind::BannerLeft);
    sim.ShowBanner(AdKind::BannerMedium);
    sim.ShowBanner(AdKind::BannerRight);
    EXPECT_EQ(sim.ShownBanners(), std::vector<AdKind>{AdKind::BannerLeft});
    sim.HideBanner(AdKind::BannerLeft);
    EXPECT_TRUE(sim.ShownBanners().empty());
    EXPECT_EQ(sim.RequestCount(AdKind::BannerLeft), 1);
}

TEST_F(AdSimulationTest, AViewDestroyedOrRecreatedBeforeItsAnswerHearsNothingFromTheOldRequest) {
    sim.SetFill(AdKind::BannerRight, true);
    std::vector<std::string> answers;
    sim.LoadBanner(AdKind::BannerRight, "r", [&](bool) { answers.push_back("first"); });
    sim.LoadBanner(AdKind::BannerRight, "r", [&](bool) { answers.push_back("second"); });
    sim.LoadBanner(AdKind::BannerLeft, "l", [&](bool) { answers.push_back("destroyed"); });
    sim.DestroyBanner(AdKind::BannerLeft);
    engine.Frames(2);
    EXPECT_EQ(answers, std::vector<std::string>{"second"});
}

}  // namespace
}  // namespace engine::testing
