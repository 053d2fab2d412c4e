/*
 * Moves a car between traffic, the player's hands and the wreck. Entry runs from EnterCar, through
 * an optional ad, to EnterAfterAd, which changes the car's own parts first and then hands over to
 * the gameplay controller and starts the engine. Exit runs from ExitCar to ExitAfterAd, which
 * brakes, and ends in SStopCar, at once or after a short wait when the car is fast. PlayerIn ties
 * the parts together: entry, hits, the wreck and the delayed switch-off of the controller all test
 * it, so it must be right before those steps run.
 */
#include "vehicles/vechicle_manager.hpp"

#include <array>

#include "core/game_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/car_ai_driver.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/random.hpp"
#include "traffic/traffic_car_control.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"

namespace game {

namespace {

// Litres of fuel a car is given when it is activated, one of five at random.
constexpr std::array<float, 5> kFuelLevels{70.f, 85.f, 75.f, 90.f, 65.f};
// Seconds from SStopCar until OffVehicleQOR switches the car physics controller off.
constexpr float kControllerOffDelay = 2.f;
// Health at or below which the car starts to smoke.
constexpr float kSmokeHealth = 250.f;

using vehicle::SetActive;

}  // namespace

GANGCITY_DESCRIBE(VechicleManager, engine::Behaviour) {
    using V = VechicleManager;
    t.Field("BodyMass", &V::BodyMass)
        .Field("Distance", &V::Distance)
        .Field("Height", &V::Height)
        .Field("TrafficCar", &V::TrafficCar)
        .Field("IsBus", &V::IsBus)
        .Field("PlayerCar", &V::PlayerCar)
        .Field("PoliceCar", &V::PoliceCar)
        .Field("RewardeBase", &V::RewardeBase)
        .Field("PlayerIn", &V::PlayerIn)
        .Field("OneTime", &V::OneTime)
        .Field("explosionForce", &V::explosionForce)
        .Field("explosionRadius", &V::explosionRadius)
        .Field("BrakLightIndex", &V::BrakLightIndex)
        .Field("FuelAmount", &V::FuelAmount)
        .Field("TrafficCarControl", &V::TrafficCarControl)
        .Field("TrafficVehiclePathHandler", &V::TrafficVehiclePathHandler)
        .Field("controllerV3", &V::controllerV3)
        .Field("Sounds", &V::Sounds)
        .Field("TrafficeWheels", &V::TrafficeWheels)
        .Field("QORWheels", &V::QORWheels)
        .Field("HitDamageObject", &V::HitDamageObject)
        .Field("PlayerOutPosition", &V::PlayerOutPosition)
        .Field("Nitroparticle", &V::Nitroparticle)
        .Field("hudElemant", &V::hudElemant)
        .Field("EnvVehparticle", &V::EnvVehparticle)
        .Field("myBody", &V::myBody)
        .Field("Smoke", &V::Smoke)
        .Field("Parent", &V::Parent)
        .Field("SP1", &V::SP1)
        .Field("SP2", &V::SP2)
        .Field("HealthController", &V::HealthController)
        .Op("EnterCar", &V::EnterCar)
        .Op("EnterAfterAd", &V::EnterAfterAd)
        .Op("EnterInCarAfterRewarded", &V::EnterInCarAfterRewarded)
        .Op("ExitCar", &V::ExitCar)
        .Op("ExitAfterAd", &V::ExitAfterAd)
        .Op("SStopCar", &V::SStopCar)
        .Op("OffVehicleQOR", &V::OffVehicleQOR)
        .Op("OnEnterWaterExit", &V::OnEnterWaterExit)
        .Op("changeTraffice", &V::changeTraffice)
        .Op("ChangeLayer", &V::ChangeLayer)
        .Op("RevertLayer", &V::RevertLayer)
        .Op("HealthCheckForSmoke", &V::HealthCheckForSmoke)
        .Op("Dead", &V::Dead)
        .Op("DeathCar", &V::DeathCar)
        .Op("OnCarDeath", &V::OnCarDeath)
        .Op("OFFBody", &V::OFFBody)
        .Op("ReturnCurrentHealth", &V::ReturnCurrentHealth)
        .Op("OnBrakeDown", &V::OnBrakeDown)
        .Op("OnBrakeUp", &V::OnBrakeUp)
        .Op("RemoveThisPoliceCarAIComponent", &V::RemoveThisPoliceCarAIComponent)
        .Op("SpawnPolice", &V::SpawnPolice)
        .Op("OffOnetime", &V::OffOnetime)
        .Op("destoryCarObject", &V::destoryCarObject);
}

engine::Rigidbody* VechicleManager::Body() const { return gameObject().GetComponent<engine::Rigidbody>(); }

engine::CarCamera* VechicleManager::FollowCamera() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Vehicle_Camera) return nullptr;
    return gm->Vehicle_Camera->GetComponentInChildren<engine::CarCamera>(true);
}

