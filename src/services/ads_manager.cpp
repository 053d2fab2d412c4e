/*
 * Drives two simulated ad networks and keeps at most one reward request pending between them.
 * Start initialises both networks; their callbacks set the ready flags and place the first
 * requests, and the load, show and close steps follow from there. The banners share three
 * routines, parameterised by a constant slot. A reward request stores its callback in NotifyReward
 * and shows the wanted kind or, failing that, an interstitial; RewardBaseIAD marks the second
 * case, so that the interstitial's close handler knows it has to pay. The last function builds the
 * object that carries all this.
 */
#include "services/ads_manager.hpp"

#include <utility>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "services/loading_ads.hpp"

namespace game {

using engine::AdKind;
using engine::Log;

// LoadBanner returns at once while a banner's flag is true, so a banner that holds an
// advertisement is not requested again. A failed load writes false, which leaves the way open for
// another try.
engine::PerEngine<bool> AdsManager::LeftSmallBannerLoaded{false};
engine::PerEngine<bool> AdsManager::RightSmallBannerLoaded{false};
engine::PerEngine<bool> AdsManager::isMediumBannerLoaded{false};
// Filled by ShowRewarding and emptied by PayPendingReward or DropPendingReward. It may also stay
// filled after a rewarded advertisement was closed early, which is harmless to later interstitials
// because they pay only when RewardBaseIAD is set.
engine::PerEngine<RewardAfterAd> AdsManager::NotifyReward;

GANGCITY_DESCRIBE(AdsManager, AdmobHandler) {
    t.Field("TestModeAds", &AdsManager::TestModeAds)
        .Op("InitializeAds", &AdsManager::InitializeAds)
        .Op("RAD_Load_Ad", &AdsManager::RAD_Load_Ad)
        .Op("LoadRewardedInterstitial", &AdsManager::LoadRewardedInterstitial)
        .Op("CloseNoAd", &AdsManager::CloseNoAd)
        .Op("IsAdmobInitialized", &AdsManager::IsAdmobInitialized);
}

/// What differs between the three banners.
struct AdsManager::BannerSlot {
    AdKind kind;
    engine::PerEngine<AdsStatus>* status;
    engine::PerEngine<bool>* loaded;
    // A pointer to a member, not a string: it is resolved against ADMOB_IDS at load time, so the
    // same constant slot serves both the test and the live set.
    std::string ADUnit::*unit;
    const char* loadLine;
    const char* loadedLine;
    const char* failedLine;
    const char* showLine;
    const char* hideLine;
    /// The small banners are hidden as soon as their view exists; the medium one when its ad arrives.
    bool hideOnCreate;
};

namespace {

engine::AdSimulation& Networks() {
    return engine::Engine::Current().Service<engine::AdSimulation>();
}

// Any kind of connection counts; only NotReachable is treated as offline.
bool Online() {
    return engine::Engine::Current().device().reachability != engine::NetworkReachability::NotReachable;
}

}  // namespace

const AdsManager::BannerSlot AdsManager::kLeft{AdKind::BannerLeft,
                                               &AdmobHandler::smallBannerleftStatus,
                                               &AdsManager::LeftSmallBannerLoaded,
                                               &ADUnit::ADMOD_SB_Left__ID,
                                               "Load Left banner.",
                                               "Left Banner view loaded an ad with response : ",
                                               "Left Banner view failed to load an ad with error : ",
                                               "Showing Left banner view.",
                                               "Hide Left banner.",
                                               true};
const AdsManager::BannerSlot AdsManager::kRight{AdKind::BannerRight,
                                                &AdmobHandler::smallBanneRightstatus,
                                                &AdsManager::RightSmallBannerLoaded,
                                                &ADUnit::ADMOB_SB_RIGHT_ID,
                                                "Load  Right banner view.",
                                                "Rigt Banner view loaded an ad with response : ",
                                                "Right Banner view failed to load an ad with error : ",
                                                "Showing  Right banner view.",
                                                "Hide  Right banner view.",
                                                true};
// The only slot with hideOnCreate false, so its HideBanner call comes from the load callback and
// not from the end of LoadBanner.
const AdsManager::BannerSlot AdsManager::kMedium{AdKind::BannerMedium,
                                                 &AdmobHandler::Mediumstatus,
                                                 &AdsManager::isMediumBannerLoaded,
                                                 &ADUnit::ADMOB_MB_ID,
                                                 "Load medium banner view.",
                                                 "Banner view loaded an ad with response : ",
                                                 "Banner view failed to load an ad with error : ",
                                                 "Showing banner view.",
                                                 "Hide banner view.",
                                                 false};

// ---- creation and start-up ----

void AdsManager::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    // This is a copy made once. Both sets must be filled before Awake runs, and changing
    // TestModeAds afterwards does not change the identifiers used here.
    ADMOB_IDS = TestModeAds ? ADMOB_ID_TestAD : ADMOB_ID;
}

