/*
 * Runs a play session around the player: it sets up the scene from device memory and stored
 * settings, then drives the timed offers, the pause, home and restart buttons, the advertisements
 * and the settings panel. Awake publishes Instance and picks the quality level; Start then applies
 * stored values and starts the timers, and Update counts down to each offer. OtherPanelactive is
 * the shared lock: panels set it so that offers and the rating prompt hold back. Advertisement
 * flows hand over a member function as continuation, so the second half of a flow lives there.
 */
#include "core/game_manager.hpp"

#include <cmath>

#include "economy/keys.hpp"
#include "economy/selection_manager.hpp"
#include "menu/scene_changer.hpp"
#include "missions/call_mission_handler.hpp"
#include "phone/on_off_manager_script.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"
#include "services/log_event.hpp"
#include "services/rate_manager.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

// Set in Awake and emptied in OnDestroy, so callers must test it before use, as
// ControlRest::ExitFromCar does.
engine::Ref<GameManager> GameManager::Instance;
engine::PerEngineEvent GameManager::_PlayerStatus;
engine::PerEngineEvent GameManager::_SpeedCamTargPlyr;

GANGCITY_DESCRIBE(GameManager, engine::Behaviour) {
    using G = GameManager;
    t.Field("InCar", &G::InCar)
        .Field("InBus", &G::InBus)
        .Field("InBike", &G::InBike)
        .Field("InHeli", &G::InHeli)
        .Field("InTank", &G::InTank)
        .Field("InBoat", &G::InBoat)
        .Field("OtherPanelactive", &G::OtherPanelactive)
        .Field("MapOpened", &G::MapOpened)
        .Field("ShopOpened", &G::ShopOpened)
        .Field("MobileOpened", &G::MobileOpened)
        .Field("PlayingRampLvl", &G::PlayingRampLvl)
        .Field("NosCount", &G::NosCount)
        .Field("ram1", &G::ram1)
        .Field("ram2", &G::ram2)
        .Field("ram3", &G::ram3)
        .Field("timeRemaining", &G::timeRemaining)
        .Field("CountDownStart", &G::CountDownStart)
        .Field("Offer_INdex", &G::Offer_INdex)
        .Field("initialPoliceStars", &G::initialPoliceStars)
        .Field("maxPoliceStars", &G::maxPoliceStars)
        .Field("killsToIncreaseStar", &G::killsToIncreaseStar)
        .Field("currentPoliceStars", &G::currentPoliceStars)
        .Field("currentKills", &G::currentKills)
        .Field("starDisappearDistance", &G::starDisappearDistance)
        .Field("starDisappearTime", &G::starDisappearTime)
        .Field("lastDistanceCheckTime", &G::lastDistanceCheckTime)
        .Field("hasSpawnedPolice", &G::hasSpawnedPolice)
        .Field("createPoliceVehicles", &G::createPoliceVehicles)
        .Field("RampLevelTime", &G::RampLevelTime)
        .Field("CalculateRampLevelTime", &G::CalculateRampLevelTime)
        .Field("WeaponID", &G::WeaponID)
        .Field("CurrentVehicle", &G::CurrentVehicle)
        .Field("CurrentHeli", &G::CurrentHeli)
        .Field("CurrentTank", &G::CurrentTank)
        .Field("CurrentBoat", &G::CurrentBoat)
        .Field("admobHandler", &G::admobHandler)
        .Field("PlayerController", &G::PlayerController)
        .Op("startAutoF", &G::startAutoF)
        .Op("TogglePanelVisibility", &G::TogglePanelVisibility)
        .Op("GoForAd", &G::GoForAd)
        .Op("PlayAdForInvoke", &G::PlayAdForInvoke)
        .Op("ActiveRandompanel", &G::ActiveRandompanel)
        .Op("OffpanelAfterAd", &G::OffpanelAfterAd)
        .Op("CloseOfferPanel", &G::CloseOfferPanel)
        .Op("CloseOfferPanel2", &G::CloseOfferPanel2)
        .Op("AfterAdOff", &G::AfterAdOff)
        .Op("GoForRateUs", &G::GoForRateUs)
        .Op("OnClickPause", &G::OnClickPause)
        .Op("PlayAdOnPause", &G::PlayAdOnPause)
        .Op("OnClickResume", &G::OnClickResume)
        .Op("ResumeAfterAd", &G::ResumeAfterAd)
        .Op("OnCLickHome", &G::OnCLickHome)
        .Op("OnClickRestart", &G::OnClickRestart)
        .Op("PlayAd2", &G::PlayAd2)
        .Op("ReLoad", &G::ReLoad)
        .Op("SHowMediumbanner", &G::SHowMediumbanner)
        .Op("HideMediumBanner", &G::HideMediumBanner)
        .Op("AfterAd", &G::AfterAd)
        .Op("PlayAd", &G::PlayAd)
        .Op("PlayAdSimple", &G::PlayAdSimple)
        .Op("LoadAd", &G::LoadAd)
        .Op("AfterAdShow", &G::AfterAdShow)
        .Op("ReSettime", &G::ReSettime)
        .Op("Offbool", &G::Offbool)
        .Op("CheckIfPlayerCarPurchasedOrNOt", &G::CheckIfPlayerCarPurchasedOrNOt)
        .Op("OnClickPPBack", &G::OnClickPPBack)
        .Op("OpenShop", &G::OpenShop)
        .Op("ResetCams", &G::ResetCams)
        .Op("OnCloseBuildingPurchasePanel", &G::OnCloseBuildingPurchasePanel)
        
        .Op("ViewSetting", &G::ViewSetting)
        .Op("CheckQuality", &G::CheckQuality)
        .Op("QualitySetting", &G::QualitySetting)
        .Op("CheckMusic", &G::CheckMusic)
        .Op("OnMusicValueChanged", &G::OnMusicValueChanged)
        .Op("CheckControlSetting", &G::CheckControlSetting)
        .Op("SetController", &G::SetController)
        .Op("IsPlayerAlive", &G::IsPlayerAlive);
    // The remaining groups of operations are added to the same description by their own functions.
    GameManager::DescribeVehicleFlows(t);
    GameManager::DescribePoliceFlows(t);
    GameManager::DescribeReviveFlows(t);
    GameManager::DescribePickupFlows(t);
    GameManager::DescribeRampFlows(t);
    GameManager::DescribeWeaponOffer(t);
    GameManager::DescribeControls(t);
}