engine::GameObject* VechicleManager::BodyObject() const { return myBody ? &myBody->gameObject() : nullptr; }

// ---- activation and every frame ----

void VechicleManager::OnEnable() {
    engine::Rigidbody* body = Body();
    // EnterInCarAfterRewarded puts this drag back, whereas EnterAfterAd sets the shared driving
    // drag instead.
    CurrentDrag = body ? body->drag : 0.f;
    // The index has to stay within 0 to 4, the five entries of the table.
    FuelAmount = kFuelLevels[static_cast<std::size_t>(engine::RandomNumbers::Range(0, 5))];
    // A car without a controller still gets its FuelAmount; only the tank is skipped.
    if (controllerV3) controllerV3->fuelTank = FuelAmount;
}

void VechicleManager::OnDisable() {
    // A car put away or wrecked while the character waits to be let out lets it out at once.
    if (restore_.Take()) SStopCar();
}

void VechicleManager::Update() {
    // The hit trigger follows the speed each frame: off at 24 km/h, on from 25. Once PlayerIn is
    // false this no longer runs, so the exit and water steps switch the trigger off themselves.
    if (PlayerIn && !TrafficCar && HitDamageObject && controllerV3)
        HitDamageObject->SetActive(controllerV3->speed() >= vehicle::kHitDamageSpeed);
}

void VechicleManager::OnTriggerEnter(engine::Collider& other) { vehicle::DealHit(*this, other); }

// DealHit sets OneTime on a hit and schedules this call, which ends the 2 second pause between
// hits.
void VechicleManager::OffOnetime() { OneTime = false; }

// ---- entry ----

void VechicleManager::EnterCar() {
    // A repeated request is dropped both while the player is driving and while an ad is still
    // open, so one entry cannot run twice.
    if (PlayerIn || entryPending_) return;
    // An offered car skips the ad because the left side is tested first. For other cars a false
    // from ShowEntryAd means no ad was shown and the entry goes on now; true means EnterAfterAd is
    // called when the ad closes.
    if (RewardeBase || !vehicle::ShowEntryAd(entryPending_, engine::Delegate::Bind(this, &VechicleManager::EnterAfterAd)))
        EnterAfterAd();
}