void AdsManager::Start() {
    // The callback may arrive after the object is destroyed, so it holds a Ref and tests it
    // instead of capturing this. The other network callbacks in this class follow the same
    // pattern.
    engine::Ref<AdsManager> self(this);
    Networks().Initialize([self] {
        AdsManager* m = self.get();
        if (!m)
            return;
        // Set before the requests because showing a banner, loading or showing an interstitial and
        // both rewarded readiness queries refuse to work without it. The two first-network
        // interstitials are not requested here; they wait for a call to their own load methods.
        m->isAdmobInitialized = true;
        m->LoadRightBannerAd();
        m->LoadMediumBannerAd();
        m->LoadLeftBannerAd();
        m->LoadRewardedInterstitial();
        m->RAD_Load_Ad();
    });
    InitializeAds();
}

void AdsManager::InitializeAds() {
    Log::Info("Initialising the second ad network with game {}{}", ADMOB_IDS.KestoID,
              TestModeAds ? " in test mode" : "");
    engine::Ref<AdsManager> self(this);
    Networks().Initialize([self] {
        AdsManager* m = self.get();
        if (!m)
            return;
        // IadShowAd tests this flag before it turns to the second network, so the backup cannot be
        // shown earlier than this point.
        m->kestoInitialized = true;
        Networks().Request(AdKind::BackupInterstitial);
    });
}

// ---- banners ----

void AdsManager::LoadBanner(const BannerSlot& slot) {
    // A load in flight is left to finish: a second request would throw its view away.
    if (*slot.loaded || *slot.status == AdsStatus::Loading)
        return;
    // Returns before the status is touched, so an offline attempt leaves no trace and a later call
    // can try again.
    if (!Online())
        return;
    engine::AdSimulation& networks = Networks();
    // A view can remain from a load that ended in NoInventory. It is removed first so that the
    // slot has one view at a time.
    if (networks.HasBannerView(slot.kind)) {
        Log::Info("Destroying banner ad.");
        networks.DestroyBanner(slot.kind);
    }
    *slot.status = AdsStatus::Loading;
    // The slots are static constants, so this pointer stays valid however late the answer arrives.
    // The status was set to Loading before the request, so an answer given during the call itself
    // is not overwritten.
    const BannerSlot* s = &slot;
    engine::Ref<AdsManager> self(this);
    const std::string unit = ADMOB_IDS.*slot.unit;
    networks.LoadBanner(slot.kind, unit, [self, s, unit](bool loaded) {
        if (!self)
            return;
        if (loaded) {
            Log::Info("{}simulated response for {}", s->loadedLine, unit);
            *s->status = AdsStatus::Loaded;
            *s->loaded = true;
            if (!s->hideOnCreate)
                Networks().HideBanner(s->kind);
        } else {
            // No fill is the networks' everyday answer, not a fault of the game.
            Log::Info("{}No fill.", s->failedLine);
            *s->status = AdsStatus::NoInventory;
            *s->loaded = false;
        }
    });
    // Hiding here, without waiting for the answer, keeps a small banner off the screen until
    // ShowBanner is called.
    if (slot.hideOnCreate)
        networks.HideBanner(slot.kind);
    Log::Info("{}", slot.loadLine);
}

