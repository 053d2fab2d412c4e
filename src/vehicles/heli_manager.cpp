/*
 * Takes the player into and out of a helicopter and handles its destruction. Entry runs from
 * OnEnter through an optional ad to EnterAfterAd, which hands the helicopter to GameManager; OnOut
 * reverses the handler's side of it. `OneTime` links the two: entry clears it and OnOut sets it,
 * so a later exit request is ignored. Death splits on whether the player is flying this
 * helicopter, giving either a delayed player death or an immediate wreck.
 */
#include "vehicles/heli_manager.hpp"

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "services/admob_handler.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game {

namespace {

// Inclusive limit: health of 80 already smokes, 81 does not.
constexpr float kSmokeHealth = 80.f;

}  // namespace

engine::Ref<HeliManager> HeliManager::instance;

GANGCITY_DESCRIBE(HeliManager, engine::Behaviour) {
    using H = HeliManager;
    t.Field("PlayerOutPosition", &H::PlayerOutPosition)
        .Field("health", &H::health)
        .Field("Smoke", &H::Smoke)
        .Field("Parent", &H::Parent)
        .Field("myBody", &H::myBody)
        .Field("HeliHud", &H::HeliHud)
        .Field("HealthController", &H::HealthController)
        .Op("OnEnter", &H::OnEnter)
        .Op("EnterAfterAd", &H::EnterAfterAd)
        .Op("OnExit", &H::OnExit)
        .Op("OnOut", &H::OnOut)
        .Op("OnEnterWaterExit", &H::OnEnterWaterExit)
        .Op("OffOnetime", &H::OffOnetime)
        .Op("HeliHealthCheckForSmoke", &H::HeliHealthCheckForSmoke)
        .Op("Dead", &H::Dead)
        .Op("Dead2", &H::Dead2)
        .Op("DeathCar", &H::DeathCar)
        .Op("OnCarDeath", &H::OnCarDeath)
        .Op("OFFBody", &H::OFFBody)
        .Op("OFFBody2", &H::OFFBody2)
        .Op("ReturnCurrentHealth", &H::ReturnCurrentHealth)
        .Op("IsOut", &H::IsOut);
}

void HeliManager::Awake() { instance = this; }

void HeliManager::OnDestroy() {
    // Clears the pointer only if it still refers to this object, since another helicopter may have
    // awakened later and replaced it.
    if (instance == this) instance = nullptr;
}

engine::HelicopterController* HeliManager::Controller() const {
    return gameObject().GetComponentInChildren<engine::HelicopterController>(true);
}

// Requires GameManager and the controller to agree, so a helicopter the player has left, or a
// different one being flown, does not count.
bool HeliManager::PlayerFliesThis() const {
    const GameManager* gm = GameManager::Instance.get();
    const engine::HelicopterController* controller = Controller();
    return gm && gm->InHeli && gm->CurrentHeli == &gameObject() && controller && controller->IsPlayerIn();
}

void HeliManager::OnEnter() {
    // Ignores repeated requests while an ad is showing, so a single entry follows from them.
    if (entryPending_) return;
    auto* facade = engine::Engine::Current().FindObjectOfType<AdmobHandler>();
    if (!facade) {
        EnterAfterAd();
        return;
    }
    entryPending_ = true;
    facade->ShowInt(engine::Delegate::Bind(this, &HeliManager::EnterAfterAd), false);
}

void HeliManager::EnterAfterAd() {
    // Cleared before the manager check, so an entry that fails there can be requested again.
    entryPending_ = false;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    vehicle::SetActive(HeliHud.get(), false);
    engine::HelicopterController* controller = Controller();
    if (controller) controller->SetPlayerIn(true);
    vehicle::MinimapToVehicle(gameObject());
    // Set before EnterHeli, and read again by OnOut to tell the controller that the player is out.
    gm->Heli = controller;
    gm->EnterHeli(&gameObject());
    OneTime = false;
}

void HeliManager::OnExit() {
    if (!OneTime) OnOut();
}

// Does not test `OneTime` itself; OnExit and OnEnterWaterExit do that before calling it.
void HeliManager::OnOut() {
    OneTime = true;
    vehicle::MinimapToCharacter(gameObject());
    vehicle::PlaceCharacter(PlayerOutPosition.get());
    GameManager* gm = GameManager::Instance.get();
    if (gm && gm->Heli) gm->Heli->SetPlayerOut(true);
    if (engine::HelicopterController* controller = Controller()) controller->SetPlayerIn(false);
}

void HeliManager::OnEnterWaterExit() {
    if (OneTime) return;
    OnOut();
    // The player is put out first because the whole object, including the exit point's owner, is
    // destroyed after the sink delay.
    engine::Destroy(&gameObject(), vehicle::kSinkDelay);
}

void HeliManager::OffOnetime() { OneTime = false; }

void HeliManager::HeliHealthCheckForSmoke() {
    // Only ever switches smoke on; a later rise in health does not hide it here.
    if (health && health->health <= kSmokeHealth) vehicle::SetActive(Smoke.get(), true);
}

// Differs from Dead2 only when the player is not flying it: this path registers a kill, the other
// just leaves the wreck.
void HeliManager::Dead() {
    if (PlayerFliesThis())
        DeathCar();
    else
        OFFBody();
}

void HeliManager::Dead2() {
    if (PlayerFliesThis())
        DeathCar();
    else
        OFFBody2();
}

// The player's death is delayed, and the helicopter stays active until OnCarDeath runs. Who is
// flying is decided before the delay and not checked again.
void HeliManager::DeathCar() { Invoke(&HeliManager::OnCarDeath, vehicle::kDeathDelay); }

void HeliManager::OnCarDeath() {
    if (GameManager* gm = GameManager::Instance.get()) gm->ONFallInWater();
    gameObject().SetActive(false);
    vehicle::LeaveWreck(DestroyedBody, myBody.get());
}

void HeliManager::Wreck() { vehicle::Wreck(Parent.get(), DestroyedBody, myBody.get()); }

void HeliManager::OFFBody() {
    Wreck();
    if (GameManager* gm = GameManager::Instance.get()) gm->RegisterKill();
}

void HeliManager::OFFBody2() { Wreck(); }

// Reads `HealthController`, not the `health` reference used by the smoke check, and reports 0 when
// it is unset.
float HeliManager::ReturnCurrentHealth() const { return HealthController ? HealthController->health : 0.f; }

}  // namespace game