// Takes the traffic AI off the car and swaps the traffic wheels for those used while driving. A
// car without traffic parts passes through unharmed, as each part is tested first.
void VechicleManager::changeTraffice() {
    // The traffic driver gets out as the player takes the car.
    if (auto* figure = gameObject().GetComponent<TrafficVehicleComponents>()) figure->driving = false;
    if (TrafficCarControl) engine::Destroy(TrafficCarControl.get());
    if (TrafficVehiclePathHandler) engine::Destroy(TrafficVehiclePathHandler.get());
    SetActive(TrafficeWheels, false);
    SetActive(QORWheels, true);
    // The traffic AI may have left the wheel meshes turned, so each is set to the identity
    // rotation (w is the first argument) before the player drives.
    for (const GO& wheel : WheelsMesh)
        if (wheel) wheel->transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

void VechicleManager::ChangeLayer() {
    vehicle::SetLayers(Parent.get(), BodyObject(), layers::kPlayer, layers::kPlayer, "Player");
}

void VechicleManager::RevertLayer() {
    vehicle::SetLayers(Parent.get(), BodyObject(), layers::kTriggers, layers::kVehicle, "Vehicle");
}

void VechicleManager::FrameFollowCamera() const {
    if (auto* camera = FollowCamera()) {
        camera->distance = Distance;
        camera->height = Height;
    }
}

void VechicleManager::LeaveCarFlags(GameManager& gm) const {
    gm.InCar = false;
    if (IsBus) {
        // The bus entry set this flag and hid the drift buttons, so both are undone for a bus
        // alone; another car leaves them as they are.
        gm.InBus = false;
        SetActive(gm.Driftbtns, true);
    }
}

void VechicleManager::MinimapToThisCar() { vehicle::MinimapToVehicle(gameObject()); }

// Needs the controller. Without one it logs and returns, and the entry steps already taken, such
// as PlayerIn and the layers, stay in force.
void VechicleManager::StartDriving() {
    if (!controllerV3) {
        engine::Log::Error("{}: a car without a car physics controller cannot be driven", gameObject().name);
        return;
    }
    controllerV3->StartEngine();
    controllerV3->SetCanControl(true);
    controllerV3->SetEnabled(true);
}

void VechicleManager::EnterAfterAd() {
    // Cleared before the controller test, so an entry that fails below does not block the next
    // EnterCar.
    entryPending_ = false;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        engine::Log::Error("{}: no gameplay controller to drive the car with", gameObject().name);
        return;
    }
    // Getting back in within the second after a fast exit must stop the waiting routine, or its
    // SStopCar would put the character out of the car just entered.
    restore_.Cancel(*this);
    SetActive(hudElemant, false);
    SetActive(gm->Dog, false);
    if (CallMissionhandler* director = CallMissionhandler::instance.get(); director && vehicle::IsMissionVehicle(gameObject()))
        SetActive(director->Lvl4EndP, true);
    // Set before the car is handed over, so an OffVehicleQOR still due from the last exit finds
    // the player in and leaves the controller on.
    PlayerIn = true;
    engine::Rigidbody* body = Body();
    // BodyMass counts from the first entry on; leaving the car does not put the earlier mass back.
    if (body) body->SetMass(BodyMass);
    SetActive(Sounds, false);
    changeTraffice();
    if (TrafficCarControl) TrafficCarControl->OffWheelParticleOnEnter();
    // Nothing removes a police car the player drives away in, so it leaves the traffic count now.
    if (PoliceCar)
        if (TrafficManager* manager = TrafficManager::manager.get()) manager->Uncount(gameObject());
    if (RewardeBase) {
        SetActive(TrafficeWheels, false);
        SetActive(QORWheels, true);
        // The offer is used up, so the next entry into this car can show an ad again.
        RewardeBase = false;
    }
    // Replaces the heavy drag that an earlier exit left on the body, which would hold the car
    // back.
    if (body) body->SetDrag(vehicle::kDrivingDrag);
    gm->InCar = true;
    if (IsBus) {
        gm->InBus = true;
        SetActive(gm->Driftbtns, false);
    }
    // Update carries the hit trigger only while this is false.
    TrafficCar = false;
    ChangeLayer();
    gm->EnterCar(&gameObject());
    FrameFollowCamera();
    SetActive(EnvVehparticle, false);
    MinimapToThisCar();
    StartDriving();
    if (controllerV3) controllerV3->ReInitialize();
    SetActive(gm->FxParticles, true);
}

// The entry after a reward follows the same path as EnterAfterAd without asking for an ad. It
// differs in that it gives back the drag stored on activation, leaves the wheels of the player's
// own car alone and opens the reward panel at the end.
void VechicleManager::EnterInCarAfterRewarded() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        engine::Log::Error("{}: no gameplay controller to drive the car with", gameObject().name);
        return;
    }
    PlayerIn = true;
    engine::Rigidbody* body = Body();
    if (body) body->SetMass(BodyMass);
    if (Sounds)
        Sounds->SetActive(false);
    else
        engine::Log::Error("{}: a car entered after a reward has no traffic sounds to silence", gameObject().name);
    // The player's own car skips the removal of traffic parts and keeps the wheels it shows.
    if (!PlayerCar) {
        changeTraffice();
        if (TrafficCarControl) TrafficCarControl->OffWheelParticleOnEnter();
    }
    if (body) body->SetDrag(CurrentDrag);
    gm->InCar = true;
    TrafficCar = false;
    ChangeLayer();
    gm->EnterCar(&gameObject());
    FrameFollowCamera();
    MinimapToThisCar();
    StartDriving();
    SetActive(gm->Rewardbasedpanel, true);
    RewardeBase = false;
}

// ---- exit ----

void VechicleManager::ExitCar() {
    // Cleared first, so the car deals no more hits while it brakes and OffVehicleQOR may later
    // switch the controller off.
    PlayerIn = false;
    ExitAfterAd();
}

