/*
 * Takes a motorbike through entry, riding, exit and wreck, and meters the fuel that lets the ride
 * inputs through. EnterBike reaches EnterAfterAd directly or through the interstitial's callback;
 * ExitCar runs ExitAfterAd, which puts the character down at once from a slow motorbike and after
 * a delay from a fast one. PlayerIn arms the hit object and picks the wreck path in Dead, while
 * GameManager's InBike is the flag the fuel gate reads. FuelManager drains the tank on physics
 * steps, and FuelGatedBikeCamera looks that tank up on the current vehicle at each gated input.
 */
#include "vehicles/motor_bike_handler.hpp"

#include <algorithm>

#include "core/game_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "services/log_event.hpp"
#include "traffic/traffic_manager.hpp"

namespace game {

namespace {

constexpr float kSmokeHealth = 200.f;
// Engine speed at which a motorbike burns exactly fuelUseRate per second. With the default rate of
// 0.2, a full tank of 100 lasts 500 seconds at 4000 revolutions.
constexpr float kRpmPerFuelUnit = 4000.f;

using vehicle::SetActive;

}  // namespace

GANGCITY_DESCRIBE(MotorBikeHandler, engine::Behaviour) {
    using M = MotorBikeHandler;
    // Lookups by name, such as reflected::Get and reflected::Call, compare against these strings,
    // so changing one breaks whoever spells out the old name.
    t.Field("BikeCharacter", &M::BikeCharacter)
        .Field("EnvPartcl", &M::EnvPartcl)
        .Field("HitDamageObject", &M::HitDamageObject)
        .Field("Parent", &M::Parent)
        .Field("myBody", &M::myBody)
        .Field("Sound", &M::Sound)
        .Field("Smoke", &M::Smoke)
        .Field("PlayerIn", &M::PlayerIn)
        .Field("OneTime", &M::OneTime)
        .Field("PlayerOutPosition", &M::PlayerOutPosition)
        .Field("Name", &M::Name)
        .Field("HealthController", &M::HealthController)
        .Op("EnterBike", &M::EnterBike)
        .Op("EnterAfterAd", &M::EnterAfterAd)
        .Op("ExitCar", &M::ExitCar)
        .Op("ExitAfterAd", &M::ExitAfterAd)
        .Op("SStopCar", &M::SStopCar)
        .Op("OnEnterWaterExit", &M::OnEnterWaterExit)
        .Op("ChangeLayer", &M::ChangeLayer)
        .Op("RevertLayer", &M::RevertLayer)
        .Op("HealthCheckForSmoke", &M::HealthCheckForSmoke)
        .Op("Dead", &M::Dead)
        .Op("DeathCar", &M::DeathCar)
        .Op("OnCarDeath", &M::OnCarDeath)
        .Op("OFFBody", &M::OFFBody)
        .Op("ReturnCurrentHealth", &M::ReturnCurrentHealth)
        .Op("OffOnetime", &M::OffOnetime);
}

engine::Rigidbody* MotorBikeHandler::Body() const { return gameObject().GetComponent<engine::Rigidbody>(); }

engine::BikeControl* MotorBikeHandler::Control() const { return gameObject().GetComponent<engine::BikeControl>(); }

// ---- every frame, hits ----

void MotorBikeHandler::Update() {
    // Once PlayerIn is false this no longer touches the hit object, so RestoreCharacter and
    // OnEnterWaterExit have to switch it off themselves.
    if (!PlayerIn || !HitDamageObject) return;
    const engine::BikeControl* control = Control();
    HitDamageObject->SetActive(control && control->speed() >= vehicle::kHitDamageSpeed);
}

void MotorBikeHandler::OnDisable() {
    // A motorbike put away or wrecked while the character waits to be let out lets it out at once.
    if (restore_.Take()) SStopCar();
}

void MotorBikeHandler::OnTriggerEnter(engine::Collider& other) { vehicle::DealHit(*this, other); }

void MotorBikeHandler::OffOnetime() { OneTime = false; }

// ---- entry ----

void MotorBikeHandler::EnterBike() {
    // A second press is ignored while the motorbike is ridden or while the first press still waits
    // for its interstitial.
    if (PlayerIn || entryPending_) return;
    if (!vehicle::ShowEntryAd(entryPending_, engine::Delegate::Bind(this, &MotorBikeHandler::EnterAfterAd)))
        EnterAfterAd();
}

void MotorBikeHandler::EnterAfterAd() {
    // Cleared before the controller check, so an entry that fails there does not block the next
    // attempt.
    entryPending_ = false;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        engine::Log::Error("{}: no gameplay controller to ride the motorbike with", gameObject().name);
        return;
    }
    // Getting back on soon after a fast exit can find the delayed put-down still waiting; left
    // running, it would hide the new rider and place the character beside the motorbike.
    restore_.Cancel(*this);
    SetActive(gm->Dog, false);
    PlayerIn = true;
    if (engine::Rigidbody* body = Body()) body->SetDrag(vehicle::kDrivingDrag);
    gm->InBike = true;
    if (!Name.empty()) LogEvent::LogGAEvent(Name);
    SetActive(gm->Driftbtns, false);
    ChangeLayer();
    gm->EnterBike(&gameObject());
    SetActive(EnvPartcl, false);
    vehicle::MinimapToVehicle(gameObject());
    // An exit clears only the active control and leaves the component enabled. Active control is
    // also what FuelManager tests, so fuel starts to burn from here.
    if (engine::BikeControl* control = Control()) {
        control->SetEnabled(true);
        control->SetActiveControl(true);
    }
    SetActive(Sound, true);
}

