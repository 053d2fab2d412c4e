/*
 * Drives the simulated advertisement networks and checks what an application hears from them, in
 * which order and on which frame. A test sets inventory and viewer behaviour on the simulation,
 * makes a request, and then runs frames or time to get the answers, which must not come inside the
 * call. In the fixture the pause watcher, the recorded show events and the reward callback write
 * into one shared journal, so comparing it checks the order across all three. The second network
 * reports to a Listener with its own list, and the consent test uses simulations of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "online_fixture.hpp"
#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/online/ad_simulation.hpp"

namespace engine::testing {
namespace {

constexpr AdKind kAllKinds[] = {AdKind::Rewarded,     AdKind::RewardedInterstitial, AdKind::Interstitial,
                                AdKind::MainMenuInterstitial, AdKind::BackupInterstitial, AdKind::AppOpen,
                                AdKind::BannerLeft,   AdKind::BannerRight,          AdKind::BannerMedium,
                                AdKind::BackupRewarded};

/// Notes the application's trips to the background into a journal.
class PauseWatcher : public Behaviour {
public:
    // Has to be set before the application first pauses, since the callback writes through it
    // directly.
    std::vector<std::string>* journal = nullptr;
    void OnApplicationPause(bool paused) override { journal->push_back(paused ? "background" : "foreground"); }
};

class AdSimulationTest : public ::testing::Test, public OnlineFixture {
protected:
    // Bases are built before members, so the engine that OnlineFixture brings is there when the
    // service is fetched.
    AdSimulation& sim = engine.Service<AdSimulation>();
    std::vector<std::string> journal;

    AdSimulationTest() { GameObject::Create("Watcher").AddComponent<PauseWatcher>().journal = &journal; }

    /// Loads `format` and returns the advertisement once answered (null without fill).
    std::shared_ptr<FullScreenAd> Load(AdFormat format, const std::string& unit) {
        std::shared_ptr<FullScreenAd> held;
        bool answered = false;
        // The callback writes to locals of this function, so the answer has to come in the one
        // frame run below. A load with a longer latency needs more time or DeliverLoads instead of
        // this helper.
        sim.First().Load(format, unit, [&](std::shared_ptr<FullScreenAd> ad, std::optional<AdError>) {
            held = ad;
            answered = true;
        });
        engine.Frames(1);
        EXPECT_TRUE(answered);
        return held;
    }

    // Puts the show events into the shared journal. It replaces the advertisement's handlers, and
    // has to be called before the frame that opens the show to catch the opening.
    void Record(FullScreenAd& ad) {
        ad.OnAdFullScreenContentOpened = [this] { journal.push_back("opened"); };
        ad.OnAdFullScreenContentClosed = [this] { journal.push_back("closed"); };
        ad.OnAdFullScreenContentFailed = [this](const AdError&) { journal.push_back("failed"); };
    }
    std::function<void(double, const std::string&)> Earn() {
        return [this](double amount, const std::string& type) {
            // The amount is cut to a whole number, so a reward of 1.0 is noted as "earned 1
            // Reward".
            journal.push_back("earned " + std::to_string(static_cast<int>(amount)) + " " + type);
        };
    }
};

/// Hears the second network.
class Listener : public SecondAdNetworkListener {
public:
    // Holds one line for a call, in the order the calls came. The wording of errors is left out,
    // so tests compare events, placements and codes.
    std::vector<std::string> heard;
    void OnInitializationComplete() override { heard.push_back("init"); }
    void OnInitializationFailed(const std::string&, const std::string&) override { heard.push_back("init failed"); }
    void OnAdLoaded(const std::string& p) override { heard.push_back("loaded " + p); }
    void OnAdFailedToLoad(const std::string& p, const std::string& e, const std::string&) override {
        heard.push_back("load failed " + p + " " + e);
    }
    void OnShowStart(const std::string& p) override { heard.push_back("start " + p); }
    void OnShowClick(const std::string& p) override { heard.push_back("click " + p); }
    void OnShowComplete(const std::string& p, ShowCompletionState s) override {
        heard.push_back(std::string("complete ") + p + (s == ShowCompletionState::Completed ? " completed" : " skipped"));
    }
    void OnShowFailure(const std::string& p, const std::string& e, const std::string&) override {
        heard.push_back("show failed " + p + " " + e);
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
        {"appopen", {AdKind::AppOpen}},
        {"backup", {AdKind::BackupInterstitial}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Everything goes off first, so a kind that a word switches on beyond its group is seen.
        // BackupRewarded is in no row: even the word backup must leave it off.
        for (AdKind k : kAllKinds) sim.SetFill(k, false);
        ASSERT_TRUE(sim.SetFill(c.word, true));
        for (AdKind k : kAllKinds) {
            const bool expected = std::find(c.kinds.begin(), c.kinds.end(), k) != c.kinds.end();
            EXPECT_EQ(sim.Fill(k), expected) << AdKindName(k);
        }
    }
    EXPECT_FALSE(sim.SetFill("video", true));
}

TEST_F(AdSimulationTest, ALoadAnswersOnALaterFrameWithAnAdAnErrorOrNeither) {
    struct Case {
        const char* what;
        bool fill;
        bool silent;
        bool ad;
        bool error;
    };
    // Silent is still an answer: the callback runs with neither an advertisement nor an error.
    // That makes it different from a request that is never answered, and answers must be 1 in all
    // three rows.
    for (const Case& c : {Case{"fill", true, false, true, false}, Case{"no fill", false, false, false, true},
                          Case{"silent no fill", false, true, false, false}}) {
        SCOPED_TRACE(c.what);
        sim.SetFill(AdKind::Rewarded, c.fill);
        sim.SetNoFillSilent(AdKind::Rewarded, c.silent);
        int answers = 0;
        bool gotAd = false, gotError = false;
        sim.First().Load(AdFormat::Rewarded, "u", [&](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> e) {
            ++answers;
            gotAd = ad != nullptr;
            gotError = e.has_value();
            if (e) {
                EXPECT_EQ(e->code, kAdErrorNoFill);
            }
        });
        EXPECT_EQ(answers, 0) << "never inside the call";
        engine.Frames(1);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(gotAd, c.ad);
        EXPECT_EQ(gotError, c.error);
    }
    EXPECT_EQ(sim.RequestCount(AdKind::Rewarded), 3);

    sim.SetLoadLatency(0.5);
    bool answered = false;
    // The latency applies to initialization too: at 0.45 s nothing has come, at 0.5 s it has.
    sim.First().Initialize([&] { answered = true; });
    engine.Advance(0.45);
    EXPECT_FALSE(answered);
    engine.Advance(0.05);
    EXPECT_TRUE(answered);
}

TEST_F(AdSimulationTest, AShowLeavesTheAppAndComesBackJustBeforeItsEndInTheSetOrder) {
    struct Case {
        const char* what;
        RewardOrder order;
        double closeEarnDelay;
        bool earns;
        std::vector<std::string> journal;
    };
    // The two earning orders differ in where the reward falls against foreground and closed;
    // earning twice gives two notices for one show, and a viewer who does not earn gives none.
    const Case cases[] = {
        {"earn-close", RewardOrder::EarnClose, 0, true,
         {"background", "opened", "earned 1 Reward", "foreground", "closed"}},
        {"close-earn", RewardOrder::CloseEarn, 0, true,
         {"background", "opened", "foreground", "closed", "earned 1 Reward"}},
        {"earn-twice", RewardOrder::EarnTwice, 0, true,
         {"background", "opened", "earned 1 Reward", "earned 1 Reward", "foreground", "closed"}},
        {"skipped", RewardOrder::EarnClose, 0, false, {"background", "opened", "foreground", "closed"}},
    };
    sim.SetFill(AdKind::Rewarded, true);
    sim.SetWatchDuration(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetRewardOrder(c.order, c.closeEarnDelay);
        sim.SetViewerEarns(c.earns);
        auto ad = Load(AdFormat::Rewarded, "u");
        ASSERT_TRUE(ad && ad->CanShowAd());
        Record(*ad);
        journal.clear();
        ad->Show(Earn());
        EXPECT_TRUE(journal.empty()) << "never inside the call";
        EXPECT_FALSE(ad->CanShowAd()) << "a shown advertisement is used up";
        // The show opens on this frame; the 2 s watch then ends between the checks at 1.9 s and
        // 2.0 s.
        engine.Frames(1);
        EXPECT_TRUE(engine.paused());
        engine.Advance(1.9);
        EXPECT_TRUE(engine.paused()) << "the watch counts real time";
        engine.Advance(0.1);
        EXPECT_FALSE(engine.paused());
        EXPECT_EQ(journal, c.journal);
    }

    // Close-earn with a delay: the reward comes that much real time after the close.
    sim.SetRewardOrder(RewardOrder::CloseEarn, 3);
    sim.SetViewerEarns(true);
    auto ad = Load(AdFormat::Rewarded, "u");
    Record(*ad);
    journal.clear();
    ad->Show(Earn());
    // The show closes by 2.0 s, and the reward is due 3 s after that: nothing new after 2.9 s, the
    // reward after 3.0 s.
    engine.Advance(2.0);
    EXPECT_EQ(journal.back(), "closed");
    engine.Advance(2.9);
    EXPECT_EQ(journal.back(), "closed");
    engine.Advance(0.1);
    EXPECT_EQ(journal.back(), "earned 1 Reward");
    // Counts over the whole test: 1 + 1 + 2 + 0 from the rows and 1 from the delayed show make 5.
    EXPECT_EQ(sim.RewardsEarned(AdKind::Rewarded), 5);
}

TEST_F(AdSimulationTest, AViewerWhoLeavesEarlyClosesTheShowOnTheNextFrameWithoutItsReward) {
    sim.SetFill(AdKind::Rewarded, true);
    // Long enough that the show cannot end by itself during the first second; the 31 s further
    // down then pass the planned end.
    sim.SetWatchDuration(30);
    sim.SetViewerEarns(true);
    EXPECT_FALSE(sim.LeaveShowing()) << "nothing on screen";
    auto ad = Load(AdFormat::Rewarded, "u");
    Record(*ad);
    journal.clear();
    ad->Show(Earn());
    engine.Advance(1.0);
    ASSERT_TRUE(sim.IsShowing());
    EXPECT_TRUE(sim.LeaveShowing());
    EXPECT_FALSE(sim.LeaveShowing()) << "its end is already on the way";
    EXPECT_TRUE(sim.IsShowing()) << "never inside the call";
    engine.Frames(1);
    EXPECT_FALSE(sim.IsShowing());
    EXPECT_FALSE(engine.paused());
    EXPECT_EQ(journal, (std::vector<std::string>{"background", "opened", "foreground", "closed"}));
    engine.Advance(31.0);
    EXPECT_EQ(journal.size(), 4u) << "the watch time running out later changes nothing";
    EXPECT_EQ(sim.RewardsEarned(), 0);

    // The second network reports a show left early as skipped.
    auto listener = std::make_shared<Listener>();
    sim.SetFill(AdKind::BackupRewarded, true);
    sim.Second().Load("rewardedVideo", listener);
    engine.Frames(1);
    listener->heard.clear();
    sim.Second().Show("rewardedVideo", listener);
    // The show has to be on screen before it can be left, and it opens on this frame.
    engine.Frames(1);
    EXPECT_TRUE(sim.LeaveShowing());
    engine.Frames(1);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"start rewardedVideo", "complete rewardedVideo skipped"}));
    engine.Advance(31.0);
    EXPECT_EQ(listener->heard.size(), 2u);
}

TEST_F(AdSimulationTest, OneAdIsUpAtATimeAndAFailureToOpenNeitherShowsNorLeavesTheApp) {
    sim.SetFill(AdKind::Interstitial, true);
    sim.SetWatchDuration(1);
    auto first = Load(AdFormat::Interstitial, "a");
    auto second = Load(AdFormat::Interstitial, "b");
    // Both shows are asked for before a frame runs. The first takes the screen and the second is
    // told of a failure, which leaves it out of the shown count.
    first->Show();
    std::vector<std::string> secondJournal;
    second->OnAdFullScreenContentFailed = [&](const AdError&) { secondJournal.push_back("failed"); };
    second->Show();
    engine.Frames(1);
    EXPECT_EQ(secondJournal, std::vector<std::string>{"failed"});
    EXPECT_TRUE(sim.IsShowing());
    engine.Advance(1);
    EXPECT_FALSE(sim.IsShowing());
    EXPECT_EQ(sim.ShownCount(AdKind::Interstitial), 1);

    sim.SetFailToOpen(AdKind::Interstitial, true);
    auto third = Load(AdFormat::Interstitial, "c");
    Record(*third);
    journal.clear();
    third->Show();
    // The journal would hold background if the application had been left, so a lone failed shows
    // that it stayed in front.
    engine.Frames(2);
    EXPECT_EQ(journal, std::vector<std::string>{"failed"});
    EXPECT_EQ(sim.ShownCount(AdKind::Interstitial), 1);
}

TEST_F(AdSimulationTest, TakingInventoryAwayWithdrawsHeldAdsAndADestroyedAdIsSilent) {
    sim.SetFill(AdKind::Rewarded, true);
    auto held = Load(AdFormat::Rewarded, "u");
    sim.SetFill(AdKind::Rewarded, false);
    EXPECT_FALSE(held->CanShowAd());
    sim.SetFill(AdKind::Rewarded, true);
    EXPECT_FALSE(held->CanShowAd()) << "a withdrawn advertisement stays withdrawn";
    auto fresh = Load(AdFormat::Rewarded, "u");
    EXPECT_TRUE(fresh->CanShowAd());
    fresh->Destroy();
    EXPECT_FALSE(fresh->CanShowAd());

    auto shown = Load(AdFormat::Rewarded, "u");
    Record(*shown);
    journal.clear();
    shown->Show(Earn());
    // Destroyed between the request to show and the frame that opens it. The screen is still
    // taken, but the handlers and the reward callback stay quiet.
    shown->Destroy();
    engine.Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"background", "foreground"})) << "only the screen comes and goes";
}

TEST_F(AdSimulationTest, TheSecondNetworkAnswersItsListenerWhileItLives) {
    auto listener = std::make_shared<Listener>();
    sim.SetFill(AdKind::BackupInterstitial, true);
    sim.Second().Initialize("game", true, listener);
    // Three requests go out before a frame runs, and their answers must come on the next one in
    // the order asked, the failed show included.
    sim.Second().Load("iad", listener);
    sim.Second().Show("never-loaded", listener);
    EXPECT_TRUE(listener->heard.empty());
    engine.Frames(1);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"init", "loaded iad", "show failed never-loaded NOT_READY"}));
    ASSERT_EQ(sim.SecondNetworkInits().size(), 1u);
    EXPECT_TRUE(sim.SecondNetworkInits()[0].second);

    struct Case {
        const char* what;
        RewardOrder order;
        bool earns;
        std::vector<std::string> heard;
    };
    // On this network a reward is told by the completed state, so earning twice repeats that call,
    // and a viewer who does not earn gives skipped.
    for (const Case& c : {Case{"once", RewardOrder::EarnClose, true, {"start iad", "complete iad completed"}},
                          Case{"twice", RewardOrder::EarnTwice, true,
                               {"start iad", "complete iad completed", "complete iad completed"}},
                          Case{"skipped", RewardOrder::EarnClose, false, {"start iad", "complete iad skipped"}}}) {
        SCOPED_TRACE(c.what);
        sim.SetRewardOrder(c.order);
        sim.SetViewerEarns(c.earns);
        // A show uses up its load, so each row loads again; the second Show further down has
        // nothing left and fails.
        sim.Second().Load("iad", listener);
        engine.Frames(1);
        listener->heard.clear();
        journal.clear();
        sim.Second().Show("iad", listener);
        engine.Frames(1);
        EXPECT_EQ(listener->heard, c.heard);
        EXPECT_EQ(journal, (std::vector<std::string>{"background", "foreground"}));
        sim.Second().Show("iad", listener);
        engine.Frames(1);
        EXPECT_EQ(listener->heard.back(), "show failed iad NOT_READY") << "a placement shows once per load";
    }

    sim.SetFill(AdKind::BackupInterstitial, false);
    sim.Second().Load("iad", listener);
    // Watches the listener without keeping it alive. The pending load may hold it until its
    // answer, but after that frame nothing in the simulation may own it.
    std::weak_ptr<Listener> gone = listener;
    listener.reset();
    engine.Frames(1);
    EXPECT_TRUE(gone.expired());
}

TEST_F(AdSimulationTest, TheConsentFlowAnswersByItsSetting) {
    struct Case {
        const char* what;
        ConsentMode mode;
        bool infoError;
        bool formAvailable;
        bool loadError;
        bool showError;
        int forms;
    };
    const Case cases[] = {
        {"not required", ConsentMode::NotRequired, false, false, false, false, 0},
        {"required", ConsentMode::Required, false, true, false, false, 1},
        {"info error", ConsentMode::InfoError, true, false, false, false, 0},
        {"form load error", ConsentMode::FormLoadError, false, true, true, false, 0},
        {"form show error", ConsentMode::FormShowError, false, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A simulation of its own for each row, so no consent status or form count carries over
        // from the row before.
        AdSimulation fresh;
        fresh.SetConsent(c.mode);
        FirstAdNetwork& n = fresh.First();
        std::optional<AdError> infoError;
        n.RequestConsentInfoUpdate({}, [&](std::optional<AdError> e) { infoError = e; });
        engine.Frames(1);
        EXPECT_EQ(infoError.has_value(), c.infoError);
        EXPECT_EQ(n.IsConsentFormAvailable(), c.formAvailable);
        // Not required and info error end here, having no form to load.
        if (!c.formAvailable) continue;
        EXPECT_EQ(n.GetConsentStatus(), ConsentStatus::Required);
        std::shared_ptr<ConsentForm> form;
        std::optional<AdError> loadError;
        n.LoadConsentForm([&](std::shared_ptr<ConsentForm> f, std::optional<AdError> e) {
            form = f;
            loadError = e;
        });
        engine.Frames(1);
        EXPECT_EQ(loadError.has_value(), c.loadError);
        if (!form) continue;
        bool dismissed = false;
        std::optional<AdError> showError;
        form->Show([&](std::optional<AdError> e) {
            dismissed = true;
            showError = e;
        });
        engine.Advance(0.95);
        // A failed show answers before 0.95 s, so here dismissed equals showError; a form that
        // does show is dismissed between 0.95 s and 1 s.
        EXPECT_EQ(dismissed, c.showError) << "an answer comes 1 s after the form shows";
        engine.Advance(0.05);
        EXPECT_TRUE(dismissed);
        EXPECT_EQ(showError.has_value(), c.showError);
        EXPECT_EQ(fresh.ConsentFormsShown(), c.forms);
        // A form that failed to show settles nothing, so consent is still required and the form is
        // not counted.
        EXPECT_EQ(n.GetConsentStatus(), c.showError ? ConsentStatus::Required : ConsentStatus::Obtained);
    }
}

TEST_F(AdSimulationTest, BannersLoadOnALaterFrameAndAreSeenOnlyWhenVisibleWithAnAd) {
    sim.SetFill(AdKind::BannerLeft, true);
    // The kind follows from size and position: a Banner at the top left is BannerLeft, a
    // MediumRectangle is BannerMedium, which has no fill here and so fails.
    auto left = sim.First().CreateBannerView("l", BannerSize::Banner, AdPosition::TopLeft);
    auto medium = sim.First().CreateBannerView("m", BannerSize::MediumRectangle, AdPosition::BottomLeft);
    int loaded = 0, failed = 0;
    left->OnBannerAdLoaded = [&] { ++loaded; };
    medium->OnBannerAdLoadFailed = [&](const AdError&) { ++failed; };
    left->LoadAd();
    medium->LoadAd();
    // Asked to show before there is an advertisement, the views stay unseen until the left one
    // loads, without a second Show.
    left->Show();
    medium->Show();
    EXPECT_TRUE(sim.ShownBanners().empty());
    engine.Frames(1);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(sim.ShownBanners(), std::vector<AdKind>{AdKind::BannerLeft});
    left->Hide();
    EXPECT_FALSE(sim.IsBannerShown(AdKind::BannerLeft));

    // A view loaded again or destroyed before its answer hears nothing from the old request.
    left->LoadAd();
    // The two loads of left bring one more answer, from 1 to 2, and the destroyed medium view adds
    // no failure.
    left->LoadAd();
    medium->LoadAd();
    medium->Destroy();
    engine.Frames(1);
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(sim.HasBannerView(AdKind::BannerMedium));
}

TEST_F(AdSimulationTest, PendingLoadsCanBeAnsweredBetweenFramesButShowsWaitForTheirFrame) {
    sim.SetFill(AdKind::Rewarded, true);
    sim.SetLoadLatency(5);
    std::shared_ptr<FullScreenAd> held;
    sim.First().Load(AdFormat::Rewarded, "u", [&](std::shared_ptr<FullScreenAd> ad, std::optional<AdError>) { held = ad; });
    sim.DeliverLoads();
    ASSERT_TRUE(held);
    Record(*held);
    journal.clear();
    held->Show(Earn());
    // A second delivery with a show waiting must not open it; that needs the frame below.
    sim.DeliverLoads();
    EXPECT_TRUE(journal.empty());
    engine.Frames(1);
    EXPECT_FALSE(journal.empty());
}

}  // namespace
}  // namespace engine::testing