void VechicleManager::ExitAfterAd() {
    GameManager* gm = GameManager::Instance.get();
    // The character leaves the car now, so a car wrecked before it is let out cannot take it along.
    vehicle::DetachCharacter(&gameObject());
    engine::Rigidbody* body = Body();
    // Drag 10 in place of the driving 0.01 brings the car to rest quickly once the engine is off.
    if (body) body->SetDrag(vehicle::kStopDrag);
    // The engine and the controls go now, but the component stays enabled until OffVehicleQOR, so
    // the physics still carries the car while it slows.
    if (controllerV3) {
        controllerV3->KillEngine();
        controllerV3->SetCanControl(false);
    }
    if (gm) SetActive(gm->Dog, true);
    RevertLayer();
    if (gm) LeaveCarFlags(*gm);
    if (auto* camera = FollowCamera()) camera->TurnOffPostProcessing();
    // At 40 km/h the character waits 1 second for the car to slow; at exactly 15 or below it is
    // let out at once. The speed is read right after the drag is set, so it is still the speed at
    // which the player left.
    if (controllerV3 && controllerV3->speed() > vehicle::kSlowExitSpeed)
        restore_.Start(*this, StopCar());
    else
        SStopCar();
    if (gm) SetActive(gm->FxParticles, false);
}

// Second half of the exit, reached directly from ExitAfterAd, from StopCar after the wait, or from
// OnDisable when the car goes away first. The character is shown with its own camera and minimap
// before the vehicle camera and controls are hidden, then placed at the exit point.
void VechicleManager::SStopCar() {
    SetActive(Nitroparticle, false);
    vehicle::ShowCharacterOnFoot(gameObject());
    if (GameManager* gm = GameManager::Instance.get()) {
        SetActive(gm->Vehicle_Camera, false);
        SetActive(gm->Vehicles_Canves, false);
    }
    vehicle::PlaceCharacter(PlayerOutPosition.get());
    // After a fast exit the controller goes off about 3 seconds after leaving: 1 for the restore
    // and 2 for this delay.
    Invoke(&VechicleManager::OffVehicleQOR, kControllerOffDelay);
    // Only the player's own car goes back to its traffic wheels; other cars keep the driving
    // wheels that changeTraffice gave them.
    if (PlayerCar) {
        SetActive(TrafficeWheels, true);
        SetActive(QORWheels, false);
    }
    // Another car the player took meanwhile stays the player's vehicle.
    if (!controllerV3 || engine::CarPhysics::PlayerVehicle() == controllerV3.get())
        engine::CarPhysics::DeRegisterPlayerVehicle();
    vehicle::CloseFuelEndPanel();
    SetActive(HitDamageObject, false);
}

engine::Routine VechicleManager::StopCar() {
    co_await engine::WaitForSeconds{vehicle::kRestoreDelay};
    // The wait is marked as over before the character is let out, so a later OnDisable does not
    // let it out a second time.
    restore_.Finish();
    SStopCar();
}

void VechicleManager::OffVehicleQOR() {
    // The player may have got back in during the delay, and then the controller must keep running.
    if (!PlayerIn && controllerV3) controllerV3->SetEnabled(false);
}

void VechicleManager::OnEnterWaterExit() {
    GameManager* gm = GameManager::Instance.get();
    // Only control is taken away; the car is left to sink with its physics running.
    if (controllerV3) controllerV3->SetCanControl(false);
    // The sinking car is no longer driven: it deals no hits and its wreck no longer kills the player.
    PlayerIn = false;
    if (gm) LeaveCarFlags(*gm);
    // Marks the car as not driven, which also keeps Update from switching the hit trigger back on.
    TrafficCar = true;
    if (gm) SetActive(gm->Dog, true);
    vehicle::MinimapToCharacter(gameObject());
    // The character is unparented and moved out here, ahead of the car's removal, so it does not
    // go with it.
    vehicle::PlaceCharacter(PlayerOutPosition.get());
    // The car stays for 3 seconds to sink, so the lines after this still work on a live object.
    engine::Destroy(&gameObject(), vehicle::kSinkDelay);
    if (TrafficManager* manager = TrafficManager::manager.get()) manager->Uncount(gameObject());
    SetActive(HitDamageObject, false);
}

// ---- damage and wreck ----