void MotorBikeHandler::ChangeLayer() {
    vehicle::SetLayers(Parent.get(), myBody.get(), layers::kPlayer, layers::kPlayer, "Player");
    if (myBody) myBody->tag = "Player";
}

// Undoes ChangeLayer. The tag of myBody is set separately in both methods, so a change to one
// needs its counterpart in the other.
void MotorBikeHandler::RevertLayer() {
    vehicle::SetLayers(Parent.get(), myBody.get(), layers::kTriggers, layers::kTriggers, "Bike");
    if (myBody) myBody->tag = "Bike";
}

// ---- exit ----

void MotorBikeHandler::ExitCar() {
    // Cleared before the character is put down, so a motorbike destroyed during the delay takes
    // the unridden path in Dead.
    PlayerIn = false;
    ExitAfterAd();
}

void MotorBikeHandler::ExitAfterAd() {
    // Without a gameplay controller the motorbike is still braked, released and given its layers
    // back; only the steps on the controller's own objects are skipped.
    GameManager* gm = GameManager::Instance.get();
    vehicle::DetachCharacter(&gameObject());
    if (engine::Rigidbody* body = Body()) body->SetDrag(vehicle::kStopDrag);
    engine::BikeControl* control = Control();
    if (control) control->SetActiveControl(false);
    if (gm) SetActive(gm->Dog, true);
    RevertLayer();
    if (gm) {
        gm->InBike = false;
        SetActive(gm->Driftbtns, true);
    }
    // The stop drag set above gets kRestoreDelay to slow a fast motorbike before the character
    // appears. A speed of exactly kSlowExitSpeed, or a missing control, puts the character down at
    // once.
    if (control && control->speed() > vehicle::kSlowExitSpeed)
        restore_.Start(*this, StopCar());
    else
        SStopCar();
    SetActive(Sound, false);
    if (gm) SetActive(gm->FxParticles, false);
}

// Shared end of the immediate and the delayed exit. It tests each controller access because the
// controller may be gone by the time the delay has passed.
void MotorBikeHandler::RestoreCharacter() {
    vehicle::ShowCharacterOnFoot(gameObject());
    if (GameManager* gm = GameManager::Instance.get()) {
        SetActive(gm->Bike_Camera, false);
        SetActive(gm->Bike_Canvas, false);
    }
    SetActive(BikeCharacter, false);
    vehicle::PlaceCharacter(PlayerOutPosition.get());
    vehicle::CloseFuelEndPanel();
    SetActive(HitDamageObject, false);
}

void MotorBikeHandler::SStopCar() {
    if (GameManager* gm = GameManager::Instance.get()) {
        SetActive(gm->Vehicle_Camera, false);
        SetActive(gm->Vehicles_Canves, false);
    }
    RestoreCharacter();
}

engine::Routine MotorBikeHandler::StopCar() {
    co_await engine::WaitForSeconds{vehicle::kRestoreDelay};
    // The wait is closed before the character is put down, so that OnDisable does not take this
    // exit for one still outstanding and repeat it.
    restore_.Finish();
    RestoreCharacter();
}

void MotorBikeHandler::OnEnterWaterExit() {
    GameManager* gm = GameManager::Instance.get();
    if (engine::BikeControl* control = Control()) control->SetActiveControl(false);
    // The sinking motorbike is no longer ridden: it deals no hits, collects nothing and its wreck no
    // longer kills the player.
    PlayerIn = false;
    if (gm) {
        gm->InBike = false;
        SetActive(gm->Dog, true);
    }
    SetActive(BikeCharacter, false);
    vehicle::MinimapToCharacter(gameObject());
    vehicle::PlaceCharacter(PlayerOutPosition.get());
    SetActive(HitDamageObject, false);
    SetActive(Sound, false);
    // The motorbike stays in the scene for kSinkDelay, which is why control, hits and sound are
    // all switched off first. Its layers are not reverted, as nobody will ride it again.
    engine::Destroy(&gameObject(), vehicle::kSinkDelay);
}