void AdsManager::ShowBanner(const BannerSlot& slot) {
    engine::AdSimulation& networks = Networks();
    // Only the existence of a view is required, not a loaded advertisement: a banner whose status
    // is still Loading passes this test.
    if (!isAdmobInitialized || !networks.HasBannerView(slot.kind))
        return;
    networks.HideBanner(slot.kind);
    networks.ShowBanner(slot.kind);
    Log::Info("{}", slot.showLine);
}

// Unlike ShowBanner this does not ask whether the network is initialised; without a view it does
// nothing, so callers may hide a banner at any time.
void AdsManager::HideBanner(const BannerSlot& slot) {
    engine::AdSimulation& networks = Networks();
    if (!networks.HasBannerView(slot.kind))
        return;
    networks.HideBanner(slot.kind);
    Log::Info("{}", slot.hideLine);
}

void AdsManager::LoadLeftBannerAd() {
    LoadBanner(kLeft);
}
void AdsManager::ShowLeftBannerAd() {
    ShowBanner(kLeft);
}
void AdsManager::HideLeftBanner() {
    HideBanner(kLeft);
}
void AdsManager::LoadRightBannerAd() {
    LoadBanner(kRight);
}
void AdsManager::ShowRightBannerAd() {
    ShowBanner(kRight);
}
void AdsManager::HideRightBanner() {
    HideBanner(kRight);
}
void AdsManager::LoadMediumBannerAd() {
    LoadBanner(kMedium);
}
void AdsManager::ShowMediumBannerAd() {
    ShowBanner(kMedium);
}
void AdsManager::HideMediunBanner() {
    HideBanner(kMedium);
}

// ---- interstitials ----

void AdsManager::Load_IAD_Ad() {
    if (!isAdmobInitialized)
        return;
    if (!Online()) {
        Log::Error("No internet connection. Cannot load ad.");
        return;
    }
    Log::Info("Loading interstitial ad.");
    Networks().Request(AdKind::Interstitial);
}

// Tries the first network, then the second. When this call stands in for a rewarded advertisement,
// RewardBaseIAD is already set, and each exit must settle the request: a shown interstitial pays
// it on closing, and the exits that show nothing drop it.
void AdsManager::IadShowAd() {
    if (!isAdmobInitialized) {
        DropPendingReward();
        return;
    }
    engine::AdSimulation& networks = Networks();
    engine::Ref<AdsManager> self(this);
    if (networks.IsReady(AdKind::Interstitial)) {
        Log::Info("Showing interstitial ad.");
        // The first callback, for an earned reward, is null because an interstitial earns nothing
        // by itself; a pending reward is paid from the close callback instead.
        networks.Show(AdKind::Interstitial, ADMOB_IDS.ADMOD_IAD_ID, {nullptr, [self] {
                                                                         if (self)
                                                                             self->OnInterstitialClosed();
                                                                     }});
        return;
    }
    // The second network is asked whether or not it holds an advertisement.
    const bool shown = kestoInitialized && networks.Show(AdKind::BackupInterstitial, ADMOB_IDS.Kesto_IAD_ID,
                                                         {nullptr, [self] {
                                                              if (self)
                                                                  self->OnBackupInterstitialCompleted();
                                                          }});
    // False either because the second network is not initialised, in which case Show is not even
    // called, or because Show refused.
    if (!shown) {
        Log::Info("Error showing Ad Unit {}: NOT_READY - no advertisement is loaded", ADMOB_IDS.Kesto_IAD_ID);
        DropPendingReward();
    }
}

void AdsManager::OnInterstitialClosed() {
    Log::Info("Interstitial ad full screen content closed.");
    // Without this test an ordinary interstitial would pay a reward left over from a rewarded
    // advertisement that the viewer closed too early.
    if (RewardBaseIAD)
        PayPendingReward();
    Load_IAD_Ad();
}

void AdsManager::OnBackupInterstitialCompleted() {
    if (RewardBaseIAD)
        PayPendingReward();
    // The advertisement just shown is used up, so the next one is requested right away for the
    // following fallback.
    Networks().Request(AdKind::BackupInterstitial);
    Log::Info("Ad_completed");
}