void VechicleManager::HealthCheckForSmoke() {
    // Health 251 shows no smoke and 250 does. Later healing does not hide it, as this only ever
    // switches it on.
    if (HealthController && HealthController->health <= kSmokeHealth) SetActive(Smoke, true);
}

// Chooses the wreck by whether the player is inside. With the player in, the death follows after a
// short delay and the mission hears of a death in its car; with the car empty, the wreck is left
// at once and the mission is ended.
void VechicleManager::Dead() {
    CallMissionhandler* director = CallMissionhandler::instance.get();
    // Read before the wreck steps, which act on this car and on the same mission director.
    const bool missionCar = director && vehicle::IsMissionVehicle(gameObject()) && director->PlayingMis;
    if (PlayerIn) {
        DeathCar();
        if (missionCar) director->kIlledinMisCar();
    } else {
        OFFBody();
        if (missionCar) director->OnMisENd();
    }
}

// The 0.1 second delay puts the player's death after the rest of Dead, so the mission call there
// comes first.
void VechicleManager::DeathCar() { Invoke(&VechicleManager::OnCarDeath, vehicle::kDeathDelay); }

void VechicleManager::OnCarDeath() { vehicle::DieWithPlayer(gameObject(), DestroyedBody, BodyObject()); }

void VechicleManager::OFFBody() {
    vehicle::Wreck(Parent.get(), DestroyedBody, BodyObject());
    // A wreck that was never counted (a parked car, the player's own) changes no count.
    if (TrafficManager* manager = TrafficManager::manager.get()) manager->Uncount(gameObject());
    GameManager* gm = GameManager::Instance.get();
    // A police car is also reported to the gameplay controller as removed, which other cars are
    // not.
    if (PoliceCar && gm) gm->onRemove(&gameObject());
    CallMissionhandler* director = CallMissionhandler::instance.get();
    // A mission that asks for destroyed vehicles takes the wreck for itself. Otherwise it counts
    // as a kill only in free play; during any other mission it counts for nothing.
    if (director && director->VehicleDesMis)
        director->VehDes();
    else if (!CallMissionhandler::IsPlayingMission() && gm)
        gm->RegisterKill();
}

float VechicleManager::ReturnCurrentHealth() const { return HealthController ? HealthController->health : 0.f; }

// ---- brake lights and police ----

void VechicleManager::SetBrakeLight(glm::vec4 colour) {
    if (!myBody) return;
    const std::vector<engine::Renderer*> materials = myBody->gameObject().GetComponents<engine::Renderer>();
    // The index picks one of the renderers on the body object and comes from the car's settings.
    // With 3 renderers, 0 to 2 are used, while -1 or 3 changes nothing.
    if (BrakLightIndex < 0 || BrakLightIndex >= static_cast<int>(materials.size())) return;
    materials[static_cast<std::size_t>(BrakLightIndex)]->material.SetColor("_EmissionColor", colour);
}

void VechicleManager::OnBrakeDown() { SetBrakeLight({1.f, 1.f, 1.f, 1.f}); }

// Black emission puts the light out; only the glow changes, not the material's own colour.
void VechicleManager::OnBrakeUp() { SetBrakeLight({0.f, 0.f, 0.f, 1.f}); }

// Both drivers are disabled, not destroyed, so entering the car can enable its controller again.
void VechicleManager::RemoveThisPoliceCarAIComponent() {
    if (auto* driver = gameObject().GetComponent<engine::CarAIDriver>()) driver->SetEnabled(false);
    if (controllerV3) controllerV3->SetEnabled(false);
}

void VechicleManager::SpawnPolice() {
    GameManager* gm = GameManager::Instance.get();
    // Each officer is paired with its own spawn point by pointer, so nothing is copied for the
    // loop.
    const std::array<std::pair<const engine::PrefabRef*, const GO*>, 2> officers{
        {{&PoliceMan1, &SP1}, {&PoliceMan2, &SP2}}};
    for (const auto& [officer, point] : officers) {
        // An officer without a prefab or a point is skipped and the other one still gets out.
        if (!*officer || !*point) continue;
        engine::GameObject* created = engine::Instantiate(*officer, (*point)->transform().position(),
                                                          (*point)->transform().rotation());
        if (gm && created) gm->SpawnPoliceFromCar(created);
    }
}

void VechicleManager::destoryCarObject() {}

}  // namespace game