// ---- damage and wreck ----

void MotorBikeHandler::HealthCheckForSmoke() {
    // The limit is inclusive: health of exactly 200 already smokes. Nothing here turns the smoke
    // off after a repair.
    if (HealthController && HealthController->health <= kSmokeHealth) SetActive(Smoke, true);
}

void MotorBikeHandler::Dead() {
    // True only when the mission handler exists, which is why the calls below use its instance
    // without another test.
    const bool missionBike = CallMissionhandler::instance && vehicle::IsMissionVehicle(gameObject()) && CallMissionhandler::IsPlayingMission();
    if (PlayerIn) {
        DeathCar();
        if (missionBike) CallMissionhandler::instance->kIlledinMisCar();
    } else {
        OFFBody();
        if (missionBike) CallMissionhandler::instance->OnMisENd();
    }
}

// The mission hears of the loss from Dead straight away, while the player's death follows only
// after this delay.
void MotorBikeHandler::DeathCar() { Invoke(&MotorBikeHandler::OnCarDeath, vehicle::kDeathDelay); }

void MotorBikeHandler::OnCarDeath() { vehicle::DieWithPlayer(gameObject(), DestroyedBody, myBody.get()); }

void MotorBikeHandler::OFFBody() {
    vehicle::Wreck(Parent.get(), DestroyedBody, myBody.get());
    // A counted motorbike leaves the live count once; a parked one was never counted.
    if (TrafficManager* manager = TrafficManager::manager.get()) manager->Uncount(Parent ? *Parent : gameObject());
    // A wrecked motorbike is a crime unless the story mission counts wrecks: with or without a director.
    CallMissionhandler* director = CallMissionhandler::instance.get();
    if (director && director->VehicleDesMis)
        director->VehDes();
    else if (GameManager* gm = GameManager::Instance.get())
        gm->RegisterKill();
}

// A motorbike without a health controller reads as 0, which a caller cannot tell from one with no
// health left.
float MotorBikeHandler::ReturnCurrentHealth() const { return HealthController ? HealthController->health : 0.f; }

// ---- fuel ----

GANGCITY_DESCRIBE(FuelManager, engine::Behaviour) {
    t.Field("fuel", &FuelManager::fuel)
        .Field("fuelTankCapacity", &FuelManager::fuelTankCapacity)
        .Field("fuelUseRate", &FuelManager::fuelUseRate);
}

void FuelManager::FixedUpdate() {
    const auto* control = gameObject().GetComponent<engine::BikeControl>();
    // A parked motorbike has no active control and keeps its fuel level.
    if (!control || !control->activeControl) return;
    // Scaling by the fixed step makes consumption independent of the frame rate. At 8000
    // revolutions, a rate of 0.2 and a step of 0.02 s, this burns 2 * 0.2 * 0.02 = 0.008.
    const float burnt = control->engineRPM() / kRpmPerFuelUnit * fuelUseRate * engine::Time::fixedDeltaTime();
    // The floor of 0 gives HasFuel an exact empty state. fuelTankCapacity must not be negative,
    // since std::clamp needs its bounds in order.
    fuel = std::clamp(fuel - burnt, 0.f, fuelTankCapacity);
}

// ---- the fuel-gated motorbike inputs ----

GANGCITY_DESCRIBE(FuelGatedBikeCamera, engine::BikeCamera) {}

bool FuelGatedBikeCamera::HasFuel() const {
    GameManager* gm = GameManager::Instance.get();
    // Not riding rejects the input silently; only a ridden motorbike may open the panel.
    if (!gm || !gm->InBike) return false;
    // A current vehicle without a FuelManager, or no current vehicle at all, counts as an empty
    // tank.
    const FuelManager* tank = gm->CurrentVehicle ? gm->CurrentVehicle->GetComponent<FuelManager>() : nullptr;
    if (tank && tank->fuel > 0.f) return true;
    gm->ONFuelEnd();
    return false;
}

void FuelGatedBikeCamera::BikeAccelForward(float value) {
    // The base class has to be named here, as in the other gated inputs; an unqualified call would
    // recurse into this override.
    if (HasFuel()) BikeCamera::BikeAccelForward(value);
}

void FuelGatedBikeCamera::BikeAccelBack(float value) {
    if (HasFuel()) BikeCamera::BikeAccelBack(value);
}

void FuelGatedBikeCamera::BikeHandBrake(float value) {
    if (HasFuel()) BikeCamera::BikeHandBrake(value);
}

void FuelGatedBikeCamera::BikeShift(float value) {
    if (HasFuel()) BikeCamera::BikeShift(value);
}

}  // namespace game