void AdsManager::Load_IAD_Ad_MainMenu() {
    if (!isAdmobInitialized)
        return;
    if (!Online()) {
        Log::Error("No internet connection. Cannot load ad.");
        return;
    }
    Log::Info("Loading interstitial ad.");
    Networks().Request(AdKind::MainMenuInterstitial);
}

// Has no fallback to the second network and takes no part in rewards: when nothing is ready it
// simply returns, and its close callback only requests the next one.
void AdsManager::IadShowAd_MainMenu() {
    if (!isAdmobInitialized)
        return;
    engine::AdSimulation& networks = Networks();
    if (!networks.IsReady(AdKind::MainMenuInterstitial))
        return;
    Log::Info("Showing interstitial ad.");
    engine::Ref<AdsManager> self(this);
    networks.Show(AdKind::MainMenuInterstitial, ADMOB_IDS.ADMOD_IAD_ID_MainMenu,
                  {nullptr, [self] {
                       if (!self)
                           return;
                       Log::Info("Interstitial ad full screen content closed.");
                       self->Load_IAD_Ad_MainMenu();
                   }});
}

// ---- rewarded kinds ----

void AdsManager::RAD_Load_Ad() {
    Log::Info("Loading rewarded ad.");
    Networks().Request(AdKind::Rewarded);
}

void AdsManager::LoadRewardedInterstitial() {
    Log::Info("Loading rewarded interstitial ad.");
    Networks().Request(AdKind::RewardedInterstitial);
}

bool AdsManager::RAD_CanShowAd() const {
    return isAdmobInitialized && Networks().IsReady(AdKind::Rewarded);
}

bool AdsManager::IRAD_CanShowAd() const {
    return isAdmobInitialized && Networks().IsReady(AdKind::RewardedInterstitial);
}

void AdsManager::RAD_ShowAd(RewardAfterAd rewardAfterAd) {
    ShowRewarding(AdKind::Rewarded, ADMOB_IDS.ADMOD_RAD_ID, std::move(rewardAfterAd));
}

void AdsManager::ShowRewardedInterstitiaiAd(RewardAfterAd _rewardAfterAd) {
    ShowRewarding(AdKind::RewardedInterstitial, ADMOB_IDS.ADMOB_IRAD_ID, std::move(_rewardAfterAd));
}

// Example: RAD_ShowAd is called while no rewarded advertisement is ready. The callback is stored,
// RewardBaseIAD becomes true and IadShowAd runs; if the gameplay interstitial is ready, its
// closing pays the callback, and if neither network can show one, the callback is discarded
// unpaid.
void AdsManager::ShowRewarding(AdKind kind, const std::string& unit, RewardAfterAd callback) {
    // A new request replaces the pending one.
    NotifyReward = std::move(callback);
    // Cleared first so that a mark left by an earlier fallback cannot make an interstitial pay
    // this new request.
    RewardBaseIAD = false;
    const bool rewarded = kind == AdKind::Rewarded;
    if (!(rewarded ? RAD_CanShowAd() : IRAD_CanShowAd())) {
        // Must be set before IadShowAd, which may drop the request at once and does so only when
        // the mark is present.
        RewardBaseIAD = true;
        IadShowAd();
        return;
    }
    if (rewarded)
        Log::Info("Showing rewarded ad.");
    engine::Ref<AdsManager> self(this);
    engine::AdShowCallbacks callbacks;
    // Payment hangs on the earned event, not on closing, so a viewer who leaves early gets
    // nothing.
    callbacks.onEarned = [self, rewarded](double amount, const std::string& type) {
        if (!self)
            return;
        if (rewarded)
            Log::Info("Rewarded ad granted a reward: {} {}", amount, type);
        else
            Log::Info("Rewarded interstitial ad rewarded : {}", amount);
        self->PayPendingReward();
    };
    // Closing only requests a replacement of the same kind, whether or not the reward was earned.
    callbacks.onClosed = [self, rewarded] {
        if (!self)
            return;
        if (rewarded) {
            Log::Info("Rewarded ad full screen content closed.");
            self->RAD_Load_Ad();
        } else {
            Log::Info("Rewarded interstitial ad full screen content closed.");
            self->LoadRewardedInterstitial();
        }
    };
    Networks().Show(kind, unit, std::move(callbacks));
}

