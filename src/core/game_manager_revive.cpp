/*
 * Takes the player from failure to standing at the hospital, paid for with coins or a rewarded
 * advertisement. A fall into water opens the fail panel, and after a delay the revive panel
 * follows, with an interstitial before it if the timer allows one. An accepted revive darkens the
 * screen and clears vehicles and police, respawns the player after the fade, and later hands the
 * controls back in OffCameraFade. These steps are chained with Invoke, and a pending respawn is
 * also what blocks a second revive.
 */
#include <algorithm>
#include <string>

#include "core/game_manager.hpp"
#include "economy/currency.hpp"
#include "economy/datasaver.hpp"
#include "economy/player_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/vehicles/hud_navigation.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"
#include "services/log_event.hpp"

namespace game {

namespace {

using GO = GameManager::GO;

// Compared with the balance when the button is pressed, but deducted only at the respawn.
constexpr std::int32_t kReviveCost = 1000;
constexpr float kHealthAfterRespawn = 400.f;
constexpr float kDelayToRevivePanel = 3.f;
// Used twice in a row, once before the respawn and once before OffCameraFade, so about four
// seconds pass between the decision and regaining control.
constexpr float kFadeSeconds = 2.f;

void SetActive(const GO& object, bool active) {
    if (object) object->SetActive(active);
}

void HideIfShown(const GO& object) {
    if (object && object->activeSelf()) object->SetActive(false);
}

// Null both for a missing object and for one without a group, so the callers test only once.
engine::CanvasGroup* GroupOf(const GO& object) {
    return object ? object->GetComponent<engine::CanvasGroup>() : nullptr;
}

/// Fades a canvas in or out together with its interactivity.
void SetCanvasShown(const GO& object, bool shown) {
    if (engine::CanvasGroup* group = GroupOf(object)) {
        group->alpha = shown ? 1.f : 0.f;
        group->interactable = shown;
    }
}

// Also switches blocksRaycasts, since a button faded to alpha 0 would otherwise still catch
// touches.
void SetWeaponButtonsShown(const GO& object, bool shown) {
    if (engine::CanvasGroup* group = GroupOf(object)) {
        group->alpha = shown ? 1.f : 0.f;
        group->interactable = shown;
        group->blocksRaycasts = shown;
    }
}

void PlacePose(const GO& object, const GO& point) {
    if (!object || !point) return;
    object->transform().SetPositionAndRotation(point->transform().position(), point->transform().rotation());
}

/// The player has failed and no revive has begun: a revive may start (and charge) now, once.
bool AwaitingRevive(const GameManager& gm) {
    // The fail panel stays open throughout the fade, so the panel test alone would accept a second
    // press; the pending respawn is what rejects it.
    if (gm.IsInvoking(&GameManager::SpawnPlayer) || gm.IsInvoking(&GameManager::SpawnPlayerForCash)) return false;
    // Without a fail panel, only the pending respawn can refuse a revive.
    return !gm.FailPanel || gm.FailPanel->activeSelf();
}

void SetPlayerHealth(GameManager& gm, float value) {
    engine::CharacterHealth* holder = gm.PlayerController.get();
    if (!holder) {
        engine::Log::Error("GameManager: the player has no health holder to reset");
        return;
    }
    // This controller has its own reset, so its fields are not written directly.
    if (auto* controller = dynamic_cast<engine::ThirdPersonController*>(holder)) {
        controller->ResetHealth(value);
        return;
    }
    // Raises the maximum where needed so that the new health fits: a maximum of 100 becomes 400,
    // while one of 500 stays.
    holder->maxHealth = std::max(holder->maxHealth, value);
    holder->health = value;
}

void ShowCharacterOnMinimap(GameManager& gm) {
    if (!gm.Character) return;
    auto* camera = gm.Character->GetComponentInChildren<engine::MinimapCamera>(true);
    if (gm.mapRenderer) gm.mapRenderer->ShowCamera(camera);
    if (camera) camera->SetEnabled(true);
    if (auto* item = gm.Character->GetComponentInChildren<engine::MinimapItem>(true)) item->SetEnabled(true);
}

/// Everything between the revive decision and the respawn: the screen goes dark over the on-foot camera,
/// the vehicle presentation and the police go, and the revive panel closes. The advertisement path
/// removes the police last.
void PrepareRevive(GameManager& gm, bool policeFirst) {
    SetCanvasShown(gm.MainCanvas, false);
    SetCanvasShown(gm.PauseCanvas, false);
    SetCanvasShown(gm.OtherCanvas, false);
    // Frees the character from a vehicle it may be attached to, which would otherwise carry it
    // along after the respawn.
    if (gm.Character) gm.Character->transform().SetParent(nullptr);
    if (gm.CharacterCamera) gm.CharacterCamera->SetEnabled(true);
    SetActive(gm.Vehicle_Camera, false);
    SetActive(gm.Vehicles_Canves, false);
    SetActive(gm.Bike_Canvas, false);
    SetActive(gm.Bike_Camera, false);
    // A player who died flying wakes up on foot: the helicopter's camera and controls go too.
    gm.InHeli = false;
    SetActive(gm.HeliCamera, false);
    SetActive(gm.HeliControl, false);
    gm.InBike = false;
    HideIfShown(gm.StartRampLevelPanel);
    HideIfShown(gm.FuelEndPanel);
    if (policeFirst) gm.RemoveAllPolice();
    if (gm.fade) {
        // The fade must be drawn by the on-foot camera, because the vehicle cameras have just been
        // switched off. The target is therefore set before the fade starts.
        gm.fade->SetTargetCamera(gm.CharacterCameraMain ? gm.CharacterCameraMain->GetComponent<engine::Camera>()
                                                        : nullptr);
        gm.fade->FadeOut();
    }
    SetWeaponButtonsShown(gm.CharacterWeaponEquipBtn, false);
    SetActive(gm.RevivePanel, false);
    if (!policeFirst) gm.RemoveAllPolice();
}

void Respawn(GameManager& gm, bool forCash) {
    ShowCharacterOnMinimap(gm);
    SetActive(gm.Character, true);
    SetPlayerHealth(gm, kHealthAfterRespawn);
    if (forCash) {
        DATASAVER& saver = DATASAVER::instance();
        // The balance is read afresh, since it may have changed during the fade after the check in
        // OnReviveAfterDeath.
        const std::int32_t coins = saver.Coins();
        if (coins < kReviveCost)
            engine::Log::Error("GameManager: only {} coins left for a revive of {}; the balance goes to 0", coins,
                               kReviveCost);
        saver.SetCoins(currency::Sum(coins, -kReviveCost));
    }
    PlacePose(gm.Character, gm.CharacterHospitalSp);
    PlacePose(gm.CharacterCamMain, gm.CameraHospitalSp);
    // With the panel closed AwaitingRevive turns false, which is how a late reward is recognised
    // and ignored.
    SetActive(gm.FailPanel, false);
    gm.Invoke(&GameManager::OffCameraFade, kFadeSeconds);
}

}  // namespace

// RampIndex, RampCmpltd and two ramp panel objects are registered here, not in DescribeRampFlows,
// so do not add them there as well.
void GameManager::DescribeReviveFlows(engine::TypeBuilder<GameManager>& t) {
    using G = GameManager;
    t.Field("CharacterHospitalSp", &G::CharacterHospitalSp)
        .Field("CameraHospitalSp", &G::CameraHospitalSp)
        .Field("playerManager", &G::playerManager)
        .Field("HUDCamera", &G::HUDCamera)
        .Field("mapRenderer", &G::mapRenderer)
        .Field("fade", &G::fade)
        .Field("RmplevelTimetxtObj", &G::RmplevelTimetxtObj)
        .Field("StartRampLevelPanel", &G::StartRampLevelPanel)
        .Field("RampIndex", &G::RampIndex)
        .Field("RampCmpltd", &G::RampCmpltd)
        .Field("FuelEndPanel", &G::FuelEndPanel)
        .Field("EquipPanel", &G::EquipPanel)
        .Field("weaponParticleid", &G::weaponParticleid)
        .Op("ONFallInWater", &G::ONFallInWater)
        .Op("PlayAdForFail", &G::PlayAdForFail)
        .Op("ActiveRevivePanelAfterAd", &G::ActiveRevivePanelAfterAd)
        .Op("OnReviveAfterDeath", &G::OnReviveAfterDeath)
        .Op("AfterRewardRespawn", &G::AfterRewardRespawn)
        .Op("SpawnPlayer", &G::SpawnPlayer)
        .Op("SpawnPlayerForCash", &G::SpawnPlayerForCash)
        .Op("OffCameraFade", &G::OffCameraFade)
        .Op("UnEquipWeapons", &G::UnEquipWeapons);
}

void GameManager::ONFallInWater() {
    // A mission whose countdown is running is reset before the screens change.
    if (CallMissionhandler* director = CallMissionhandler::instance.get(); director && director->StartMisTimer)
        director->OnPlayerdeathReset();
    SetActive(HUDCanvas, false);
    SetActive(BallThrowBtn, false);
    EndRampLevelOnDeath();
    SetActive(RmplevelTimetxtObj, false);
    // EndRampLevelOnDeath returns early when no challenge is running, so these resets cover an
    // offer that was made but not yet started.
    CalculateRampLevelTime = false;
    RampIndex = 0;
    SetActive(FailPanel, true);
    OtherPanelactive = true;
    CancelInvoke(&GameManager::TogglePanelVisibility);
    Invoke(&GameManager::PlayAdForFail, kDelayToRevivePanel);
}

void GameManager::PlayAdForFail() {
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    // Without a timer, or while it forbids advertisements, the revive panel opens at once and
    // AfterAdShow is not called.
    if (!timer || !timer->canPlayAd) {
        ActiveRevivePanelAfterAd();
        return;
    }
    if (admobHandler)
        admobHandler->ShowInt(engine::Delegate::Bind(this, &GameManager::ActiveRevivePanelAfterAd), true);
    else
        ActiveRevivePanelAfterAd();
    AfterAdShow();
}

// Swaps the left banner for the medium one while the panel is open; OffCameraFade swaps them back.
void GameManager::ActiveRevivePanelAfterAd() {
    SetActive(RevivePanel, true);
    if (admobHandler) {
        admobHandler->ShowMediumBannerAd();
        admobHandler->HideLeftBanner();
    }
}

void GameManager::OnReviveAfterDeath(bool Cashbased) {
    if (Cashbased) {
        // One revive per death: a second press during the fade would charge twice.
        if (AwaitingRevive(*this) && DATASAVER::instance().Coins() >= kReviveCost) {
            PrepareRevive(*this, true);
            Invoke(&GameManager::SpawnPlayerForCash, kFadeSeconds);
        }
    } else if (admobHandler) {
        // Only requests the advertisement; the revive itself begins in AfterRewardRespawn.
        admobHandler->ShowRewardedInterstitiaiAd(engine::Delegate::Bind(this, &GameManager::AfterRewardRespawn));
    }
    // Runs for both kinds of revive, and also when the request was refused.
    PlayingRampLvl = false;
    CalculateRampLevelTime = false;
    RampLevelTime = 0.f;
    SetActive(RmplevelTimetxtObj, false);
    RampIndex = 0;
    RampCmpltd = false;
}

void GameManager::AfterRewardRespawn() {
    // A reward that arrives late (after another revive, or in play) must not move the player again.
    if (!AwaitingRevive(*this)) return;
    PrepareRevive(*this, false);
    Invoke(&GameManager::SpawnPlayer, kFadeSeconds);
}

// Two methods without arguments instead of one with a flag, because Invoke and IsInvoking identify
// a pending call by its method.
void GameManager::SpawnPlayer() { Respawn(*this, false); }

void GameManager::SpawnPlayerForCash() { Respawn(*this, true); }

// Undoes what PrepareRevive hid: weapon buttons, the HUD and the three canvases become usable
// again.
void GameManager::OffCameraFade() {
    if (fade) fade->EndFade();
    SetActive(BallThrowBtn, true);
    SetWeaponButtonsShown(CharacterWeaponEquipBtn, true);
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CharacterCamera.get());
    SetActive(HUDCanvas, true);
    SetCanvasShown(MainCanvas, true);
    SetCanvasShown(PauseCanvas, true);
    SetCanvasShown(OtherCanvas, true);
    startAutoF();
    if (admobHandler) {
        admobHandler->HideMediunBanner();
        admobHandler->ShowLeftBannerAd();
    }
    OtherPanelactive = false;
    // InHeli and InBike were already cleared in PrepareRevive; this one follows only now.
    InCar = false;
}

// Reached through RemoveAllPolice, so a revive puts the weapons away before the player wakes up.
void GameManager::UnEquipWeapons() {
    LogEvent::LogGAEvent(std::string(events::kGoToHospital));
    if (playerManager) playerManager->OnEquipItem(0);
}

}  // namespace game
