#include <gtest/gtest.h>

#include <string>

#include "platform/kit/online/ad_simulation.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "services/ads_manager.hpp"
#include "services/loading_ads.hpp"
#include "services_fixture.hpp"

namespace game::testing {
namespace {

using engine::AdKind;

class AdsManagerTest : public ServicesTest {
protected:
    engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    CallbackTarget& target = MakeTarget();

    /// Builds the persistent façade and lets the networks finish initialising.
    AdsManager& Start() {
        engine::GameObject& root = BuildAdsManagerObject();
        engine.Frames(2);
        return *root.GetComponent<AdsManager>();
    }
    RewardAfterAd Grant() { return engine::Delegate::Bind(&target, &CallbackTarget::Grant); }
    AfterLoading Continue() { return engine::Delegate::Bind(&target, &CallbackTarget::Continue); }
};

TEST_F(AdsManagerTest, TheBuilderMakesOnePersistentFacadeWithItsTwoPanels) {
    engine::GameObject& root = BuildAdsManagerObject();
    EXPECT_EQ(&BuildAdsManagerObject(), &root);
    EXPECT_EQ(root.name, "AdsManager");
    EXPECT_EQ(&root.scene(), &engine.persistentScene());

    auto* manager = root.GetComponent<AdsManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(engine.FindObjectOfType<AdmobHandler>(), manager);
    ASSERT_TRUE(manager->Loading);
    ASSERT_TRUE(manager->NoAd);
    EXPECT_EQ(manager->Loading->name, "Loading");
    EXPECT_EQ(manager->NoAd->name, "NoAd");
    EXPECT_FALSE(manager->Loading->activeSelf());
    EXPECT_FALSE(manager->NoAd->activeSelf());
    auto* loading = manager->Loading->GetComponent<LoadingAds>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->handler.get(), manager);

    engine.LoadSceneImmediate("Empty");
    ASSERT_EQ(engine.FindObject("AdsManager"), &root);

    manager->NoAd->SetActive(true);
    engine::GameObject* close = engine.FindObject("CloseNoAd");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(manager->NoAd->activeSelf());
}

TEST_F(AdsManagerTest, ARewardRunsOnlyWhenEarnedAndNeverInsideTheShowCall) {
    struct Case {
        const char* what;
        bool rewardedFill;
        bool viewerEarns;
        int grants;
        bool noAd;
    };
    const Case cases[] = {
        {"earned", true, true, 1, false},
        {"skipped", true, false, 0, false},
        {"no fill", false, true, 0, true},
    };
    AdsManager& manager = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* kind : {"rewarded", "rewardedint"}) {
            SCOPED_TRACE(kind);
            target.grants = 0;
            manager.NoAd->SetActive(false);
            sim.SetFill("rewarded", c.rewardedFill);
            sim.SetFill("rewardedint", c.rewardedFill);
            sim.SetViewerEarns(c.viewerEarns);
            const int shown = sim.TotalShown();
            manager.ShowRewardedVideo(Grant());
            EXPECT_EQ(target.grants, 0);
            engine.Frames(2);
            EXPECT_EQ(target.grants, c.grants);
            EXPECT_EQ(manager.NoAd->activeSelf(), c.noAd);
            EXPECT_EQ(sim.TotalShown() - shown, c.noAd ? 0 : 1);
        }
    }
    EXPECT_EQ(sim.ShownCount(AdKind::Rewarded), 2);
    EXPECT_EQ(sim.ShownCount(AdKind::RewardedInterstitial), 2);
    EXPECT_EQ(sim.ShownCount(AdKind::Interstitial), 0);
}

TEST_F(AdsManagerTest, TheRewardWaitsForTheWholeWatchInRealTimeWhilePlayIsPaused) {
    AdsManager& manager = Start();
    sim.SetFill("rewarded", true);
    sim.SetWatchDuration(3);
    engine.SetTimeScale(0);
    manager.ShowRewardedVideo(Grant());
    engine.Advance(2.9);
    EXPECT_EQ(target.grants, 0);
    engine.Advance(0.1);
    EXPECT_EQ(target.grants, 1);
}

TEST_F(AdsManagerTest, ARewardedRequestWithoutItsKindPaysWhenTheSubstituteInterstitialCloses) {
    struct Case {
        const char* what;
        bool interstitial;
        bool backup;
        AdKind shown;
    };
    for (const Case& c : {Case{"first network", true, false, AdKind::Interstitial},
                          Case{"second network", false, true, AdKind::BackupInterstitial}}) {
        SCOPED_TRACE(c.what);
        AdsManager& manager = Start();
        target.grants = 0;
        sim.SetFill(AdKind::Interstitial, c.interstitial);
        sim.SetFill(AdKind::BackupInterstitial, c.backup);
        const int before = sim.ShownCount(c.shown);
        manager.ShowRewardedInterstitiaiAd(Grant());
        EXPECT_EQ(sim.ShownCount(c.shown), before + 1);
        EXPECT_EQ(target.grants, 0);
        engine.Frames(1);
        EXPECT_EQ(target.grants, 1);
        // Paid once: the next interstitial pays nothing.
        manager.IadShowAd();
        engine.Frames(1);
        EXPECT_EQ(target.grants, 1);
    }
}

TEST_F(AdsManagerTest, AnUnpaidRequestThatNothingCouldReplaceIsNotPaidByALaterInterstitial) {
    AdsManager& manager = Start();
    manager.ShowRewardedInterstitiaiAd(Grant());
    engine.Frames(1);
    EXPECT_EQ(target.grants, 0);
    sim.SetFill("interstitial", true);
    manager.IadShowAd();
    engine.Frames(2);
    EXPECT_EQ(sim.ShownCount(AdKind::Interstitial), 1);
    EXPECT_EQ(target.grants, 0);
}

