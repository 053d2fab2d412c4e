/*
 * Drives the real AdsManager, AppOpenAdController and GDPRConsentMessage against a simulated
 * advertising service. Tests usually set what the simulation will answer, build the objects, let
 * frames or seconds pass, and then read the simulation's counters and the callback targets. The
 * order matters, because loads are requested during start-up and would otherwise be answered under
 * the old settings. The largest part is a table that crosses four ways of showing a paying
 * advertisement with nine ways of delivering its reward. The rest covers start-up, banners,
 * interstitials, app-open advertisements and consent.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "services/ads_manager.hpp"
#include "services/app_open_ad_controller.hpp"
#include "services/gdpr_consent_message.hpp"
#include "services/loading_ads.hpp"
#include "services_fixture.hpp"

namespace game::testing {
namespace {

using engine::AdKind;

/// A reward target that counts into a counter outside itself, so a destroyed target can be checked.
class SinkTarget : public engine::Behaviour {
public:
    // Must be set before the first grant, and the counter it points to must outlive this object.
    int* sink = nullptr;
    void Grant() { ++*sink; }
};

class AdsManagerTest : public ServicesTest {
protected:
    // Bound when the fixture is made. A test that installs another simulation has to use the
    // reference returned by SetService, as this one does not follow.
    engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    CallbackTarget& target = MakeTarget();

    /// Builds the persistent façade and lets the networks initialise and answer the first loads.
    AdsManager& Start() {
        engine::GameObject& root = BuildAdsManagerObject();
        // Requests are answered over later frames, so a test that checks a load right after
        // building would find it still in flight.
        engine.Frames(3);
        return *root.GetComponent<AdsManager>();
    }
    // Each call makes a new delegate to the same target, so the grants of several requests add up
    // in one counter.
    RewardAfterAd Grant() { return engine::Delegate::Bind(&target, &CallbackTarget::Grant); }
    AfterLoading Continue() { return engine::Delegate::Bind(&target, &CallbackTarget::Continue); }
    // Valid only once the controller exists, so call it after Start.
    AppOpenAdController& AppOpen() { return *AppOpenAdController::Instance; }
    /// The player leaves the application and comes back.
    void LeaveAndReturn() {
        // A frame runs in each state, so work that waits for the next frame is done before the
        // test goes on.
        engine.SetPaused(true);
        engine.Frames(1);
        engine.SetPaused(false);
        engine.Frames(1);
    }
};

// Building twice must give the same object. The scene change in the middle then shows that the
// object lives on outside the ordinary scenes.
TEST_F(AdsManagerTest, TheBuilderMakesOnePersistentFacadeWithItsCompanionsAndPanels) {
    engine::GameObject& root = BuildAdsManagerObject();
    EXPECT_EQ(&BuildAdsManagerObject(), &root);
    EXPECT_EQ(&root.scene(), &engine.persistentScene());
    auto* manager = root.GetComponent<AdsManager>();
    ASSERT_NE(manager, nullptr);
    auto* appOpen = root.GetComponent<AppOpenAdController>();
    ASSERT_NE(appOpen, nullptr);
    EXPECT_EQ(appOpen->_adUnitId, "sim-live-app-open");
    EXPECT_EQ(appOpen->handler.get(), manager);
    EXPECT_EQ(AppOpenAdController::Instance.get(), appOpen);
    EXPECT_NE(root.GetComponent<GDPRConsentMessage>(), nullptr);
    EXPECT_STREQ(AppOpenAdController::kTestUnit, "sim-test-app-open");
    ASSERT_TRUE(manager->Loading && manager->NoAd);
    EXPECT_EQ(manager->Loading->GetComponent<LoadingAds>()->handler.get(), manager);
    engine.LoadSceneImmediate("Empty");
    ASSERT_EQ(engine.FindObject("AdsManager"), &root);
    // The panel is opened by hand so that the click has something to close; this checks the
    // button's wiring without any advertisement.
    manager->NoAd->SetActive(true);
    ASSERT_TRUE(engine.FindObject("CloseNoAd")->GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(manager->NoAd->activeSelf());
}

// The parameter says whether test mode is on.
class StartUp : public AdsManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StartUp, LoadsInOrderAndTestModeTakesEveryUnitFromTheTestSet) {
    {
        const bool test = GetParam();
        engine::Engine& fresh = engine;
        auto& s = sim;
        // Both kinds need an advertisement because the end of the test shows one of each; the
        // order of the load requests is what the first part checks.
        s.SetFill("rewarded", true);
        s.SetFill("backup", true);
        AdsManager* manager = nullptr;
        {
            // The ids are assigned after AddComponent, but the components need them when they
            // start up. The batch covers creation and configuration together, and its scope ends
            // before the first frame.
            engine::Engine::ConstructionBatch batch;
            engine::GameObject& root = engine::GameObject::Create("AdsManager");
            manager = &root.AddComponent<AdsManager>();
            manager->TestModeAds = test;
            manager->ADMOB_ID.ADMOD_RAD_ID = "live-rad";
            manager->ADMOB_ID_TestAD.ADMOD_RAD_ID = "test-rad";
            for (auto* set : {&manager->ADMOB_ID, &manager->ADMOB_ID_TestAD}) {
                // Gives both sets the same names with different prefixes, so a single unit taken
                // from the wrong set shows up in the comparison, such as live-left in test mode.
                const std::string p = set == &manager->ADMOB_ID ? "live-" : "test-";
                set->KestoID = p + "game";
                set->Kesto_IAD_ID = p + "kiad";
                set->Kesto_RAD_ID = p + "krewarded";
                set->ADMOD_SB_Left__ID = p + "left";
                set->ADMOB_SB_RIGHT_ID = p + "right";
                set->ADMOB_MB_ID = p + "medium";
                set->ADMOD_IAD_ID = p + "iad";
                set->ADMOB_IRAD_ID = p + "irad";
            }
            auto& appOpen = root.AddComponent<AppOpenAdController>();
            appOpen._adUnitId = "live-app-open";
            appOpen.handler = manager;
        }
        fresh.Frames(3);
        const std::string p = test ? "test-" : "live-";
        // The order is part of the check: the first network's banners and rewarded kinds, then the
        // app-open unit, then the second network's two units. The app-open unit in test mode comes
        // from the controller's own constant and therefore does not follow the prefix. The iad
        // unit is absent, since the interstitial is not loaded at start-up.
        const std::vector<std::string> expected = {p + "right", p + "medium", p + "left", p + "irad", p + "rad",
                                                   test ? "sim-test-app-open" : "live-app-open",
                                                   p + "krewarded", p + "kiad"};
        EXPECT_EQ(s.LoadedUnits(), expected);
        ASSERT_EQ(s.SecondNetworkInits().size(), 1u);
        EXPECT_EQ(s.SecondNetworkInits()[0].first, p + "game");
        EXPECT_EQ(s.SecondNetworkInits()[0].second, test);
        EXPECT_EQ(fresh.device().sleepTimeout, engine::kSleepTimeoutNeverSleep);

        // Shown units, and the second network's placement asked again after it is shown.
        manager->RAD_ShowAd({});
        fresh.Frames(2);
        // As no first-network interstitial was loaded, this shows the second network's kiad unit,
        // which is then requested again for the next time.
        manager->IadShowAd();
        fresh.Frames(2);
        ASSERT_EQ(s.Shows().size(), 2u);
        EXPECT_EQ(s.Shows()[0].unit, p + "rad");
        EXPECT_EQ(s.Shows()[1].unit, p + "kiad");
        EXPECT_EQ(s.LoadedUnits().back(), p + "kiad");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StartUp, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "Test" : "Production"); });

TEST_F(AdsManagerTest, ANonTestBuildOnTestUnitsLogsAWarning) {
    engine::LogCapture log;
    {
        engine::Engine::ConstructionBatch batch;
        auto& m = engine::GameObject::Create("AdsManager").AddComponent<AdsManager>();
        // Puts the same unit in both sets while test mode keeps its default, so the production set
        // holds a unit known from the test set.
        m.ADMOB_ID.ADMOD_RAD_ID = m.ADMOB_ID_TestAD.ADMOD_RAD_ID = "test-rad";
    }
    EXPECT_TRUE(log.Contains("uses the test unit test-rad outside test mode"));
}

// One start-up situation and its outcome: the connection and whether the network has a banner,
// then the status expected afterwards and whether a banner can be shown.
struct BannerCase {
    const char* what;
    engine::NetworkReachability reach;
    bool fill;
    AdsStatus status;
    bool shown;
};

// GoogleTest finds this function by the argument's type and prints the name of the case instead of
// the structure's bytes.
void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << c.what;
}

class BannerStartUp : public AdsManagerTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerStartUp, BannersLoadAtStartUpOnlyWhenOnlineAndShowOnlyWithAnAd) {
    const BannerCase& c = GetParam();
    const bool online = c.reach != engine::NetworkReachability::NotReachable;
    // Fill and connection are set before the objects are built, because start-up decides on them.
    sim.SetFill("banner", c.fill);
    engine.device().reachability = c.reach;
    auto& manager = *BuildAdsManagerObject().GetComponent<AdsManager>();
    // Two frames are enough to send the banner requests but not to have them answered, so the
    // Loading state can be observed.
    engine.Frames(2);
    EXPECT_EQ(AdmobHandler::smallBannerleftStatus, online ? AdsStatus::Loading : AdsStatus::NotLoaded)
        << "a banner is Loading while its load is in flight";
    // Asks again while the first load is in flight. The request count of 1 further down shows that
    // this does not send a second request.
    manager.LoadLeftBannerAd();
    engine.Frames(1);
    EXPECT_EQ(AdmobHandler::smallBannerleftStatus, c.status);
    EXPECT_EQ(AdmobHandler::smallBanneRightstatus, c.status);
    EXPECT_EQ(AdmobHandler::Mediumstatus, c.status);
    EXPECT_EQ(manager.LeftBannerReady(), c.shown);
    EXPECT_EQ(manager.MediumBannerReady(), c.shown);
    EXPECT_EQ(sim.RequestCount(AdKind::BannerLeft), online ? 1 : 0);
    EXPECT_TRUE(sim.ShownBanners().empty()) << "banners start hidden";
    // Showing is tried in each case; without a loaded banner the call must leave nothing on
    // screen.
    manager.ShowLeftBannerAd();
    manager.ShowMediumBannerAd();
    EXPECT_EQ(sim.IsBannerShown(AdKind::BannerLeft), c.shown);
    EXPECT_EQ(sim.IsBannerShown(AdKind::BannerMedium), c.shown);
    manager.HideMediunBanner();
    EXPECT_FALSE(sim.IsBannerShown(AdKind::BannerMedium));
}

// The offline case has fill switched on, so its NotLoaded result can come only from the missing
// connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, BannerStartUp,
    ::testing::Values(
        BannerCase{"LanWithFill", engine::NetworkReachability::ReachableViaLocalAreaNetwork, true, AdsStatus::Loaded, true},
        BannerCase{"CarrierWithoutFill", engine::NetworkReachability::ReachableViaCarrierDataNetwork, false,
                   AdsStatus::NoInventory, false},
        BannerCase{"Offline", engine::NetworkReachability::NotReachable, true, AdsStatus::NotLoaded, false}),
    [](const ::testing::TestParamInfo<BannerCase>& p) { return std::string(p.param.what); });

TEST_F(AdsManagerTest, WhileOfflineTheInterstitialLoadersRequestNothing) {
    AdsManager& manager = Start();
    // The connection is dropped after start-up, so the loaders themselves have to check it at the
    // time of the call.
    engine.device().reachability = engine::NetworkReachability::NotReachable;
    engine::LogCapture log;
    manager.Load_IAD_Ad();
    manager.Load_IAD_Ad_MainMenu();
    // The count runs from the beginning of the test, so zero also confirms that start-up requested
    // no interstitial.
    EXPECT_EQ(sim.RequestCount(AdKind::Interstitial), 0);
    EXPECT_EQ(sim.RequestCount(AdKind::MainMenuInterstitial), 0);
    EXPECT_EQ(log.ErrorCount(), 2);
    EXPECT_TRUE(log.Contains("No internet connection. Cannot load ad."));
}

TEST_F(AdsManagerTest, ALoadAnsweredWithNeitherAdNorErrorHoldsNothing) {
    // The simulation answers with neither an advertisement nor an error, a reply that a loader
    // testing just the error would take for success.
    sim.SetNoFillSilent(AdKind::Interstitial, true);
    AdsManager& manager = Start();
    engine::LogCapture log;
    manager.Load_IAD_Ad();
    engine.Frames(1);
    EXPECT_TRUE(log.Contains("Unexpected error: Interstitial load event fired with null ad and null error."));
    manager.IadShowAd();
    engine.Frames(2);
    EXPECT_EQ(sim.ShownCount(AdKind::Interstitial), 0);
}

TEST_F(AdsManagerTest, TheInterstitialSequenceShowsWhatTheNetworkHasAndContinuesEitherWay) {
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill" : "no fill");
        // The second round gets the same façade back, since the builder makes one object. This is
        // why the counter is reset and the shows are compared with a value taken beforehand.
        AdsManager& manager = Start();
        target.continued = 0;
        sim.SetFill("interstitial", fill);
        manager.Load_IAD_Ad();
        engine.Frames(1);
        const int before = sim.TotalShown();
        manager.ShowInt(Continue(), true);
        // Stops just before and then at 1.5 seconds, when the interstitial is due; the
        // continuation follows at 1.6 whether or not one was shown.
        engine.Advance(1.45);
        EXPECT_EQ(sim.TotalShown(), before);
        engine.Advance(0.05);
        EXPECT_EQ(sim.TotalShown(), before + (fill ? 1 : 0));
        engine.Advance(0.1);
        EXPECT_EQ(target.continued, 1);
    }
}

TEST_F(AdsManagerTest, WhileAnAdIsOnScreenNoOtherShowStartsNoLoadDestroysItAndARequestChangesNothing) {
    sim.SetFill("rewarded", true);
    sim.SetFill("rewardedint", true);
    sim.SetFill("interstitial", true);
    // The show lasts two seconds, long enough for the requests below to arrive while it is on
    // screen.
    sim.SetWatchDuration(2);
    AdsManager& manager = Start();
    // Interstitials are not loaded at start-up; without this load the refused interstitial would
    // prove little.
    manager.Load_IAD_Ad();
    engine.Frames(1);
    manager.RAD_ShowAd(Grant());
    engine.Frames(1);
    CallbackTarget& other = MakeTarget("Other");
    manager.ShowRewardedInterstitiaiAd(engine::Delegate::Bind(&other, &CallbackTarget::Grant));
    manager.IadShowAd();
    manager.IadShowAd_MainMenu();
    // A reload normally replaces the held advertisement. If it did so now, the running show would
    // be lost together with its reward, which the grant count below would reveal.
    manager.RAD_Load_Ad();
    engine.Frames(1);
    EXPECT_EQ(sim.TotalShown(), 1);
    EXPECT_TRUE(manager.IsAdOnScreen());
    engine.Advance(2);
    EXPECT_EQ(target.grants, 1) << "the reload did not destroy the advertisement on screen";
    EXPECT_EQ(other.grants, 0);
    EXPECT_FALSE(manager.IsAdOnScreen());
}

// ---- rewards paid exactly once ----

enum class PayKind { Rewarded, RewardedInt, SubstituteFirst, SubstituteSecond };
// How the show ends and when its reward is reported: before or after the close, two seconds after
// it, twice, after a newer request, or after the receiver is destroyed. The last three stand for a
// viewer who does not earn, a show that fails to open, and no advertisement at all.
enum class Delivery {
    EarnClose,
    CloseEarn,
    CloseEarnLater,
    EarnTwice,
    AfterNewerRequest,
    AfterSceneGone,
    Skipped,
    FailedToOpen,
    NothingCanShow
};

struct PayCase {
    PayKind kind;
    Delivery delivery;
};

// These names are joined with those of the deliveries into test names, such as RewardedCloseEarn,
// so they must be unique and made of letters, digits or underscores. The empty string after the
// switch covers values outside the enum.
const char* Name(PayKind k) {
    switch (k) {
        case PayKind::Rewarded:
            return "Rewarded";
        case PayKind::RewardedInt:
            return "RewardedInt";
        case PayKind::SubstituteFirst:
            return "SubstituteFirst";
        case PayKind::SubstituteSecond:
            return "SubstituteSecond";
    }
    return "";
}

const char* Name(Delivery d) {
    switch (d) {
        case Delivery::EarnClose:
            return "EarnClose";
        case Delivery::CloseEarn:
            return "CloseEarn";
        case Delivery::CloseEarnLater:
            return "CloseEarnLater";
        case Delivery::EarnTwice:
            return "EarnTwice";
        case Delivery::AfterNewerRequest:
            return "AfterNewerRequest";
        case Delivery::AfterSceneGone:
            return "AfterSceneGone";
        case Delivery::Skipped:
            return "Skipped";
        case Delivery::FailedToOpen:
            return "FailedToOpen";
        case Delivery::NothingCanShow:
            return "NothingCanShow";
    }
    return "";
}

class RewardsPaidOnce : public AdsManagerTest, public ::testing::WithParamInterface<std::tuple<PayKind, Delivery>> {};

// Requests a reward for A, and for some deliveries a second one for B or the destruction of A,
// then compares both counters with the expected payments. A final unrelated interstitial checks
// that no claim was left behind.
TEST_P(RewardsPaidOnce, EachRequestIsPaidAtMostOnceAndOnlyByItsOwnShow) {
    const auto [kind, delivery] = GetParam();
    // A failure to open is logged as an error.
    engine::LogCapture log;
    // A substitute is an interstitial shown in answer to a rewarded request when no rewarded
    // advertisement is available.
    const bool substitute = kind == PayKind::SubstituteFirst || kind == PayKind::SubstituteSecond;
    // The kind expected on screen. RAD_ShowAd can use the rewarded advertisement, the first
    // network's interstitial or the second network's one.
    const AdKind shown = kind == PayKind::Rewarded      ? AdKind::Rewarded
                         : kind == PayKind::RewardedInt ? AdKind::RewardedInterstitial
                         : kind == PayKind::SubstituteFirst ? AdKind::Interstitial
                                                            : AdKind::BackupInterstitial;
    // Fills just the kind under test, so no other kind can step in and pay in its place.
    if (delivery != Delivery::NothingCanShow)
        sim.SetFill(shown, true);
    sim.SetWatchDuration(1);
    switch (delivery) {
        case Delivery::CloseEarn:
            sim.SetRewardOrder(engine::RewardOrder::CloseEarn);
            break;
        case Delivery::CloseEarnLater:
        case Delivery::AfterNewerRequest:
        case Delivery::AfterSceneGone:
            // The reward is reported two seconds after the close. With a show of one second that
            // is about three seconds after the request, which leaves a gap for a newer request or
            // a destroyed receiver.
            sim.SetRewardOrder(engine::RewardOrder::CloseEarn, 2);
            break;
        case Delivery::EarnTwice:
            sim.SetRewardOrder(engine::RewardOrder::EarnTwice);
            break;
        case Delivery::Skipped:
            sim.SetViewerEarns(false);
            break;
        case Delivery::FailedToOpen:
            sim.SetFailToOpen(shown, true);
            break;
        default:
            break;
    }
    // Comes after the simulation is configured, so the loads made at start-up already follow these
    // settings.
    AdsManager& manager = Start();
    // The first network's interstitial has to be loaded explicitly. The second network's is loaded
    // at start-up, so SubstituteSecond needs nothing more.
    if (kind == PayKind::SubstituteFirst) {
        manager.Load_IAD_Ad();
        engine.Frames(1);
    }
    int paidA = 0, paidB = 0;
    // The counters are local variables outside the targets, so A's count can still be read after A
    // is destroyed.
    auto& a = engine::GameObject::Create("A").AddComponent<SinkTarget>();
    auto& b = engine::GameObject::Create("B").AddComponent<SinkTarget>();
    a.sink = &paidA;
    b.sink = &paidB;
    // Substitutes have no entry of their own: they are requested as rewarded advertisements and
    // arise from what is available.
    auto request = [&](SinkTarget& t) {
        RewardAfterAd cb = engine::Delegate::Bind(&t, &SinkTarget::Grant);
        if (kind == PayKind::RewardedInt)
            manager.ShowRewardedInterstitiaiAd(cb);
        else
            manager.RAD_ShowAd(cb);
    };
    // Taken after start-up, so a later increase must come from a reload.
    const int loadsBefore = sim.RequestCount(shown);
    request(a);
    // Paying inside the call would run the game's reward code before the request has returned to
    // it.
    EXPECT_EQ(paidA, 0) << "never inside the call";
    if (delivery == Delivery::AfterNewerRequest) {
        // Rewarding kinds: a newer request after the close, whose viewer leaves early and which is still on
        // screen when the older show reports its reward; substitutes: one while the substitute is up.
        engine.Advance(substitute ? 0.5 : 1.5);
        if (!substitute) {
            sim.SetViewerEarns(false);
            sim.SetWatchDuration(3);
        }
        request(b);
    }
    if (delivery == Delivery::AfterSceneGone) {
        // The same moments as above: after the close but before the late reward, or while the
        // substitute is up.
        engine.Advance(substitute ? 0.5 : 1.5);
        engine::Destroy(a.gameObject());
    }
    // Enough time for the longest case, in which B's show ends about three seconds after its
    // request.
    engine.Advance(6);

    // One payment to A is the normal result; the switch lists the exceptions.
    int expectedA = 1, expectedB = 0;
    switch (delivery) {
        case Delivery::AfterNewerRequest:
            // With rewarding kinds the newer request takes A's place, so A's late reward pays
            // nobody, and B's viewer did not earn. A substitute stays on screen and pays A, while
            // B's request is refused.
            expectedA = substitute ? 1 : 0;
            expectedB = 0;
            break;
        case Delivery::AfterSceneGone:
        case Delivery::FailedToOpen:
        case Delivery::NothingCanShow:
            expectedA = 0;
            break;
        case Delivery::Skipped:
            // A substitute pays although the viewer is set not to earn, since an interstitial has
            // no earning step of its own.
            expectedA = substitute ? 1 : 0;
            break;
        default:
            break;
    }
    EXPECT_EQ(paidA, expectedA);
    EXPECT_EQ(paidB, expectedB);
    // The mark that an interstitial owes a reward must be cleared in each case, or the next
    // ordinary interstitial would pay.
    EXPECT_FALSE(manager.IsRewardBaseIAD());
    if (delivery == Delivery::FailedToOpen && !substitute) {
        EXPECT_GT(sim.RequestCount(shown), loadsBefore) << "a rewarded kind that fails to open is reloaded";
    }

    // A later, unrelated interstitial pays nothing.
    sim.SetFailToOpen(shown, false);
    // From here on an ordinary interstitial can be shown, including in the cases that had nothing
    // to show before.
    sim.SetFill("interstitial", true);
    manager.Load_IAD_Ad();
    engine.Frames(1);
    manager.IadShowAd();
    engine.Advance(3);
    EXPECT_EQ(paidA, expectedA);
    EXPECT_EQ(paidB, expectedB);
}

// Four kinds and nine deliveries give 36 tests.
INSTANTIATE_TEST_SUITE_P(
    Table, RewardsPaidOnce,
    ::testing::Combine(::testing::Values(PayKind::Rewarded, PayKind::RewardedInt, PayKind::SubstituteFirst,
                                         PayKind::SubstituteSecond),
                       ::testing::Values(Delivery::EarnClose, Delivery::CloseEarn, Delivery::CloseEarnLater,
                                         Delivery::EarnTwice, Delivery::AfterNewerRequest, Delivery::AfterSceneGone,
                                         Delivery::Skipped, Delivery::FailedToOpen, Delivery::NothingCanShow)),
    [](const auto& p) { return std::string(Name(std::get<0>(p.param))) + Name(std::get<1>(p.param)); });

TEST_F(AdsManagerTest, ARewardRunsOnlyWhenEarnedThroughTheFacadesAlternation) {
    sim.SetFill("rewarded", true);
    sim.SetFill("rewardedint", true);
    AdsManager& manager = Start();
    // The kinds alternate, so these four requests show rewarded, interstitial, rewarded,
    // interstitial. The second viewer does not earn, which leaves three grants from four shows.
    for (const bool earns : {true, false, true, true}) {
        sim.SetViewerEarns(earns);
        const int before = target.grants;
        manager.ShowRewardedVideo(Grant());
        engine.Frames(3);
        EXPECT_EQ(target.grants - before, earns ? 1 : 0);
    }
    EXPECT_EQ(sim.ShownCount(AdKind::Rewarded), 2);
    EXPECT_EQ(sim.ShownCount(AdKind::RewardedInterstitial), 2);
}

// ---- app-open ----

TEST_F(AdsManagerTest, AppOpenIsShownOnReturnButNotAfterTheGamesOwnAds) {
    sim.SetFill("appopen", true);
    sim.SetFill("rewarded", true);
    sim.SetFill("backup", true);
    AdsManager& manager = Start();
    ASSERT_TRUE(AppOpen().IsAdAvailable());

    engine.SetPaused(true);
    engine.Frames(1);
    engine.SetPaused(false);
    // Checked before a frame has run, so the show has to start within the return itself.
    EXPECT_EQ(sim.ShownCount(AdKind::AppOpen), 1) << "shown on return";
    EXPECT_TRUE(AppOpen().AdShowing) << "its own show marks the controller like every first-network show";
    engine.Frames(1);
    engine.Frames(2);
    EXPECT_TRUE(AppOpen().IsAdAvailable()) << "closed and loaded again";
    EXPECT_FALSE(engine.paused());

    manager.RAD_ShowAd(Grant());
    // The show of the game's own advertisement also sends the application away and back; that
    // return must not bring up a second advertisement.
    engine.Frames(3);
    EXPECT_EQ(sim.ShownCount(AdKind::Rewarded), 1);
    EXPECT_EQ(sim.ShownCount(AdKind::AppOpen), 1) << "withheld after the game's own advertisement";

    // No first-network interstitial was loaded, so the second network's one is shown. Returning
    // from it does not hold back the app-open advertisement.
    manager.IadShowAd();
    engine.Frames(3);
    EXPECT_EQ(sim.ShownCount(AdKind::BackupInterstitial), 1);
    EXPECT_EQ(sim.ShownCount(AdKind::AppOpen), 2) << "shown after the second network's interstitial";
}

TEST_F(AdsManagerTest, AnAppOpenAdExpiresAtFourHoursByTheDeviceClock) {
    struct Case {
        double seconds;
        bool shown;
    };
    // The limit itself counts as expired: at 14399 seconds the advertisement is still shown, at
    // 14400 it is not.
    for (const Case& c : {Case{4 * 3600 - 1, true}, Case{4 * 3600, false}}) {
        SCOPED_TRACE(c.seconds);
        sim.SetFill("appopen", true);
        Start();
        // Loads anew in each round, so the age starts from the current clock and not from the
        // previous round.
        AppOpen().LoadAppOpenAd();
        engine.Frames(1);
        const int before = sim.ShownCount(AdKind::AppOpen);
        // Moves the device clock alone, without running frames, so nothing else can reload the
        // advertisement in between.
        engine.clock().Advance(c.seconds);
        engine::LogCapture log;
        engine.SetPaused(true);
        engine.SetPaused(false);
        EXPECT_EQ(sim.ShownCount(AdKind::AppOpen) - before, c.shown ? 1 : 0);
        // Lets a show that was started close before the next round.
        engine.Frames(3);
    }
}

TEST_F(AdsManagerTest, AnAppOpenAdThatFailsToOpenIsLoadedAgain) {
    sim.SetFill("appopen", true);
    sim.SetFailToOpen(AdKind::AppOpen, true);
    Start();
    // Taken after start-up, so the comparison below counts just the reload after the failure.
    const int loads = sim.RequestCount(AdKind::AppOpen);
    engine::LogCapture log;
    LeaveAndReturn();
    engine.Frames(1);
    EXPECT_EQ(sim.RequestCount(AdKind::AppOpen), loads + 1);
    EXPECT_TRUE(log.Contains("App open ad failed to open full screen content with error : "));
    // The setting makes opening fail, not loading, so the reloaded advertisement is available
    // again.
    EXPECT_TRUE(AppOpen().IsAdAvailable());
}

// ---- consent ----

TEST_F(AdsManagerTest, ConsentDebugSettingsGoOutOnlyInTestModeAndTheAgeFlagIsASetting) {
    for (const bool test : {false, true}) {
        SCOPED_TRACE(test ? "test mode" : "production");
        // A new simulation for each round, so the last consent request cannot be one left from the
        // round before.
        engine::AdSimulation& fresh = engine.SetService(std::make_unique<engine::AdSimulation>());
        engine::GameObject* o = nullptr;
        {
            // Test mode and the age flag must be set before the components start, because the
            // consent request is built from them.
            engine::Engine::ConstructionBatch batch;
            o = &engine::GameObject::Create("Ads");
            o->AddComponent<AdsManager>().TestModeAds = test;
            o->AddComponent<GDPRConsentMessage>().TagForUnderAgeOfConsent = test;
        }
        engine.Frames(2);
        ASSERT_TRUE(fresh.LastConsentRequest());
        EXPECT_EQ(fresh.LastConsentRequest()->debugGeography,
                  test ? engine::DebugGeography::EEA : engine::DebugGeography::Disabled);
        EXPECT_EQ(fresh.LastConsentRequest()->testDeviceHashedIds.size(), test ? 1u : 0u);
        EXPECT_EQ(fresh.LastConsentRequest()->tagForUnderAgeOfConsent, test);
        engine::Destroy(*o);
        // Lets the destruction finish before the next round creates its objects.
        engine.Frames(1);
    }
}

TEST_F(AdsManagerTest, ConsentShowsOneFormWhenRequiredNoneOtherwiseAndSurvivesErrors) {
    // The expected number of forms is the simulation's count of forms really shown; error says
    // whether one error is to be logged.
    struct Case {
        engine::ConsentMode mode;
        int forms;
        bool error;
    };
    for (const Case& c : {Case{engine::ConsentMode::NotRequired, 0, false}, Case{engine::ConsentMode::Required, 1, false},
                          Case{engine::ConsentMode::InfoError, 0, true}, Case{engine::ConsentMode::FormLoadError, 0, true},
                          Case{engine::ConsentMode::FormShowError, 0, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        engine::AdSimulation& fresh = engine.SetService(std::make_unique<engine::AdSimulation>());
        fresh.SetConsent(c.mode);
        engine::LogCapture log;
        engine::GameObject& o = engine::GameObject::Create("Consent");
        // The consent component is used without an AdsManager, so there is no test mode to read
        // and the debug settings must stay off.
        auto& consent = o.AddComponent<GDPRConsentMessage>();
        // Ten seconds leave room for a retry, which the counts below would reveal.
        engine.Advance(10);
        EXPECT_EQ(fresh.ConsentFormsShown(), c.forms);
        // The component counts a form it tried to show, the simulation one that appeared. With
        // FormShowError these are 1 and 0, hence the added one.
        EXPECT_EQ(consent.FormsShown(), c.forms + (c.mode == engine::ConsentMode::FormShowError ? 1 : 0))
            << "a form that fails is not tried again";
        EXPECT_EQ(log.ErrorCount(), c.error ? 1 : 0);
        EXPECT_EQ(fresh.ConsentInfoRequests(), 1);
        ASSERT_TRUE(fresh.LastConsentRequest());
        EXPECT_EQ(fresh.LastConsentRequest()->debugGeography, engine::DebugGeography::Disabled)
            << "debug settings only in test mode";
        engine::Destroy(o);
        engine.Frames(1);
    }
}

}  // namespace
}  // namespace game::testing