void AdsManager::PayPendingReward() {
    RewardBaseIAD = false;
    // Taken out before it runs: one request pays once.
    RewardAfterAd reward = std::exchange(NotifyReward.get(), RewardAfterAd{});
    // The callback may itself start a new rewarded request. Since the mark and NotifyReward were
    // cleared beforehand, whatever that request stores survives. An empty callback is skipped.
    if (reward)
        reward();
}

void AdsManager::DropPendingReward() {
    // An interstitial shown for its own sake reaches this too; without the mark it must leave
    // NotifyReward alone.
    if (!RewardBaseIAD)
        return;
    // Nothing is shown in the reward's place, so no later, unrelated interstitial may pay it.
    RewardBaseIAD = false;
    NotifyReward.get() = {};
    Log::Info("No advertisement could be shown in place of the rewarded one; the reward request is dropped");
}

// ---- panels ----

void AdsManager::CloseNoAd() {
    if (NoAd)
        NoAd->SetActive(false);
}

// ---- the persistent object ----

namespace {

// Derives each identifier from the set name, so "sim-live" gives "sim-live-banner-left" for the
// left banner and the two sets never share an identifier.
ADUnit SimulatedUnits(const std::string& set) {
    ADUnit u;
    u.KestoID = set + "-game";
    u.Kesto_IAD_ID = set + "-backup-interstitial";
    u.Kesto_RAD_ID = set + "-backup-rewarded";
    u.ADMOB_APP_ID = set + "-app";
    u.ADMOD_SB_Left__ID = set + "-banner-left";
    u.ADMOB_SB_RIGHT_ID = set + "-banner-right";
    u.ADMOB_MB_ID = set + "-banner-medium";
    u.ADMOD_IAD_ID = set + "-interstitial";
    u.ADMOD_IAD_ID_MainMenu = set + "-interstitial-mainmenu";
    u.ADMOB_IRAD_ID = set + "-rewarded-interstitial";
    u.ADMOD_RAD_ID = set + "-rewarded";
    return u;
}

engine::GameObject& Child(const std::string& name, engine::GameObject& parent, bool active = true) {
    engine::GameObject& o = engine::GameObject::Create(name, &parent.transform());
    if (!active)
        o.SetActive(false);
    return o;
}

}  // namespace

engine::GameObject& BuildAdsManagerObject() {
    engine::Engine& e = engine::Engine::Current();
    // Makes repeated calls harmless: the root of an existing façade is returned, even if the
    // component sits on a child.
    for (engine::GameObject* o : e.persistentScene().Objects())
        if (o->GetComponent<AdsManager>())
            return o->transform().root().gameObject();

    // Lives until the function returns. Awake copies one of the identifier sets, so the sets
    // assigned below have to be in place before it runs.
    engine::Engine::ConstructionBatch batch;
    engine::GameObject& root = engine::GameObject::Create("AdsManager");
    auto& manager = root.AddComponent<AdsManager>();
    manager.ADMOB_ID = SimulatedUnits("sim-live");
    manager.ADMOB_ID_TestAD = SimulatedUnits("sim-test");

    engine::GameObject& loading = Child("Loading", root, false);
    loading.AddComponent<engine::CanvasGroup>();
    // The panel needs the façade and the façade needs the panel: this sets one direction, and the
    // assignment to manager.Loading below sets the other.
    loading.AddComponent<LoadingAds>().handler = &manager;
    Child("LoadingText", loading).AddComponent<engine::Text>().text = "Loading...";

    engine::GameObject& noAd = Child("NoAd", root, false);
    noAd.AddComponent<engine::CanvasGroup>();
    Child("NoAdText", noAd).AddComponent<engine::Text>().text =
        "No video available right now. Try again later.";
    Child("CloseNoAd", noAd)
        .AddComponent<engine::Button>()
        .onClick.AddSceneBinding(engine::Bind(&manager, &AdsManager::CloseNoAd));

    manager.Loading = &loading;
    manager.NoAd = &noAd;
    // The search at the top looks only in the persistent scene, so the object has to be kept there
    // for a second call to find it.
    engine::DontDestroyOnLoad(root);
    return root;
}

}  // namespace game