namespace {

// Looks the store up through the current engine on each call, so no reference outlives a change of
// engine.
engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

// Accepts an empty reference, so a scene may leave out any of the optional objects passed here.
void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

// ---- creation and first frame ----

void GameManager::Awake() {
    Instance = this;
    // The flag makes this a one-time grant: the entry for weapon 0 is set to 1 on the first run
    // and is not written again here on later ones.
    if (Store().GetInt(keys::kFirstuUnlocked) != 1) {
        Store().SetInt(keys::Indexed(keys::kSelectedWeapon, 0), 1);
        Store().SetInt(keys::kFirstuUnlocked, 1);
    }
    // Must come before CheckQuality: it stores the quality level through QualitySetting, and
    // CheckQuality reads that stored level back.
    ViewSetting();
    SetActive(eNV, true);
    CheckQuality();
    // A reference that is already configured wins; the search is only the fallback. If both give
    // nothing, IsPlayerAlive reports true.
    if (!PlayerController) PlayerController = engine::Engine::Current().FindObjectOfType<engine::CharacterHealth>(true);
    admobHandler = engine::Engine::Current().FindObjectOfType<AdmobHandler>();
}

void GameManager::OnDestroy() {
    // Clears the pointer only if it still names this object. When another manager has already run
    // Awake, its registration must survive the end of this one.
    if (Instance == this) Instance = nullptr;
}

void GameManager::Start() {
    engine::Engine& engine = engine::Engine::Current();
    engine.SetTimeScale(1);
    CheckMusic();
    // The stored driving-control choice holds from the first frame, not only once the settings are opened.
    CheckControlSetting();
    if (admobHandler) {
        admobHandler->ShowRightBannerAd();
        admobHandler->ShowLeftBannerAd();
        admobHandler->HideMediunBanner();
        admobHandler->ShowLeftBannerAd();
    }
    // First run only: gives two NOS and full volume, replacing the volume CheckMusic has just
    // applied. It has to stand before NosCount is read below, so that a new player sees 2 and no
    // purchase button.
    if (Store().GetInt(keys::kOnceAdded) != 1) {
        Store().SetInt(keys::kNOS, 2);
        Store().SetInt(keys::kOnceAdded, 1);
        if (MusicSlider) MusicSlider->SetValue(1.f);
        engine.SetMasterVolume(1.f);
        Store().SetFloat(keys::kSound, 1.f);
    }
    LogEvent::LogGAEvent(std::string(events::kInGamePlay));
    NosCount = Store().GetInt(keys::kNOS);
    if (NosCountTxt) NosCountTxt->text = std::to_string(NosCount);
    SetActive(NosPurchaseBtn, Store().GetInt(keys::kNOS) <= 0);
    lastDistanceCheckTime = static_cast<float>(engine.time());
    currentPoliceStars = initialPoliceStars;
    HideAllStars();
    startAutoF();
    // First attempt after 90 seconds; GoForRateUs puts itself off from there if the moment is bad.
    Invoke(&GameManager::GoForRateUs, 90.f);
    // The car is placed while the activation further down is still to come, so it is already at
    // the house when it is switched on.
    if (PlayerCar && PlayerCarHouseSp)
        PlayerCar->transform().SetPositionAndRotation(PlayerCarHouseSp->transform().position(),
                                                      PlayerCarHouseSp->transform().rotation());
    SetActive(ARParticle, true);
    SetActive(ShotgunParticle, true);
    SetActive(RPGParticle, true);
    SetActive(PlayerCar, true);
    LogEvent::LogGAEvent(std::string(events::kNormalGamePlayStarted));
}

void GameManager::Update() {
    const float dt = engine::Time::deltaTime();
    UpdateRampTimer(dt);
    if (CountDownStart) {
        timeRemaining -= dt;
        // The fraction is cut off, so 4.9 shows as 4 and the last second shows as 0.
        if (AdLoadingTimeText) AdLoadingTimeText->text = std::to_string(static_cast<int>(std::trunc(timeRemaining)));
        if (timeRemaining <= 0.f) {
            // Cleared before GoForAd so that one countdown leads to one offer; otherwise each
            // following frame would ask again.
            CountDownStart = false;
            GoForAd();
        }
    }
    UpdatePoliceDistanceCheck();
    if (InCar && CurrentVehicle) {
        if (auto* handler = CurrentVehicle->GetComponent<VechicleManager>(); handler && FillableHealth)
            FillableHealth->SetValueWithoutNotify(handler->ReturnCurrentHealth() * 0.5f);
        // The fuel bar takes a fraction: a tank of 40 gives 0.4. The health above is halved for
        // the slider, so 200 gives 100.
        if (auto* car = CurrentVehicle->GetComponent<engine::CarController>(); car && Fuelbar)
            Fuelbar->fillAmount = car->fuelTank / 100.f;
    }
    // Bikes use another scale than cars: a health of 150 gives 100 on the same slider.
    // WithoutNotify keeps the slider's listeners from taking this for player input.
    if (InBike && CurrentVehicle && FillableHealth)
        if (auto* bike = CurrentVehicle->GetComponent<MotorBikeHandler>())
            FillableHealth->SetValueWithoutNotify(bike->ReturnCurrentHealth() / 1.5f);
    UpdatePoliceCarSpawner(dt);
}

// Without a health component the player counts as alive, so the offers are not blocked by its
// absence.
bool GameManager::IsPlayerAlive() const { return !PlayerController || !PlayerController->IsDead(); }

// ---- offer countdown ----

void GameManager::startAutoF() {
    // A second repeater would bring the offers in bursts, so any pending one goes first.
    CancelInvoke(&GameManager::TogglePanelVisibility);
    // The first call comes after 140 seconds and the next ones 145 apart, so at 140, 285 and 430.
    // Each starts a countdown, not an offer.
    InvokeRepeating(&GameManager::TogglePanelVisibility, 140.f, 145.f);
}

void GameManager::TogglePanelVisibility() {
    // Only the visible timer depends on this test. The countdown itself runs in either case, and
    // PlayAdForInvoke decides at its end whether an offer may open.
    if (!OtherPanelactive && !CallMissionhandler::IsPlayingMission()) SetActive(CountDownTimerToShow, true);
    CountDownStart = true;
}

// The conditions are tested 0.1 seconds after the countdown ends, so a panel opened in that gap
// still stops the offer.
void GameManager::GoForAd() { Invoke(&GameManager::PlayAdForInvoke, 0.1f); }

// Chooses between three outcomes. A living player with none of the listed vehicles or screens in
// use gets any offer panel; one who is in a car, for example, gets a panel from the fixed range;
// an open panel or a running mission gets no offer, and the countdown is put back for the next
// round.
void GameManager::PlayAdForInvoke() {
    const bool mission = CallMissionhandler::IsPlayingMission();
    if (IsPlayerAlive() && !InHeli && !InTank && !ShopOpened && !MapOpened && !InCar && !InBike && !OtherPanelactive &&
        !mission) {
        ActiveRandompanel(true);
    } else if (!OtherPanelactive && !mission) {
        ActiveRandompanel(false);
    } else {
        ResetCountdown();
    }
}

void GameManager::ActiveRandompanel(bool randomSelect) {
    const int count = static_cast<int>(OfferPanels.size());
    if (count < 8) {
        engine::Log::Error("GameManager: {} offer panels configured, at least 8 are needed", count);
        return;
    }
    // The fixed range picks index 5, 6 or 7, which is why fewer than eight panels are refused
    // above.
    const int index = randomSelect ? engine::RandomNumbers::Range(0, count) : engine::RandomNumbers::Range(5, 8);
    SetActive(OfferPanels[static_cast<std::size_t>(index)], true);
    OtherPanelactive = true;
    // Play stands still while the offer is open. Both CloseOfferPanel and CloseOfferPanel2 set the
    // scale back to 1, so a new way of closing an offer must do the same.
    engine::Time::SetTimeScale(0);
}

void GameManager::ResetCountdown() {
    engine::Time::SetTimeScale(1);
    engine::AudioListener::SetVolume(1);
    HideOfferCountdown();
}

// Puts the countdown back without touching time scale or volume; ResetCountdown adds those two.
// The closing methods call it directly because they handle the time scale themselves.
void GameManager::HideOfferCountdown() {
    // Releases the driving controls, so that one pressed when the panel came up does not stay
    // held.
    if (ControlReset) ControlReset->RestCarController();
    SetActive(CountDownTimerToShow, false);
    SetActive(LoadingPanelForAd, false);
    // The next countdown starts from here: TogglePanelVisibility sets only the flag, not the time.
    timeRemaining = 5.f;
}

void GameManager::OffpanelAfterAd() { ResetCountdown(); }

void GameManager::CloseOfferPanel2() {
    engine::Time::SetTimeScale(1);
    OtherPanelactive = false;
    // Offer_INdex is a described field that the opening code above does not set, so it is checked
    // against the list before use.
    if (Offer_INdex >= 0 && Offer_INdex < static_cast<int>(OfferPanels.size()))
        SetActive(OfferPanels[static_cast<std::size_t>(Offer_INdex)], false);
    HideOfferCountdown();
}

void GameManager::CloseOfferPanel() {
    engine::Time::SetTimeScale(1);
    if (!admobHandler) {
        AfterAdOff();
        return;
    }
    // The panels stay up until the continuation runs. AfterAdOff is also called directly when
    // there is no handler, since otherwise nothing would close them.
    admobHandler->ShowInt(engine::Delegate::Bind(this, &GameManager::AfterAdOff), false);
}

void GameManager::AfterAdOff() {
    // Hides the whole list, so it need not know which panel was opened.
    for (const GO& panel : OfferPanels) SetActive(panel, false);
    OtherPanelactive = false;
    HideOfferCountdown();
}

// ---- rating prompt ----

void GameManager::GoForRateUs() {
    // The prompt waits while a mission's start timer runs or another panel is open, and tries
    // again 40 seconds later. Cancelling first leaves at most one attempt pending.
    const bool missionCountdown = CallMissionhandler::instance && CallMissionhandler::instance->StartMisTimer;
    if (missionCountdown || OtherPanelactive) {
        CancelInvoke(&GameManager::GoForRateUs);
        Invoke(&GameManager::GoForRateUs, 40.f);
        return;
    }
    // A stored status of 5 ends the prompting: the panel is not opened and no new attempt is
    // scheduled.
    if (Store().GetInt(keys::kRateUsStatus) != 5 && rateManager::instance) rateManager::instance->activeRateUs();
}

// ---- pause, leave, restart ----

void GameManager::OnClickPause() { PlayAdOnPause(); }

// Stops time and shows the pause panel with the medium banner; despite the name, no interstitial
// is requested here. That happens on resuming.
void GameManager::PlayAdOnPause() {
    engine::Time::SetTimeScale(0);
    OtherPanelactive = true;
    SetActive(PausePanel, true);
    SHowMediumbanner();
    LogEvent::LogGAEvent(std::string(events::kGameplayPausedClick));
}

void GameManager::OnClickResume() {
    engine::Time::SetTimeScale(1);
    // The continuation must run even without an ad handler, hence the last argument: ResumeAfterAd
    // is what takes the pause panel away.
    GatedInterstitial(&GameManager::ResumeAfterAd, true, true);
}

void GameManager::ResumeAfterAd() {
    SetActive(PausePanel, false);
    const CallMissionhandler* director = CallMissionhandler::instance.get();
    // The lock is recomputed, not just cleared: if the mission call panel is still open behind the
    // pause panel, offers must go on waiting.
    OtherPanelactive = director && director->callPanel && director->callPanel->activeInHierarchy();
    // The panels' pause hid the minimap with the big-map button; both come back together.
    SetActive(Map, true);
    SetActive(BigMapBtn, true);
    HideMediumBanner();
}

void GameManager::OnCLickHome() {
    engine::Time::SetTimeScale(1);
    CancelInvoke(&GameManager::TogglePanelVisibility);
    // The repeater is cancelled, but a countdown may already be running. With the lock set,
    // PlayAdForInvoke ends it in ResetCountdown and no offer opens over the loading screen.
    OtherPanelactive = true;
    SetActive(Loading, true);
    if (Loading)
        if (auto* loader = Loading->GetComponent<SceneChanger>()) loader->SceneName = "MainMenu";
    LogEvent::LogGAEvent(std::string(events::kGameplayHomeClick));
    Invoke(&GameManager::SHowMediumbanner, 1.5f);
}

void GameManager::OnClickRestart() {
    engine::Time::SetTimeScale(1);
    CancelInvoke(&GameManager::TogglePanelVisibility);
    OtherPanelactive = true;
    if (Loading)
        if (auto* loader = Loading->GetComponent<SceneChanger>())
            loader->SceneName = engine::Engine::Current().activeScene().name();
    // The scene name is written before the loading object is switched on, so the loader already
    // holds it when it becomes active.
    SetActive(Loading, true);
    Invoke(&GameManager::PlayAd2, 2.f);
    LogEvent::LogGAEvent(std::string(events::kRestartGamePlay));
}

// Nothing needs to run without a handler, since SHowMediumbanner would return at once in that
// case.
void GameManager::PlayAd2() { GatedInterstitial(&GameManager::SHowMediumbanner, true, false); }

void GameManager::ReLoad() {
    SetActive(Loading, true);
    if (Loading)
        if (auto* loader = Loading->GetComponent<SceneChanger>()) loader->SceneName = "GangsterGamePlay";
}

// ---- banners and interstitials ----

void GameManager::GatedInterstitial(void (GameManager::*continuation)(), bool isTimeScaled, bool runWithoutFacade) {
    if (!admobHandler) {
        if (runWithoutFacade) (this->*continuation)();
        return;
    }
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    // A missing timer counts as a closed gate: the flow goes on at once without an interstitial.
    if (!timer || !timer->canPlayAd) {
        (this->*continuation)();
        return;
    }
    admobHandler->ShowInt(engine::Delegate::Bind(this, continuation), isTimeScaled);
    // Closes the gate as soon as the interstitial is requested, without waiting for the
    // continuation.
    AfterAdShow();
}

void GameManager::SHowMediumbanner() {
    if (!admobHandler) return;
    // The medium and left banners take turns: this hides the left one, and HideMediumBanner brings
    // it back.
    admobHandler->ShowMediumBannerAd();
    admobHandler->HideLeftBanner();
}

void GameManager::HideMediumBanner() {
    if (!admobHandler) return;
    admobHandler->HideMediunBanner();
    admobHandler->ShowLeftBannerAd();
}

void GameManager::AfterAd() { SHowMediumbanner(); }

// Does not ask canPlayAd, unlike PlayAdSimple and GatedInterstitial, but still closes the gate for
// those that do.
void GameManager::PlayAd() {
    if (!admobHandler) return;
    admobHandler->ShowInt(engine::Delegate::Bind(this, &GameManager::AfterAd), true);
    AfterAdShow();
}

void GameManager::PlayAdSimple() {
    if (!admobHandler || !AdsTimerManger::instance || !AdsTimerManger::instance->canPlayAd) return;
    // Here AfterAdShow is the continuation, so the gate closes when the handler calls back and not
    // at the request.
    admobHandler->ShowInt(engine::Delegate::Bind(this, &GameManager::AfterAdShow), false);
}

void GameManager::LoadAd() {
    if (admobHandler) admobHandler->Load_IAD_Ad();
}

// Records the time of the last interstitial and closes the gate by clearing canPlayAd. Nothing in
// these flows sets it again; they only read it.
void GameManager::AfterAdShow() {
    AdsTimerManger* timer = AdsTimerManger::instance.get();
    if (!timer) return;
    timer->lastAdTime = static_cast<float>(engine::Engine::Current().time());
    timer->canPlayAd = false;
    timer->timerRunning = true;
}

// ---- small UI operations ----

void GameManager::ReSettime() {
    engine::Time::SetTimeScale(1);
    engine::AudioListener::SetVolume(1);
}

void GameManager::Offbool() {
    OtherPanelactive = false;
    engine::AudioListener::SetVolume(1);
}

// Goes by two stored flags, not by any purchase: the profile panel comes first, and the shop is
// considered only once the name flag is 1.
void GameManager::CheckIfPlayerCarPurchasedOrNOt() {
    if (Store().GetInt(keys::kOneTimeNameSet) != 1) {
        SetActive(PlayerProfile, true);
        SHowMediumbanner();
    } else if (Store().GetInt(keys::kOneTimeShopOpen) != 1) {
        OpenShop();
    }
}

void GameManager::OnClickPPBack() {
    SetActive(PlayerProfile, false);
    if (Store().GetInt(keys::kOneTimeNameSet) != 1) Store().SetInt(keys::kOneTimeNameSet, 1);
    // This method does not set the shop flag itself, so the shop opens on each call until that
    // flag is stored as 1.
    if (Store().GetInt(keys::kOneTimeShopOpen) != 1) OpenShop();
    HideMediumBanner();
}

void GameManager::OpenShop() {
    engine::Time::SetTimeScale(1);
    if (OnOffManagerScript::instance)
        OnOffManagerScript::instance->OnClickShop();
    else
        engine::Log::Info("GameManager: this scene has no garage shop to open");
}

void GameManager::ResetCams() {
    if (SelectionManager::instance)
        SelectionManager::instance->ResetCams();
    else
        engine::Log::Info("GameManager: this scene has no garage shop cameras to reset");
}

void GameManager::OnCloseBuildingPurchasePanel() {
    if (!CurrentVehicle) return;
    // Overwrites whatever drag the body had; without a current vehicle or a body nothing changes.
    if (auto* body = CurrentVehicle->GetComponent<engine::Rigidbody>()) body->drag = 0.01f;
}

// ---- display and audio settings ----

void GameManager::SetFarClip(int metres) {
    if (QorCam) QorCam->farClipPlane = static_cast<float>(metres);
    if (CharacterCam) CharacterCam->farClipPlane = static_cast<float>(metres);
}

void GameManager::DestroyIfPresent(GO& group) {
    if (group) engine::Destroy(group.get());
}

void GameManager::ShowIfPresent(const GO& group) {
    if (group) group->SetActive(true);
}

// Sorts the device into four tiers by reported memory, and each sets draw distance, lights,
// quality level and scenery groups. The limits are compared as reported: 7600 falls into the
// second tier and 4000 into the last. Since Awake calls this and QualitySetting stores its level,
// the stored level is rewritten at each scene start.
void GameManager::ViewSetting() {
    const int memory = engine::Engine::Current().device().systemMemorySize;
    auto lights = [this](bool shadows) {
        SetActive(ShadowLight, shadows);
        SetActive(SimpleLight, !shadows);
    };
    auto postprocessing = [this](bool on) {
        for (auto& effect : PostprocessingObjects)
            if (effect) effect->SetEnabled(on);
    };
    if (memory >= 8000) {
        SetFarClip(ram1);
        lights(true);
        QualitySetting(3);
        ShowIfPresent(EightGB);
        ShowIfPresent(SixGB);
        ShowIfPresent(ThreeGB);
    } else if (memory >= 6000) {
        postprocessing(true);
        QualitySetting(3);
        SetFarClip(ram1);
        lights(true);
        // QualitySetting(3) above shows all three groups, so this tier removes the largest one
        // afterwards.
        DestroyIfPresent(EightGB);
        ShowIfPresent(SixGB);
        ShowIfPresent(ThreeGB);
    } else if (memory >= 4001) {
        postprocessing(false);
        DestroyIfPresent(EightGB);
        DestroyIfPresent(SixGB);
        ShowIfPresent(ThreeGB);
        QualitySetting(1);
        SetFarClip(ram2);
        lights(false);
    } else {
        QualitySetting(1);
        SetFarClip(ram3);
        lights(false);
        DestroyIfPresent(EightGB);
        DestroyIfPresent(SixGB);
        ShowIfPresent(ThreeGB);
    }
}

// Applies a level from 1 to 3: marks the chosen button, adapts the scenery groups and stores the
// level. Any other number leaves the device and the stored level unchanged.
void GameManager::QualitySetting(int x) {
    SetActive(LowSelected, false);
    SetActive(MediumSlctd, false);
    SetActive(HighSlctd, false);
    switch (x) {
        case 3:
        case 2:
            SetActive(x == 3 ? HighSlctd : MediumSlctd, true);
            ShowIfPresent(EightGB);
            ShowIfPresent(SixGB);
            ShowIfPresent(ThreeGB);
            break;
        case 1:
            SetActive(LowSelected, true);
            // Destroying cannot be undone within the scene: a later change to level 2 or 3 can
            // show only the groups that are left.
            DestroyIfPresent(EightGB);
            DestroyIfPresent(SixGB);
            ShowIfPresent(ThreeGB);
            for (auto& effect : PostprocessingObjects) {
                if (!effect) continue;
                const engine::GameObject* on = &effect->gameObject();
                // Only effects sitting on one of the two player cameras are switched off; those on
                // other objects keep their state.
                if ((CharacterCamera && on == &CharacterCamera->gameObject()) || (QorCam && on == &QorCam->gameObject()))
                    effect->SetEnabled(false);
            }
            break;
        default:
            return;
    }
    engine::Engine::Current().device().qualityLevel = x;
    Store().SetInt(keys::kQualityLevel, x);
}

void GameManager::CheckQuality() {
    const int stored = Store().GetInt(keys::kQualityLevel);
    engine::Engine::Current().device().qualityLevel = stored;
    SetActive(LowSelected, false);
    SetActive(MediumSlctd, false);
    SetActive(HighSlctd, false);
    // The groups are not tested here: one destroyed a moment ago by ViewSetting still exists this frame.
    switch (stored) {
        case 3:
            SetActive(HighSlctd, true);
            SetActive(ThreeGB, true);
            SetActive(EightGB, true);
            SetActive(SixGB, true);
            break;
        case 2:
            SetActive(MediumSlctd, true);
            SetActive(ThreeGB, true);
            DestroyIfPresent(EightGB);
            SetActive(SixGB, true);
            break;
        case 1:
            SetActive(LowSelected, true);
            DestroyIfPresent(EightGB);
            DestroyIfPresent(SixGB);
            SetActive(ThreeGB, true);
            break;
        default:
            break;
    }
}

void GameManager::CheckMusic() {
    const float sound = Store().GetFloat(keys::kSound);
    // WithoutNotify, because this value comes from the store and need not be written back through
    // OnMusicValueChanged.
    if (MusicSlider) MusicSlider->SetValueWithoutNotify(sound);
    engine::AudioListener::SetVolume(sound);
}

void GameManager::OnMusicValueChanged(float) {
    // The slider is read instead of the argument. Without a slider the present volume is kept and
    // stored.
    const float v = MusicSlider ? MusicSlider->value : engine::AudioListener::volume();
    engine::AudioListener::SetVolume(v);
    Store().SetFloat(keys::kSound, v);
}

void GameManager::CheckControlSetting() {
    // Anything but a stored 1, including a choice never made, selects the steering wheel.
    const bool arrows = Store().GetInt(keys::kArrow) == 1;
    SetActive(ArrowSelected, arrows);
    engine::CarPhysics::SetMobileController(arrows ? engine::CarControllerMode::TouchArrows
                                                   : engine::CarControllerMode::SteeringWheel);
    SetActive(SteeringSelected, !arrows);
}

void GameManager::SetController(int x) {
    // 0 means touch arrows and 1 the steering wheel; other values change nothing.
    if (x != 0 && x != 1) return;
    const bool steering = x == 1;
    engine::CarPhysics::SetMobileController(steering ? engine::CarControllerMode::SteeringWheel
                                                     : engine::CarControllerMode::TouchArrows);
    // The two keys are kept as opposites. CheckControlSetting reads only the arrow key, so that
    // one decides at the next start.
    Store().SetInt(keys::kArrow, steering ? 0 : 1);
    Store().SetInt(keys::kSteering, steering ? 1 : 0);
    SetActive(ArrowSelected, !steering);
    SetActive(SteeringSelected, steering);
}

}  // namespace game
