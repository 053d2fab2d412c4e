#include "services/ads_manager.hpp"

#include <utility>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "services/app_open_ad_controller.hpp"
#include "services/gdpr_consent_message.hpp"
#include "services/loading_ads.hpp"

namespace game {

using engine::AdFormat;
using engine::Log;

engine::PerEngine<bool> AdsManager::LeftSmallBannerLoaded{false};
engine::PerEngine<bool> AdsManager::RightSmallBannerLoaded{false};
engine::PerEngine<bool> AdsManager::isMediumBannerLoaded{false};
engine::PerEngine<RewardAfterAd> AdsManager::NotifyReward;

GANGCITY_DESCRIBE(AdsManager, AdmobHandler) {
    using M = AdsManager;
    t.Field("TestModeAds", &M::TestModeAds)
        .Op("InitializeAds", &M::InitializeAds)
        .Op("IAD_DestroyAd", &M::IAD_DestroyAd)
        .Op("IAD_DestroyAd_MainMenu", &M::IAD_DestroyAd_MainMenu)
        .Op("RAD_Load_Ad", &M::RAD_Load_Ad)
        .Op("RAD_DestroyAd", &M::RAD_DestroyAd)
        .Op("LoadRewardedInterstitial", &M::LoadRewardedInterstitial)
        .Op("DestroyRewardedInterstitiaAd", &M::DestroyRewardedInterstitiaAd)
        .Op("CloseNoAd", &M::CloseNoAd)
        .Op("IsAdmobInitialized", &M::IsAdmobInitialized)
        .Op("IsAdOnScreen", &M::IsAdOnScreen)
        .Op("HasPendingReward", &M::HasPendingReward);
}

/// Forwards the second network's reports to the manager while it lives.
class AdsManager::Listener : public engine::SecondAdNetworkListener {
public:
    explicit Listener(AdsManager& m) : manager_(&m) {}
    void OnInitializationComplete() override {
        if (manager_)
            manager_->OnInitializationComplete();
    }
    void OnInitializationFailed(const std::string& e, const std::string& m) override {
        if (manager_)
            manager_->OnInitializationFailed(e, m);
    }
    void OnAdLoaded(const std::string& p) override {
        if (manager_)
            manager_->OnAdLoaded(p);
    }
    void OnAdFailedToLoad(const std::string& p, const std::string& e, const std::string& m) override {
        if (manager_)
            manager_->OnAdFailedToLoad(p, e, m);
    }
    void OnShowStart(const std::string& p) override {
        if (manager_)
            manager_->OnShowStart(p);
    }
    void OnShowClick(const std::string& p) override {
        if (manager_)
            manager_->OnShowClick(p);
    }
    void OnShowComplete(const std::string& p, engine::ShowCompletionState s) override {
        if (manager_)
            manager_->OnShowComplete(p, s);
    }
    void OnShowFailure(const std::string& p, const std::string& e, const std::string& m) override {
        if (manager_)
            manager_->OnShowFailure(p, e, m);
    }

private:
    engine::Ref<AdsManager> manager_;
};

/// What differs between the three banners.
struct AdsManager::BannerSlot {
    engine::PerEngine<AdsStatus>* status;
    engine::PerEngine<bool>* loaded;
    std::string ADUnit::*unit;
    engine::BannerSize size;
    engine::AdPosition position;
    const char* createLine;
    const char* loadLine;
    const char* loadedLine;
    const char* failedLine;
    const char* showLine;
    const char* hideLine;
    /// The small banners are hidden as soon as their view exists; the medium one when its ad arrives.
    bool hideOnCreate;
};

namespace {

bool OnlineForBanners() {
    const auto r = engine::Engine::Current().device().reachability;
    return r == engine::NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

bool Online() {
    return engine::Engine::Current().device().reachability != engine::NetworkReachability::NotReachable;
}

void SetAdShowing() {
    if (AppOpenAdController* c = AppOpenAdController::Instance.get())
        c->AdShowing = true;
}

/// No fill is the networks' everyday answer, not a fault of the game: it goes to the information level.
void LogLoadError(const std::string& line, const engine::AdError& error, bool errorLevel) {
    if (errorLevel && error.code != engine::kAdErrorNoFill)
        Log::Error("{}{}", line, error.message);
    else
        Log::Info("{}{}", line, error.message);
}

}  // namespace

const AdsManager::BannerSlot AdsManager::kLeft{&AdmobHandler::smallBannerleftStatus,
                                               &AdsManager::LeftSmallBannerLoaded,
                                               &ADUnit::ADMOD_SB_Left__ID,
                                               engine::BannerSize::Banner,
                                               engine::AdPosition::TopLeft,
                                               nullptr,
                                               "Load Left banner.",
                                               "Left Banner view loaded an ad with response : ",
                                               "Left Banner view failed to load an ad with error : ",
                                               "Showing Left banner view.",
                                               "Hide Left banner.",
                                               true};
const AdsManager::BannerSlot AdsManager::kRight{&AdmobHandler::smallBanneRightstatus,
                                                &AdsManager::RightSmallBannerLoaded,
                                                &ADUnit::ADMOB_SB_RIGHT_ID,
                                                engine::BannerSize::Banner,
                                                engine::AdPosition::TopRight,
                                                "Create  Load banner view.",
                                                "Load  Right banner view.",
                                                "Rigt Banner view loaded an ad with response : ",
                                                "Right Banner view failed to load an ad with error : ",
                                                "Showing  Right banner view.",
                                                "Hide  Right banner view.",
                                                true};
const AdsManager::BannerSlot AdsManager::kMedium{&AdmobHandler::Mediumstatus,
                                                 &AdsManager::isMediumBannerLoaded,
                                                 &ADUnit::ADMOB_MB_ID,
                                                 engine::BannerSize::MediumRectangle,
                                                 engine::AdPosition::BottomLeft,
                                                 nullptr,
                                                 "Load medium banner view.",
                                                 "Banner view loaded an ad with response : ",
                                                 "Banner view failed to load an ad with error : ",
                                                 "Showing banner view.",
                                                 "Hide banner view.",
                                                 false};

engine::FirstAdNetwork& AdsManager::First() const {
    return engine::Engine::Current().Service<engine::AdNetworks>().First();
}

engine::SecondAdNetwork& AdsManager::Second() const {
    return engine::Engine::Current().Service<engine::AdNetworks>().Second();
}

// ---- creation and start-up ----

void AdsManager::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    ADMOB_IDS = TestModeAds ? ADMOB_ID_TestAD : ADMOB_ID;
    listener_ = std::make_shared<Listener>(*this);
    if (!TestModeAds) {
        const ADUnit& live = ADMOB_ID;
        const ADUnit& test = ADMOB_ID_TestAD;
        for (auto unit : {&ADUnit::KestoID, &ADUnit::Kesto_IAD_ID, &ADUnit::Kesto_RAD_ID, &ADUnit::ADMOD_SB_Left__ID,
                          &ADUnit::ADMOB_SB_RIGHT_ID, &ADUnit::ADMOB_MB_ID, &ADUnit::ADMOD_IAD_ID,
                          &ADUnit::ADMOD_IAD_ID_MainMenu, &ADUnit::ADMOB_IRAD_ID, &ADUnit::ADMOD_RAD_ID}) {
            if (!(live.*unit).empty() && live.*unit == test.*unit) {
                Log::Error("Warning: the production identifier set uses the test unit {} outside test mode",
                           live.*unit);
                break;
            }
        }
    }
}

void AdsManager::Start() {
    engine::FirstAdNetwork& first = First();
    first.SetRaiseEventsOnMainThread(true);
    engine::Ref<AdsManager> self(this);
    first.Initialize([self] {
        AdsManager* m = self.get();
        if (!m)
            return;
        m->isAdmobInitialized = true;
        m->LoadRightBannerAd();
        m->LoadMediumBannerAd();
        m->LoadLeftBannerAd();
        m->LoadRewardedInterstitial();
        m->RAD_Load_Ad();
        if (AppOpenAdController* c = AppOpenAdController::Instance.get())
            c->LoadAppOpenAd();
    });
    InitializeAds();
    engine::Engine::Current().device().sleepTimeout = engine::kSleepTimeoutNeverSleep;
}

void AdsManager::InitializeAds() {
    Second().Initialize(ADMOB_IDS.KestoID, TestModeAds, listener_);
}

void AdsManager::OnApplicationPause(bool paused) {
    // Back in the foreground, nothing of ours is on screen any more.
    if (!paused)
        onScreen_ = false;
}

// ---- banners ----

std::shared_ptr<engine::BannerView>& AdsManager::View(const BannerSlot& slot) {
    if (&slot == &kLeft)
        return _LeftBannerView;
    if (&slot == &kRight)
        return _RightBannerView;
    return _MediumBanner;
}

void AdsManager::LoadBanner(const BannerSlot& slot) {
    // A load in flight is left to finish: a second request would throw its view away.
    if (*slot.loaded || *slot.status == AdsStatus::Loading)
        return;
    if (!OnlineForBanners())
        return;
    std::shared_ptr<engine::BannerView>& view = View(slot);
    if (view) {
        Log::Info("Destroying banner ad.");
        view->Destroy();
    }
    view = First().CreateBannerView(ADMOB_IDS.*slot.unit, slot.size, slot.position);
    if (slot.createLine)
        Log::Info("{}", slot.createLine);
    const BannerSlot* s = &slot;
    engine::Ref<AdsManager> self(this);
    std::weak_ptr<engine::BannerView> weakView = view;
    view->OnBannerAdLoaded = [self, s, weakView] {
        if (!self)
            return;
        auto v = weakView.lock();
        Log::Info("{}{}", s->loadedLine, v ? v->ResponseInfo() : std::string());
        *s->status = AdsStatus::Loaded;
        *s->loaded = true;
        if (!s->hideOnCreate && v)
            v->Hide();
    };
    view->OnBannerAdLoadFailed = [self, s](const engine::AdError& error) {
        if (!self)
            return;
        LogLoadError(s->failedLine, error, s == &kMedium);
        *s->status = AdsStatus::NoInventory;
        *s->loaded = false;
    };
    *slot.status = AdsStatus::Loading;
    view->LoadAd();
    if (slot.hideOnCreate)
        view->Hide();
    Log::Info("{}", slot.loadLine);
}

void AdsManager::ShowBanner(const BannerSlot& slot) {
    std::shared_ptr<engine::BannerView>& view = View(slot);
    if (!isAdmobInitialized || !view)
        return;
    view->Hide();
    view->Show();
    view->SetPosition(slot.position);
    Log::Info("{}", slot.showLine);
}

void AdsManager::HideBanner(const BannerSlot& slot) {
    std::shared_ptr<engine::BannerView>& view = View(slot);
    if (!view)
        return;
    view->Hide();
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

// ---- full-screen loads ----

void AdsManager::Release(std::shared_ptr<engine::FullScreenAd>& slot, const char* line) {
    if (!slot)
        return;
    // The advertisement on screen keeps its events until it has closed.
    if (slot != onScreenAd_) {
        Log::Info("{}", line);
        slot->Destroy();
    }
    slot.reset();
}

void AdsManager::RegisterEvents(engine::FullScreenAd& ad, const char* label) {
    const std::string k = label;
    ad.OnAdPaid = [k](std::int64_t value, const std::string& currency) {
        Log::Info("{} paid {} {}.", k, value, currency);
    };
    ad.OnAdImpressionRecorded = [k] { Log::Info("{} recorded an impression.", k); };
    ad.OnAdClicked = [k] { Log::Info("{} was clicked.", k); };
    ad.OnAdFullScreenContentOpened = [k] { Log::Info("{} full screen content opened.", k); };
}

void AdsManager::LoadFullScreen(AdFormat format, const std::string& unit, std::shared_ptr<engine::FullScreenAd>& slot,
                                const char* label, bool mainMenu) {
    std::shared_ptr<engine::FullScreenAd>* target = &slot;
    engine::Ref<AdsManager> self(this);
    const std::string k = label;
    First().Load(format, unit,
                 [self, target, k, mainMenu, format](std::shared_ptr<engine::FullScreenAd> ad,
                                                     std::optional<engine::AdError> error) {
                     AdsManager* m = self.get();
                     if (!m)
                         return;
                     if (error) {
                         LogLoadError(k + " failed to load an ad with error : ", *error, !mainMenu);
                         return;
                     }
                     if (!ad) {
                         Log::Error("Unexpected error: {} load event fired with null ad and null error.",
                                    format == AdFormat::Interstitial ? "Interstitial" : k);
                         return;
                     }
                     Log::Info("{} loaded with response : {}", k, ad->ResponseInfo());
                     m->Release(*target, "Destroying held advertisement.");
                     *target = ad;
                     m->RegisterEvents(*ad, k.c_str());
                     engine::FullScreenAd* raw = ad.get();
                     if (format == AdFormat::Interstitial && !mainMenu) {
                         raw->OnAdFullScreenContentClosed = [self] {
                             if (self)
                                 self->OnInterstitialClosed();
                         };
                     } else if (format == AdFormat::Interstitial) {
                         raw->OnAdFullScreenContentClosed = [self, k] {
                             if (!self)
                                 return;
                             self->onScreen_ = false;
                             self->onScreenAd_.reset();
                             Log::Info("{} full screen content closed.", k);
                             self->Load_IAD_Ad_MainMenu();
                         };
                     } else {
                         const bool rewarded = format == AdFormat::Rewarded;
                         raw->OnAdFullScreenContentClosed = [self, k, rewarded] {
                             if (!self)
                                 return;
                             self->onScreen_ = false;
                             self->onScreenAd_.reset();
                             Log::Info("{} full screen content closed.", k);
                             if (rewarded)
                                 self->RAD_Load_Ad();
                             else
                                 self->LoadRewardedInterstitial();
                         };
                     }
                     const bool rewarding = format != AdFormat::Interstitial;
                     const bool rewarded = format == AdFormat::Rewarded;
                     raw->OnAdFullScreenContentFailed = [self, k, rewarding, rewarded, mainMenu](const engine::AdError& e) {
                         AdsManager* mm = self.get();
                         if (!mm)
                             return;
                         Log::Error("{} failed to open full screen content with error : {}", k, e.message);
                         mm->onScreen_ = false;
                         mm->onScreenAd_.reset();
                         if (rewarding) {
                             // The request it was shown for earns nothing, and a fresh one is loaded.
                             mm->DropPendingReward("its advertisement failed to open");
                             if (rewarded)
                                 mm->RAD_Load_Ad();
                             else
                                 mm->LoadRewardedInterstitial();
                         } else if (!mainMenu && mm->interstitialPays_) {
                             mm->interstitialPays_ = 0;
                             mm->DropPendingReward("the substitute interstitial failed to open");
                         }
                     };
                 });
}

// ---- interstitials ----

void AdsManager::Load_IAD_Ad() {
    if (!isAdmobInitialized)
        return;
    if (!Online()) {
        Log::Error("No internet connection. Cannot load ad.");
        return;
    }
    IAD_DestroyAd();
    Log::Info("Loading interstitial ad.");
    LoadFullScreen(AdFormat::Interstitial, ADMOB_IDS.ADMOD_IAD_ID, _interstitialAd, "Interstitial ad", false);
}

void AdsManager::IAD_DestroyAd() {
    Release(_interstitialAd, "Destroying interstitial ad.");
}

void AdsManager::IadShowAd() {
    if (!isAdmobInitialized) {
        DropPendingReward("the first network is not initialised");
        return;
    }
    if (onScreen_) {
        Log::Info("An advertisement is on screen; the interstitial is not shown.");
        return;
    }
    const std::uint64_t pays = RewardBaseIAD ? rewardRequest_ : 0;
    if (_interstitialAd && _interstitialAd->CanShowAd()) {
        Log::Info("Showing interstitial ad.");
        SetAdShowing();
        interstitialPays_ = pays;
        onScreen_ = true;
        onScreenAd_ = _interstitialAd;
        _interstitialAd->Show();
        return;
    }
    // The second network is asked whether or not it holds an advertisement.
    backupPays_ = pays;
    onScreen_ = true;
    Second().Show(ADMOB_IDS.Kesto_IAD_ID, listener_);
}

void AdsManager::OnInterstitialClosed() {
    onScreen_ = false;
    onScreenAd_.reset();
    Log::Info("Interstitial ad full screen content closed.");
    const std::uint64_t pays = std::exchange(interstitialPays_, 0);
    if (RewardBaseIAD && pays != 0 && pays == rewardRequest_) {
        RewardBaseIAD = false;
        Pay(pays, "interstitial");
    }
    Load_IAD_Ad();
}

void AdsManager::Load_IAD_Ad_MainMenu() {
    if (!isAdmobInitialized)
        return;
    if (!Online()) {
        Log::Error("No internet connection. Cannot load ad.");
        return;
    }
    IAD_DestroyAd_MainMenu();
    Log::Info("Loading interstitial ad.");
    LoadFullScreen(AdFormat::Interstitial, ADMOB_IDS.ADMOD_IAD_ID_MainMenu, _interstitialAd_MainMenu, "Interstitial ad",
                   true);
}

void AdsManager::IAD_DestroyAd_MainMenu() {
    Release(_interstitialAd_MainMenu, "Destroying interstitial ad.");
}

void AdsManager::IadShowAd_MainMenu() {
    if (!isAdmobInitialized || onScreen_)
        return;
    if (!_interstitialAd_MainMenu || !_interstitialAd_MainMenu->CanShowAd())
        return;
    Log::Info("Showing interstitial ad.");
    SetAdShowing();
    onScreen_ = true;
    onScreenAd_ = _interstitialAd_MainMenu;
    _interstitialAd_MainMenu->Show();
}

// ---- rewarded kinds ----

void AdsManager::RAD_Load_Ad() {
    RAD_DestroyAd();
    Log::Info("Loading rewarded ad.");
    LoadFullScreen(AdFormat::Rewarded, ADMOB_IDS.ADMOD_RAD_ID, _rewardedAd, "Rewarded ad", false);
}

void AdsManager::RAD_DestroyAd() {
    Release(_rewardedAd, "Destroying rewarded ad.");
}

void AdsManager::LoadRewardedInterstitial() {
    DestroyRewardedInterstitiaAd();
    Log::Info("Loading rewarded interstitial ad.");
    LoadFullScreen(AdFormat::RewardedInterstitial, ADMOB_IDS.ADMOB_IRAD_ID, _rewardedInterstitialAd,
                   "Rewarded interstitial ad", false);
}

void AdsManager::DestroyRewardedInterstitiaAd() {
    Release(_rewardedInterstitialAd, "Destroying rewarded interstitial ad.");
}

bool AdsManager::RAD_CanShowAd() const {
    return _rewardedAd && _rewardedAd->CanShowAd();
}

bool AdsManager::IRAD_CanShowAd() const {
    return _rewardedInterstitialAd && _rewardedInterstitialAd->CanShowAd();
}

void AdsManager::RAD_ShowAd(RewardAfterAd rewardAfterAd) {
    ShowRewarding(true, std::move(rewardAfterAd));
}

void AdsManager::ShowRewardedInterstitiaiAd(RewardAfterAd _rewardAfterAd) {
    ShowRewarding(false, std::move(_rewardAfterAd));
}

void AdsManager::ShowRewarding(bool rewarded, RewardAfterAd callback) {
    if (onScreen_) {
        Log::Info("An advertisement is on screen; the rewarded request changes nothing.");
        return;
    }
    // The rewarded interstitial marks the app-open controller before it knows whether it can show.
    if (!rewarded)
        SetAdShowing();
    // A new request replaces the pending one, and with it any substitute still owed.
    NotifyReward = std::move(callback);
    RewardBaseIAD = false;
    const std::uint64_t request = rewardRequest_ = ++requestSeq_;
    if (onRewardRequested)
        onRewardRequested(rewarded ? "rewarded" : "rewardedint", request);
    std::shared_ptr<engine::FullScreenAd>& ad = rewarded ? _rewardedAd : _rewardedInterstitialAd;
    if (!(ad && ad->CanShowAd())) {
        RewardBaseIAD = true;
        IadShowAd();
        return;
    }
    if (rewarded) {
        SetAdShowing();
        Log::Info("Showing rewarded ad.");
    }
    engine::Ref<AdsManager> self(this);
    onScreen_ = true;
    onScreenAd_ = ad;
    ad->Show([self, rewarded, request](double amount, const std::string& type) {
        if (!self)
            return;
        if (rewarded)
            Log::Info("Rewarded ad granted a reward: {} {}", amount, type);
        else
            Log::Info("Rewarded interstitial ad rewarded : {}", amount);
        self->Pay(request, rewarded ? "rewarded" : "rewardedint");
    });
}

void AdsManager::Pay(std::uint64_t request, const char* paidBy) {
    // Only the pending request is paid, and only once: a late, repeated or stale report pays nothing.
    if (request == 0 || request != rewardRequest_) {
        Log::Info("A reward report for request {} pays nothing (pending: {}).", request, rewardRequest_);
        return;
    }
    rewardRequest_ = 0;
    RewardBaseIAD = false;
    RewardAfterAd reward = std::exchange(NotifyReward.get(), RewardAfterAd{});
    if (onRewardPaid)
        onRewardPaid(paidBy, request);
    if (reward)
        reward();
}

void AdsManager::DropPendingReward(const char* why) {
    if (rewardRequest_ == 0 && !RewardBaseIAD)
        return;
    RewardBaseIAD = false;
    rewardRequest_ = 0;
    NotifyReward.get() = {};
    Log::Info("The pending reward request is dropped: {}.", why);
}

// ---- the second network ----

void AdsManager::OnInitializationComplete() {
    Log::Info("The second ad network is initialised.");
    Second().Load(ADMOB_IDS.Kesto_RAD_ID, listener_);
    Second().Load(ADMOB_IDS.Kesto_IAD_ID, listener_);
}

void AdsManager::OnInitializationFailed(const std::string& error, const std::string& message) {
    Log::Info("The second ad network failed to initialise: {} - {}", error, message);
}

void AdsManager::OnAdLoaded(const std::string&) {}

void AdsManager::OnAdFailedToLoad(const std::string& placementId, const std::string& error,
                                  const std::string& message) {
    Log::Info("Error loading Ad Unit: {} - {} - {}", placementId, error, message);
}

void AdsManager::OnShowStart(const std::string&) {}

void AdsManager::OnShowClick(const std::string&) {}

void AdsManager::OnShowComplete(const std::string& placementId, engine::ShowCompletionState state) {
    if (placementId == ADMOB_IDS.Kesto_IAD_ID) {
        OnBackupInterstitialCompleted();
        return;
    }
    if (placementId == ADMOB_IDS.Kesto_RAD_ID && state == engine::ShowCompletionState::Completed) {
        onScreen_ = false;
        // No request of the game shows this placement, so its completion has no request of its own to pay.
        Log::Info("The second network's rewarded placement completed.");
        Log::Info("Ad_completed");
        Second().Load(placementId, listener_);
    }
}

void AdsManager::OnBackupInterstitialCompleted() {
    onScreen_ = false;
    const std::uint64_t pays = std::exchange(backupPays_, 0);
    if (RewardBaseIAD && pays != 0 && pays == rewardRequest_) {
        RewardBaseIAD = false;
        Pay(pays, "backup");
    }
    Second().Load(ADMOB_IDS.Kesto_IAD_ID, listener_);
    Log::Info("Ad_completed");
}

void AdsManager::OnShowFailure(const std::string& placementId, const std::string& error, const std::string& message) {
    Log::Info("Error showing Ad Unit {}: {} - {}", placementId, error, message);
    if (placementId != ADMOB_IDS.Kesto_IAD_ID)
        return;
    onScreen_ = false;
    // Neither network could show the substitute: nothing may pay the request later.
    if (std::exchange(backupPays_, 0) != 0)
        DropPendingReward("no advertisement could be shown in place of the rewarded one");
}

// ---- panels ----

void AdsManager::CloseNoAd() {
    if (NoAd)
        NoAd->SetActive(false);
}

// ---- the persistent object ----

namespace {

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
    for (engine::GameObject* o : e.persistentScene().Objects())
        if (o->GetComponent<AdsManager>())
            return o->transform().root().gameObject();

    engine::Engine::ConstructionBatch batch;
    engine::GameObject& root = engine::GameObject::Create("AdsManager");
    auto& manager = root.AddComponent<AdsManager>();
    manager.ADMOB_ID = SimulatedUnits("sim-live");
    manager.ADMOB_ID_TestAD = SimulatedUnits("sim-test");
    auto& appOpen = root.AddComponent<AppOpenAdController>();
    appOpen._adUnitId = "sim-live-app-open";
    appOpen.handler = &manager;
    root.AddComponent<GDPRConsentMessage>();

    engine::GameObject& loading = Child("Loading", root, false);
    loading.AddComponent<engine::CanvasGroup>();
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
    engine::DontDestroyOnLoad(root);
    return root;
}

}  // namespace game
