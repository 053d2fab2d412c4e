/*
 * Swaps the free-roam HUD for a panel and puts it back afterwards. Opening first asks whether a
 * mission call panel is up. Closing the phone, the wheel or the shop asks the ad timer, then
 * either runs the restoring method at once or hands it to the ad handler as a callback. The
 * opening and restoring methods share the HUD objects and flags of GameManager, so whatever one
 * hides the other has to show. Water volumes reach the current panels through the static instance.
 */
#include "phone/on_off_manager_script.hpp"

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"
#include "services/log_event.hpp"

namespace game {

// Set in Awake and cleared in OnDestroy, so code using it from outside tests it for null first.
engine::Ref<OnOffManagerScript> OnOffManagerScript::instance;

// Both the checking methods and the halves behind them can be called by name. Calling a half such
// as OpenMobile directly skips the call panel check.
GANGCITY_DESCRIBE(OnOffManagerScript, engine::Behaviour) {
    using O = OnOffManagerScript;
    t.Field("MobilePhone", &O::MobilePhone)
        .Field("WeaponWheel", &O::WeaponWheel)
        .Field("WeaponSlctn", &O::WeaponSlctn)
        .Field("ShopBtn", &O::ShopBtn)
        .Field("MobileBtn", &O::MobileBtn)
        .Field("admobHandler", &O::admobHandler)
        .Op("OnClickMobile", &O::OnClickMobile)
        .Op("OpenMobileAfterAd", &O::OpenMobileAfterAd)
        .Op("OpenMobile", &O::OpenMobile)
        .Op("OnClickMobileOff", &O::OnClickMobileOff)
        .Op("OffMobileAfterAd", &O::OffMobileAfterAd)
        .Op("openInventory", &O::openInventory)
        .Op("AfterAdOpenWeaponWheel", &O::AfterAdOpenWeaponWheel)
        .Op("backFromInventory", &O::backFromInventory)
        .Op("backFromInventroyAfterAd", &O::backFromInventroyAfterAd)
        .Op("OnClickShop", &O::OnClickShop)
        .Op("OnClickBackFromShop", &O::OnClickBackFromShop)
        .Op("BackFromShopAfterAd", &O::BackFromShopAfterAd)
        .Op("OnClickPause", &O::OnClickPause)
        .Op("Suicide", &O::Suicide)
        .Op("KillPlayer", &O::KillPlayer)
        .Op("OnEnterWater", &O::OnEnterWater)
        .Op("OnExitWater", &O::OnExitWater);
}

GANGCITY_DESCRIBE(GameFullscreenMap, engine::MinimapFullscreenMap) {
    using F = GameFullscreenMap;
    // The first two names differ in the capital S as well as the ending: OpenFullscreenMap checks
    // for a call panel, OpenFullScreenMapAfterAd doesn't.
    t.Op("OpenFullscreenMap", &F::OpenFullscreenMap)
        .Op("OpenFullScreenMapAfterAd", &F::OpenFullScreenMapAfterAd)
        .Op("CloseFullscreenMap", &F::CloseFullscreenMap);
}

GANGCITY_DESCRIBE(WaterHudSwitch, engine::Behaviour) {}

namespace {

using GO = engine::Ref<engine::GameObject>;

// An unset reference is skipped, which is why callers pass optional objects such as BallThrowBtn
// unchecked.
void SetActive(const GO& object, bool active) {
    if (object) object->SetActive(active);
}

// Null stands for both an unset object and one without a canvas group; SetGroup accepts either.
engine::CanvasGroup* GroupOf(const GO& object) { return object ? object->GetComponent<engine::CanvasGroup>() : nullptr; }

/// A canvas group fully shown and live, or transparent and dead.
void SetGroup(engine::CanvasGroup* group, bool on) {
    // The object's active flag stays untouched, so a group faded out here needs SetGroup again,
    // not SetActive, to come back.
    if (!group) return;
    group->alpha = on ? 1.f : 0.f;
    group->interactable = on;
    group->blocksRaycasts = on;
}

void SetButtonInteractable(const GO& object, bool on) {
    if (!object) return;
    if (auto* button = object->GetComponent<engine::Button>()) button->interactable = on;
}

// A plain flag, not a count: the latest call decides, however many panels asked for immunity.
void SetImmune(GameManager* gm, bool immune) {
    if (gm && gm->PlayerController) gm->PlayerController->immortal = immune;
}

// True also proves that the mission handler exists, so callers dereference its instance inside the
// branch without another test.
bool MissionCountdown() { return CallMissionhandler::instance && CallMissionhandler::instance->StartMisTimer; }

}  // namespace

void OnOffManagerScript::Awake() { instance = this; }

void OnOffManagerScript::Start() {
    instance = this;
    // Replaces whatever the field held and may leave it null, so each use of admobHandler tests
    // it.
    admobHandler = engine::Engine::Current().FindObjectOfType<AdmobHandler>();
}

void OnOffManagerScript::OnDestroy() {
    // If another object has already taken over the instance, destroying this one must not clear
    // it.
    if (instance == this) instance = nullptr;
}

bool OnOffManagerScript::CallPanelUp() const {
    return CallMissionhandler::instance && CallMissionhandler::instance->CallPanelActive;
}

// Called as the phone and the wheel open, ahead of the interstitial that closing them may show.
void OnOffManagerScript::LoadInterstitial() {
    if (admobHandler) admobHandler->Load_IAD_Ad();
}

// ---- the phone ----

void OnOffManagerScript::OnClickMobile() { OpenMobileAfterAd(); }

void OnOffManagerScript::OpenMobileAfterAd() {
    // This is the only call panel check on the phone's path; OpenMobile itself opens
    // unconditionally.
    if (CallPanelUp()) return;
    OpenMobile();
}

// Still works without a GameManager: the phone opens, this object's own buttons go and time stops.
// OffMobileAfterAd has to undo each HUD change made here.
void OnOffManagerScript::OpenMobile() {
    GameManager* gm = GameManager::Instance.get();
    if (gm) {
        gm->MobileOpened = true;
        SetGroup(GroupOf(gm->RmplevelTimetxtObj), false);
    }
    SetActive(MobilePhone, true);
    if (gm) SetActive(gm->Map, false);
    if (Btn) Btn->gameObject().SetActive(false);
    if (gm) SetActive(gm->bountyCash, false);
    SetActive(BallThrowBtn, false);
    if (gm) SetActive(gm->CoinCash, false);
    SetActive(SuicideBtn, false);
    SetActive(ShopBtn, false);
    if (gm) SetActive(gm->Radio, false);
    SetActive(CarSpawnBtn, false);
    if (gm) {
        SetActive(gm->HUDCanvas, false);
        SetActive(gm->Shopbtn, false);
        SetActive(gm->BigMapBtn, false);
        // The map stays visible but no longer answers taps, unlike in the shop, where the whole
        // object is switched off.
        SetButtonInteractable(gm->FullScreenMap, false);
    }
    LoadInterstitial();
    // Game time stands still until OnClickMobileOff sets the scale back to 1; OffMobileAfterAd
    // doesn't touch it.
    engine::Time::SetTimeScale(0);
}

void OnOffManagerScript::OnClickMobileOff() {
    // Time restarts before the ad is decided, so both ways out leave the game running.
    engine::Time::SetTimeScale(1);
    GameManager* gm = GameManager::Instance.get();
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    // An ad needs all of these at once. If one is missing the phone closes directly, so a missing
    // service can't keep it open.
    if (!gm || !gm->admobHandler || !timer || !timer->canPlayAd) {
        OffMobileAfterAd();
        return;
    }
    // The HUD stays hidden until the ad handler runs the callback.
    gm->admobHandler->ShowInt(engine::Delegate::Bind(this, &OnOffManagerScript::OffMobileAfterAd), false);
    gm->AfterAdShow();
}

void OnOffManagerScript::OffMobileAfterAd() {
    // The restore also puts the phone away, so every way of closing it leaves the HUD as it was.
    SetActive(MobilePhone, false);
    GameManager* gm = GameManager::Instance.get();
    if (gm) {
        gm->MobileOpened = false;
        SetActive(gm->Map, true);
        SetActive(gm->BigMapBtn, true);
        SetButtonInteractable(gm->FullScreenMap, true);
        SetActive(gm->Radio, true);
    }
    if (Btn) Btn->gameObject().SetActive(true);
    if (gm) SetActive(gm->Star, true);
    SetActive(SuicideBtn, true);
    SetActive(ShopBtn, true);
    SetActive(CarSpawnBtn, true);
    if (gm) {
        SetActive(gm->bountyCash, true);
        SetActive(gm->CoinCash, true);
    }
    SetActive(BallThrowBtn, true);
    if (gm) {
        SetActive(gm->HUDCanvas, true);
        SetActive(gm->WeaponSlctn, true);
        SetActive(gm->Shopbtn, true);
        // Activating an object doesn't undo a zero alpha, so the group has to be restored as well.
        SetGroup(GroupOf(gm->WeaponSlctn), true);
        SetGroup(GroupOf(gm->RmplevelTimetxtObj), true);
    }
}

// ---- the weapon wheel ----

void OnOffManagerScript::openInventory() {
    // The event below is logged even when a call panel keeps the wheel shut, so it counts taps
    // rather than openings.
    if (!CallPanelUp()) AfterAdOpenWeaponWheel();
    LogEvent::LogGAEvent(std::string(events::kInventoryOpen));
}

void OnOffManagerScript::AfterAdOpenWeaponWheel() {
    GameManager* gm = GameManager::Instance.get();
    // Raised before anything is hidden and lowered as the last step of backFromInventroyAfterAd,
    // so the flag covers the whole change.
    if (gm) gm->OtherPanelactive = true;
    SetImmune(gm, true);
    SetActive(WeaponWheel, true);
    if (MissionCountdown()) {
        SetActive(CallMissionhandler::instance->LeaveMisBtn, false);
        SetActive(CallMissionhandler::instance->OnScreenObj, false);
    }
    SetActive(BallThrowBtn, false);
    SetGroup(GroupOf(WeaponSlctn), false);
    if (gm) {
        SetActive(gm->HUDCanvas, false);
        SetGroup(GroupOf(gm->RmplevelTimetxtObj), false);
    }
    engine::Time::SetTimeScale(0);
    LoadInterstitial();
    if (gm) {
        // Pointers avoid copying the references. The closing method walks the same five objects,
        // so a change to one list belongs in both.
        for (const GO* object : {&gm->bountyCash, &gm->CoinCash, &gm->Map, &gm->Radio, &gm->CarSpawnBtn})
            SetActive(*object, false);
        SetButtonInteractable(gm->FullScreenMap, false);
    }
}

void OnOffManagerScript::backFromInventory(bool PlayAd) {
    engine::Time::SetTimeScale(1);
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    // Uses this object's own ad handler, not the GameManager's as the phone and shop do. Passing
    // false for PlayAd closes directly whatever the timer says.
    if (PlayAd && admobHandler && timer && timer->canPlayAd) {
        admobHandler->ShowInt(engine::Delegate::Bind(this, &OnOffManagerScript::backFromInventroyAfterAd), true);
        if (GameManager::Instance) GameManager::Instance->AfterAdShow();
        return;
    }
    backFromInventroyAfterAd();
}

void OnOffManagerScript::backFromInventroyAfterAd() {
    GameManager* gm = GameManager::Instance.get();
    SetActive(WeaponWheel, false);
    // Immunity is lifted only here, so it lasts through an ad even though backFromInventory has
    // already restarted time.
    SetImmune(gm, false);
    if (gm) {
        SetGroup(GroupOf(gm->WeaponSlctn), true);
        SetGroup(GroupOf(gm->RmplevelTimetxtObj), true);
    }
    SetGroup(GroupOf(WeaponSlctn), true);
    // During a mission countdown the mission's objects return and the shop button stays hidden;
    // otherwise only the shop button returns.
    if (MissionCountdown()) {
        SetActive(CallMissionhandler::instance->LeaveMisBtn, true);
        SetActive(CallMissionhandler::instance->OnScreenObj, true);
        if (gm) SetActive(gm->Shopbtn, false);
    } else if (gm) {
        SetActive(gm->Shopbtn, true);
    }
    LoadInterstitial();
    SetActive(BallThrowBtn, true);
    if (gm) {
        for (const GO* object : {&gm->bountyCash, &gm->CoinCash, &gm->Map, &gm->Radio, &gm->CarSpawnBtn})
            SetActive(*object, true);
        SetButtonInteractable(gm->FullScreenMap, true);
        SetActive(gm->HUDCanvas, true);
        gm->OtherPanelactive = false;
    }
}

// ---- the garage shop ----

void OnOffManagerScript::OnClickShop() {
    // Comes before the call panel check, so the banner goes even when the shop stays shut.
    if (admobHandler) admobHandler->HideMediunBanner();
    if (CallPanelUp()) return;
    GameManager* gm = GameManager::Instance.get();
    // The shop doesn't change the time scale, so the character is made immune while the world may
    // run on.
    SetImmune(gm, true);
    if (gm) {
        SetGroup(GroupOf(gm->RmplevelTimetxtObj), false);
        SetActive(gm->garage, true);
        SetActive(gm->GarageCam, true);
        if (gm->CharacterCamera) gm->CharacterCamera->SetEnabled(false);
    }
    SetActive(OtherUi, false);
    SetActive(StoreUi, true);
    SetGroup(Btn.get(), false);
    if (gm) {
        // The same five objects are switched on again in BackFromShopAfterAd; keep both lists
        // equal.
        for (const GO* object : {&gm->ShadowLight, &gm->Map, &gm->FullScreenMap, &gm->Star, &gm->Radio})
            SetActive(*object, false);
        gm->ShopOpened = true;
        SetActive(gm->HUDCanvas, false);
    }
}

void OnOffManagerScript::OnClickBackFromShop() {
    GameManager* gm = GameManager::Instance.get();
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    // The same gate as for the phone: without a ready ad the shop closes at once.
    if (!gm || !gm->admobHandler || !timer || !timer->canPlayAd) {
        BackFromShopAfterAd();
        return;
    }
    gm->admobHandler->ShowInt(engine::Delegate::Bind(this, &OnOffManagerScript::BackFromShopAfterAd), false);
    gm->AfterAdShow();
}

void OnOffManagerScript::BackFromShopAfterAd() {
    GameManager* gm = GameManager::Instance.get();
    SetImmune(gm, false);
    if (gm) {
        SetActive(gm->garage, false);
        gm->ShopOpened = false;
        SetActive(gm->GarageCam, false);
        if (gm->CharacterCamera) gm->CharacterCamera->SetEnabled(true);
    }
    SetActive(OtherUi, true);
    SetActive(StoreUi, false);
    if (gm) {
        for (const GO* object : {&gm->ShadowLight, &gm->Map, &gm->FullScreenMap, &gm->Star, &gm->Radio})
            SetActive(*object, true);
        SetGroup(GroupOf(gm->RmplevelTimetxtObj), true);
        SetActive(gm->HUDCanvas, true);
        SetActive(gm->PauseCanvas, true);
    }
    SetGroup(Btn.get(), true);
    engine::PrefsStore& store = engine::Engine::Current().store();
    // Written on the first return only; later visits read 1 and skip the write.
    if (store.GetInt(keys::kOneTimeShopOpen) != 1) store.SetInt(keys::kOneTimeShopOpen, 1);
    SetActive(ShopClickbg, false);
}

// ---- pause, suicide, water ----

void OnOffManagerScript::OnClickPause() {
    GameManager* gm = GameManager::Instance.get();
    // The GameManager does the pausing, so without one nothing is hidden either.
    if (!gm) return;
    gm->OnClickPause();
    SetActive(gm->Map, false);
    SetActive(gm->BigMapBtn, false);
}

void OnOffManagerScript::Suicide() {
    SetActive(BallThrowBtn, false);
    KillPlayer();
}

void OnOffManagerScript::KillPlayer() {
    engine::CharacterHealth* health = PlayerController.get();
    // This object's own reference comes first; the GameManager's is the fallback.
    if (!health && GameManager::Instance) health = GameManager::Instance->PlayerController.get();
    // Stops a second tap from running OnDeath again on a dead character.
    if (!health || health->IsDead()) return;
    // Health is written directly, so the immortal flag isn't consulted here.
    health->health = 0.f;
    health->OnDeath();
}

// OnExitWater reverses exactly these five changes; extend both together.
void OnOffManagerScript::OnEnterWater() {
    if (GameManager::Instance) SetActive(GameManager::Instance->Shopbtn, false);
    SetActive(MobileBtn, false);
    SetActive(CarSpawnBtn, false);
    SetActive(BallThrowBtn, false);
    SetGroup(Btn.get(), false);
}

void OnOffManagerScript::OnExitWater() {
    SetActive(MobileBtn, true);
    SetActive(CarSpawnBtn, true);
    if (GameManager::Instance) SetActive(GameManager::Instance->Shopbtn, true);
    SetActive(BallThrowBtn, true);
    SetGroup(Btn.get(), true);
}

// ---- the big map ----

void GameFullscreenMap::OpenFullscreenMap() {
    if (CallMissionhandler::instance && CallMissionhandler::instance->CallPanelActive) return;
    OpenFullScreenMapAfterAd();
}

void GameFullscreenMap::OpenFullScreenMapAfterAd() {
    // The qualified name matters: an unqualified call would reach the override above and come back
    // here without end.
    engine::MinimapFullscreenMap::OpenFullscreenMap();
    if (GameManager::Instance) GameManager::Instance->MapOpened = true;
}

// The empty callback means closing doesn't wait for the ad: the map shuts and the flag drops in
// the same call.
void GameFullscreenMap::CloseFullscreenMap() {
    // An ungated interstitial: the cool-down is neither asked nor restarted.
    if (auto* facade = engine::Engine::Current().FindObjectOfType<AdmobHandler>()) facade->ShowInt({}, false);
    engine::MinimapFullscreenMap::CloseFullscreenMap();
    if (GameManager::Instance) GameManager::Instance->MapOpened = false;
}

// ---- water ----

namespace {

// Compares object identity, so other characters, vehicles and even a collider on a child object of
// the character don't match.
bool IsOnFootPlayer(const engine::Collider& other) {
    const GameManager* gm = GameManager::Instance.get();
    return gm && gm->Character && &other.gameObject() == gm->Character.get();
}

}  // namespace

void WaterHudSwitch::OnTriggerEnter(engine::Collider& other) {
    // The instance may be null when no panels are loaded; the trigger is then ignored.
    if (IsOnFootPlayer(other) && OnOffManagerScript::instance) OnOffManagerScript::instance->OnEnterWater();
}

void WaterHudSwitch::OnTriggerExit(engine::Collider& other) {
    if (IsOnFootPlayer(other) && OnOffManagerScript::instance) OnOffManagerScript::instance->OnExitWater();
}

}  // namespace game