TEST_F(AdsManagerTest, TheInterstitialSequenceShowsWhatTheNetworkHasAndContinuesEitherWay) {
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill" : "no fill");
        AdsManager& manager = Start();
        target.continued = 0;
        sim.SetFill("interstitial", fill);
        const int before = sim.TotalShown();
        manager.ShowInt(Continue(), true);
        engine.Advance(1.45);
        EXPECT_EQ(sim.TotalShown(), before);
        engine.Advance(0.05);
        EXPECT_EQ(sim.TotalShown(), before + (fill ? 1 : 0));
        engine.Advance(0.1);
        EXPECT_EQ(target.continued, 1);
    }
}

struct BannerCase {
    const char* what;
    bool online;
    bool fill;
    AdsStatus status;
    bool shown;
};

void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << c.what;
}

class BannerStartUp : public AdsManagerTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerStartUp, BannersLoadAtStartUpOnlyWhenOnlineAndShowOnlyWithAnAd) {
    const BannerCase& c = GetParam();
    sim.SetFill("banner", c.fill);
    engine.device().reachability = c.online ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
                                            : engine::NetworkReachability::NotReachable;
    auto& manager = *BuildAdsManagerObject().GetComponent<AdsManager>();
    engine.Frames(3);
    EXPECT_EQ(AdmobHandler::smallBannerleftStatus, c.status);
    EXPECT_EQ(AdmobHandler::smallBanneRightstatus, c.status);
    EXPECT_EQ(AdmobHandler::Mediumstatus, c.status);
    EXPECT_EQ(manager.LeftBannerReady(), c.shown);
    EXPECT_EQ(manager.RightBannerReady(), c.shown);
    EXPECT_EQ(manager.MediumBannerReady(), c.shown);
    EXPECT_EQ(sim.RequestCount(AdKind::BannerLeft), c.online ? 1 : 0);
    EXPECT_TRUE(sim.ShownBanners().empty()) << "banners start hidden";

    manager.ShowLeftBannerAd();
    manager.ShowMediumBannerAd();
    EXPECT_EQ(sim.IsBannerShown(AdKind::BannerLeft), c.shown);
    EXPECT_EQ(sim.IsBannerShown(AdKind::BannerMedium), c.shown);
    manager.HideMediunBanner();
    EXPECT_FALSE(sim.IsBannerShown(AdKind::BannerMedium));

    // An explicit load asks again only for a banner without an ad, and never while offline.
    manager.LoadLeftBannerAd();
    engine.Frames(1);
    EXPECT_EQ(sim.RequestCount(AdKind::BannerLeft), !c.online ? 0 : c.shown ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BannerStartUp,
    ::testing::Values(BannerCase{"OnlineWithFill", true, true, AdsStatus::Loaded, true},
                      BannerCase{"OnlineWithoutFill", true, false, AdsStatus::NoInventory, false},
                      BannerCase{"Offline", false, true, AdsStatus::NotLoaded, false}),
    [](const ::testing::TestParamInfo<BannerCase>& p) { return std::string(p.param.what); });

TEST_F(AdsManagerTest, ABannerLoadInFlightIsNotRequestedTwice) {
    sim.SetFill("banner", true);
    AdsManager& manager = *BuildAdsManagerObject().GetComponent<AdsManager>();
    engine.Frames(1);  // the start initialises the networks and asks for the banners
    ASSERT_TRUE(manager.IsAdmobInitialized());
    ASSERT_EQ(AdmobHandler::smallBannerleftStatus, AdsStatus::Loading);
    manager.LoadLeftBannerAd();
    engine.Frames(1);
    EXPECT_EQ(sim.RequestCount(AdKind::BannerLeft), 1);
    EXPECT_EQ(AdmobHandler::smallBannerleftStatus, AdsStatus::Loaded);
}

TEST_F(AdsManagerTest, TestModeTakesEveryUnitFromTheTestSet) {
    AdsManager* manager = nullptr;
    {
        engine::Engine::ConstructionBatch batch;
        manager = &engine::GameObject::Create("AdsManager").AddComponent<AdsManager>();
        manager->TestModeAds = true;
        manager->ADMOB_ID.ADMOD_RAD_ID = "live-rewarded";
        manager->ADMOB_ID_TestAD.ADMOD_RAD_ID = "test-rewarded";
        manager->ADMOB_ID_TestAD.ADMOD_IAD_ID = "test-interstitial";
    }
    engine.Frames(2);
    sim.SetFill("rewarded", true);
    sim.SetFill("interstitial", true);
    manager->RAD_ShowAd(Grant());
    engine.Frames(1);
    manager->IadShowAd();
    engine.Frames(1);
    ASSERT_EQ(sim.Shows().size(), 2u);
    EXPECT_EQ(sim.Shows()[0].unit, "test-rewarded");
    EXPECT_EQ(sim.Shows()[1].unit, "test-interstitial");
}

TEST_F(AdsManagerTest, WhileOfflineTheInterstitialLoadersRequestNothing) {
    AdsManager& manager = Start();
    const int before = sim.RequestCount(AdKind::Interstitial);
    engine.device().reachability = engine::NetworkReachability::NotReachable;
    engine::LogCapture log;
    manager.Load_IAD_Ad();
    manager.Load_IAD_Ad_MainMenu();
    EXPECT_EQ(sim.RequestCount(AdKind::Interstitial), before);
    EXPECT_EQ(sim.RequestCount(AdKind::MainMenuInterstitial), 0);
    EXPECT_EQ(log.ErrorCount(), 2);
    EXPECT_TRUE(log.Contains("No internet connection. Cannot load ad."));
}

}  // namespace
}  // namespace game::testing
