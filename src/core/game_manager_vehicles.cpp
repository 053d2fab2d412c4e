/*
 * Moves the player between walking and driving a car, motorbike, helicopter, tank or boat, and
 * delivers vehicles offered for a rewarded ad. Each entry hides the character and its camera,
 * brings up the vehicle's camera and controls, and parents the character to the vehicle; the exits
 * detach the character again and finish through the vehicle's own handler. An exit works on the
 * reference stored by the last entry, so entry has to come first. Vehicle offers go from
 * OfferClick through a free-space test and the ad to a delayed spawn, with Offer_INdex carrying
 * the choice across those steps.
 */
#include <glm/glm.hpp>

#include <string>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "missions/daily_missions.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/log.hpp"
#include "platform/physics/physics.hpp"
#include "services/admob_handler.hpp"
#include "services/log_event.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game {

namespace {

// Below this many kilometres driven today the drive-distance tracker follows the player's vehicle.
constexpr float kDailyDriveKm = 5.f;
constexpr float kSpawnDelay = 0.5f;
constexpr float kDeliveryRayLength = 9.f;
constexpr float kDeliveryRayLift = 0.5f;
// Offers 0 to 4 are vehicles and double as positions in OfferVehicles, so offer 2 delivers
// OfferVehicles[2]. The cash and nitrous offers take the numbers after them and must stay outside
// that range.
constexpr int kLastVehicleOffer = 4;
constexpr int kCashOffer = 5;
constexpr int kNosOffer = 6;

// An unassigned reference is skipped, so one empty panel or camera slot does not stop an entry or
// exit halfway.
void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

/// The engine camera on `object` or in its children.
engine::Camera* CameraIn(const GameManager::GO& object) {
    return object ? object->GetComponentInChildren<engine::Camera>(true) : nullptr;
}

// Gives null both for an unset object and for one without the component, so callers test the
// result before setting a target.
template <typename Component>
Component* CameraRig(const GameManager::GO& object) {
    return object ? object->GetComponentInChildren<Component>(true) : nullptr;
}

}  // namespace

void GameManager::DescribeVehicleFlows(engine::TypeBuilder<GameManager>& t) {
    using G = GameManager;
    // The strings are separate from the C++ identifiers: renaming a member in the code does not
    // rename its registered entry.
    t.Field("parachuteCntrl", &G::parachuteCntrl)
        .Field("HeliCameraTarget", &G::HeliCameraTarget)
        .Field("Heli", &G::Heli)
        .Op("ExitCar", &G::ExitCar)
        .Op("ExitBike", &G::ExitBike)
        .Op("ExitHeli", &G::ExitHeli)
        .Op("ExitTank", &G::ExitTank)
        .Op("ExitBoat", &G::ExitBoat)
        .Op("Exitparachute", &G::Exitparachute)
        .Op("OfferClick", &G::OfferClick)
        .Op("CallSingleCarOrBike", &G::CallSingleCarOrBike)
        .Op("CanSpawnHere", &G::CanSpawnHere)
        .Op("AfterSomeDelay", &G::AfterSomeDelay)
        .Op("SpawnVehicle", &G::SpawnVehicle)
        .Op("PlayAdForCarEnter", &G::PlayAdForCarEnter)
        .Op("EnterAfterAd", &G::EnterAfterAd)
        .Op("PlayAdForNo", &G::PlayAdForNo)
        .Op("OffRewardpanelForVehicle", &G::OffRewardpanelForVehicle);
}

// ---- shared steps ----

void GameManager::RetargetPolice(engine::GameObject* target) {
    // Points the spawned officers at the vehicle on entry and back at the character on exit. Empty
    // list entries and objects without an AICharacter are passed over. An officer that is neither
    // the melee nor the shooter kind keeps its old target, and the old target is cleared before
    // the new one is set.
    if (!hasSpawnedPolice) return;
    for (const GO& police : spawnedPoliceObjects) {
        if (!police) continue;
        auto* ai = police->GetComponent<engine::AICharacter>();
        if (!ai) continue;
        if (ai->IsMeleeKind()) {
            ai->ClearTarget();
            ai->SetTarget(target);
        }
        if (ai->IsShooterKind()) {
            ai->ClearTarget();
            ai->SetTarget(target);
        }
    }
}

void GameManager::StartDriveDistanceCheck() {
    // The limit is tested only on entry: with 4.9 km driven today the tracker starts, with exactly
    // 5 it does not.
    if (DATASAVER::instance().TotalDriveVehicle() >= kDailyDriveKm) return;
    auto* tracker = gameObject().GetComponent<DriveDistanceCheck>();
    if (!tracker) return;
    // Called before the tracker is enabled, so it is prepared for this drive by the time it starts
    // to run.
    tracker->AfterEnterCarSaveLocatn();
    tracker->SetEnabled(true);
}

void GameManager::StopDriveDistanceCheck() {
    // Switches off without looking at the distance, because the limit may have been passed during
    // the drive that is ending.
    if (auto* tracker = gameObject().GetComponent<DriveDistanceCheck>()) tracker->SetEnabled(false);
}

// ---- car ----

void GameManager::EnterCar(GO Target) {
    if (!Target) return;
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CameraIn(QORInnerCam));
    auto* handler = Target->GetComponent<VechicleManager>();
    auto* controller = Target->GetComponentInChildren<engine::CarController>(true);
    // A police car taken by the player has to leave spawnedPoliceObjects before RetargetPolice
    // runs below, or it would be among the objects sent after the player. Clearing PoliceCar makes
    // this a one-time conversion: entering the same car again skips the block.
    if (handler && handler->PoliceCar) {
        onRemove(Target);
        if (controller) controller->ReInitialize();
        handler->PoliceCar = false;
    }
    if (CharacterCamera) CharacterCamera->SetEnabled(false);
    SetActive(Character, false);
    SetActive(Vehicle_Camera, true);
    if (auto* camera = CameraRig<engine::CarCamera>(Vehicle_Camera)) camera->SetTarget(Target.get());
    SetActive(Vehicles_Canves, true);
    if (Character) Character->transform().SetParent(&Target->transform());
    CurrentVehicle = Target;
    // A missing controller is logged but does not undo the entry. The camera, the controls and
    // CurrentVehicle are already switched over, so ExitCar still has a vehicle to work on.
    if (controller)
        engine::CarPhysics::RegisterPlayerVehicle(*controller, true);
    else
        engine::Log::Error("GameManager: '{}' has no car physics controller to drive", Target->name);
    StartDriveDistanceCheck();
    // The target is the root of the vehicle's hierarchy, because Target itself may be a child
    // object.
    RetargetPolice(&Target->transform().root().gameObject());
    _PlayerStatus.Raise();
    LogEvent::LogGAEvent(std::string(events::kEnterCar));
}

// The HUD camera, drift, drive type, tracker and police are reset on every call, but the player is
// handed back only while InCar is set. A water exit restores the character and the screen here and
// then tells the handler; an ordinary exit leaves that to the handler's ExitCar.
void GameManager::ExitCar(bool WaterExit) {
    // The character leaves the car first, so a car wrecked during the exit cannot take it along.
    if (InCar) vehicle::DetachCharacter();
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CharacterCamera.get());
    // The behaviour is set on CarPhysics as a whole and not on this car, so a setting left in
    // place would carry over to the next car driven.
    engine::CarPhysics::SetBehavior(0);
    engine::CarPhysics::SetOverrideBehavior(false);
    SetActive(DriftOn, false);
    SetActive(DriftOff, true);
    if (CurrentVehicle)
        if (auto* controller = CurrentVehicle->GetComponentInChildren<engine::CarController>(true))
            controller->SetDriveType(engine::CarDriveType::AllWheelDrive);
    StopDriveDistanceCheck();
    RetargetPolice(Character.get());
    // CurrentVehicle is shared by cars and motorbikes and is not cleared on exit, so it can still
    // name a vehicle the player has left. That is why finding a handler is not enough below and
    // InCar is tested too.
    VechicleManager* handler = CurrentVehicle ? CurrentVehicle->GetComponent<VechicleManager>() : nullptr;
    if (WaterExit) {
        if (InCar) {
            if (CharacterCamera) CharacterCamera->SetEnabled(true);
            SetActive(Character, true);
            SetActive(Vehicle_Camera, false);
            SetActive(Vehicles_Canves, false);
            if (handler) handler->OnEnterWaterExit();
            // Undoes the RegisterPlayerVehicle call from EnterCar, after the handler has dealt
            // with the water exit.
            engine::CarPhysics::DeRegisterPlayerVehicle();
        }
    } else if (InCar && handler) {
        handler->ExitCar();
    }
    _PlayerStatus.Raise();
    LogEvent::LogGAEvent(std::string(events::kExitCar));
}

// ---- motorbike ----

void GameManager::EnterBike(GO Target) {
    if (!Target) return;
    if (HUDCamera) HUDCamera->ChangePlayerCamera(bikecamera.get());
    if (CharacterCamera) CharacterCamera->SetEnabled(false);
    SetActive(Character, false);
    // The real character was hidden just above, so the bike's own rider figure is shown in its
    // place.
    if (auto* handler = Target->GetComponent<MotorBikeHandler>()) vehicle::SetActive(handler->BikeCharacter.get(), true);
    // The follow camera gets its target before its object is switched on, so it comes up already
    // following this bike.
    if (auto* camera = CameraRig<engine::VehicleFollowCamera>(Bike_Camera)) camera->SetTarget(Target.get());
    SetActive(Bike_Camera, true);
    SetActive(Bike_Canvas, true);
    if (Character) Character->transform().SetParent(&Target->transform());
    CurrentVehicle = Target;
    StartDriveDistanceCheck();
    RetargetPolice(&Target->transform().root().gameObject());
    _PlayerStatus.Raise();
    LogEvent::LogGAEvent(std::string(events::kEnterBike));
}

// Splits the work as ExitCar does: a water exit restores the character and the screen here, while
// an ordinary one relies on the handler's ExitCar. Without a handler an ordinary exit only does
// the shared resets.
void GameManager::ExitBike(bool WaterExit) {
    if (InBike) vehicle::DetachCharacter();
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CharacterCamera.get());
    SetActive(DriftOn, false);
    SetActive(DriftOff, true);
    StopDriveDistanceCheck();
    RetargetPolice(Character.get());
    MotorBikeHandler* handler = CurrentVehicle ? CurrentVehicle->GetComponent<MotorBikeHandler>() : nullptr;
    if (WaterExit) {
        if (InBike) {
            if (CharacterCamera) CharacterCamera->SetEnabled(true);
            SetActive(Character, true);
            SetActive(Bike_Camera, false);
            // EnterBike does not turn this camera on; switching it off as well keeps it from
            // staying active beside the character's camera.
            SetActive(Vehicle_Camera, false);
            SetActive(Bike_Canvas, false);
            if (handler) handler->OnEnterWaterExit();
        }
    } else if (InBike && handler) {
        handler->ExitCar();
    }
    _PlayerStatus.Raise();
    LogEvent::LogGAEvent(std::string(events::kExitCar));
}

// ---- helicopter ----

void GameManager::EnterHeli(GO Target) {
    if (!Target) return;
    // Set here and cleared in ExitHeli, unlike InCar, InBike and InTank, which this code only
    // reads. A null target returns before it, so the flag cannot be raised without a helicopter.
    InHeli = true;
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CameraIn(HeliCamera));
    if (CharacterCamera) CharacterCamera->SetEnabled(false);
    SetActive(Character, false);
    if (Heli) Heli->SetPlayerOut(false);
    SetActive(HeliCamera, true);
    if (HeliCameraTarget) HeliCameraTarget->SetTarget(Target.get());
    SetActive(HeliControl, true);
    if (Character) Character->transform().SetParent(&Target->transform());
    CurrentHeli = Target;
    Heli = Target->GetComponentInChildren<engine::HelicopterController>(true);
    SetActive(Dog, false);
}

void GameManager::ExitHeli(bool WaterExit) {
    // InHeli is cleared further down, before the handler runs, so its value is kept first. It
    // decides both the detaching and the handler call. The camera, character and controls are
    // restored either way, which makes a call on foot a plain reset of the view.
    const bool flying = InHeli;
    if (flying) vehicle::DetachCharacter();
    if (HUDCamera && CharacterCamera) HUDCamera->ChangePlayerCamera(CameraIn(&CharacterCamera->gameObject()));
    if (CharacterCamera) CharacterCamera->SetEnabled(true);
    SetActive(Character, true);
    InHeli = false;
    SetActive(HeliCamera, false);
    SetActive(HeliControl, false);
    // Only the helicopter the player flew hands the character back.
    if (flying)
        if (auto* handler = CurrentHeli ? CurrentHeli->GetComponent<HeliManager>() : nullptr) {
            if (WaterExit)
                handler->OnEnterWaterExit();
            else
                handler->OnExit();
        }
    SetActive(Dog, true);
}

// ---- tank ----

void GameManager::EnterTank(GO Target) {
    if (!Target) return;
    CurrentTank = Target;
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CameraIn(TankInnerCam));
    SetActive(Character, false);
    if (CharacterCamera) CharacterCamera->SetEnabled(false);
    if (Character) Character->transform().SetParent(&Target->transform());
    auto* hull = Target->GetComponentInChildren<engine::TankController>(true);
    auto* turret = Target->GetComponentInChildren<engine::TankTurret>(true);
    // Entry enables the hull and turret scripts and ExitTank disables them, so both stop running
    // once the player gets out. StartEngine follows later, when the hull is already enabled.
    if (hull) hull->SetEnabled(true);
    if (turret) turret->SetEnabled(true);
    SetActive(ZYTCanvas, true);
    if (auto* rig = CameraRig<engine::TankCamera>(ZYTCam)) rig->SetTarget(Tank.get());
    // Only the camera component is switched for the tank, on entry and on exit; the ZYTCam object
    // itself keeps its active state.
    if (engine::Camera* camera = CameraIn(ZYTCam)) camera->SetEnabled(true);
    if (hull) hull->StartEngine();
    SetActive(Dog, false);
}

void GameManager::ExitTank(bool WaterExit) {
    // Read once at the start so that the detaching and the handler call agree, even if a call in
    // between changes InTank.
    const bool driving = InTank;
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CharacterCam ? CameraIn(&CharacterCam->gameObject()) : nullptr);
    if (driving) vehicle::DetachCharacter();
    if (CharacterCamera) CharacterCamera->SetEnabled(true);
    SetActive(Character, true);
    engine::TankController* hull =
        CurrentTank ? CurrentTank->GetComponentInChildren<engine::TankController>(true) : nullptr;
    if (hull) hull->SetEnabled(false);
    if (CurrentTank)
        if (auto* turret = CurrentTank->GetComponentInChildren<engine::TankTurret>(true)) turret->SetEnabled(false);
    SetActive(ZYTCanvas, false);
    if (engine::Camera* camera = CameraIn(ZYTCam)) camera->SetEnabled(false);
    if (driving)
        if (auto* handler = CurrentTank ? CurrentTank->GetComponent<TankManager>() : nullptr) {
            if (WaterExit)
                handler->OnEnterWaterExit();
            else
                handler->ExitTank();
        }
    if (hull) hull->StopEngine();
    SetActive(Dog, true);
    _PlayerStatus.Raise();
}

// ---- boat ----

void GameManager::EnterBoat(GO Boat) {
    if (!Boat) return;
    CurrentBoat = Boat;
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CameraIn(BoatCam));
    if (CharacterCamera) CharacterCamera->SetEnabled(false);
    SetActive(Character, false);
    auto* handler = Boat->GetComponent<BoatManager>();
    // The boat's driver figure stands in for the hidden character until ExitBoat switches it off
    // again.
    if (handler) SetActive(handler->BoatDriver, true);
    SetActive(Camera11, true);
    if (auto* camera = CameraRig<engine::VehicleFollowCamera>(Camera11)) camera->SetTarget(Boat.get());
    SetActive(BoatUi, true);
    if (Character) Character->transform().SetParent(&Boat->transform());
    SetActive(Dog, false);
    InBoat = true;
}

void GameManager::ExitBoat() {
    // InBoat is cleared as the last step, so it is still true while the handler's ExitBoat runs.
    // ExitHeli does the opposite and clears InHeli before calling its handler.
    const bool steering = InBoat;
    if (steering) vehicle::DetachCharacter();
    if (HUDCamera) HUDCamera->ChangePlayerCamera(CharacterCam ? CameraIn(&CharacterCam->gameObject()) : nullptr);
    if (CharacterCamera) CharacterCamera->SetEnabled(true);
    auto* handler = CurrentBoat ? CurrentBoat->GetComponent<BoatManager>() : nullptr;
    if (steering && handler) handler->ExitBoat();
    if (handler) SetActive(handler->BoatDriver, false);
    SetActive(Character, true);
    SetActive(Camera11, false);
    SetActive(BoatUi, false);
    SetActive(Dog, true);
    InBoat = false;
}

void GameManager::Exitparachute() {
    if (parachuteCntrl) parachuteCntrl->ExitImmediately();
}

void GameManager::onRemove(GO Police) {
    // Without this test a null argument would match and erase every empty entry. Otherwise all
    // entries equal to the object go, and an object that is not listed changes nothing. The object
    // itself is not destroyed.
    if (!Police) return;
    std::erase(spawnedPoliceObjects, Police);
}

// ---- vehicle offers ----

void GameManager::OfferClick(int offer_index) {
    // Stored before anything else because SpawnVehicle reads it only after the ad and the delay.
    // Offer 2 then goes to the vehicle path, 5 pays cash, 6 gives nitrous, and 7 or -1 returns
    // without an ad.
    Offer_INdex = offer_index;
    if (offer_index >= 0 && offer_index <= kLastVehicleOffer) {
        CallSingleCarOrBike();
        return;
    }
    if (offer_index != kCashOffer && offer_index != kNosOffer) return;
    if (admobHandler)
        admobHandler->ShowRewardedVideo(offer_index == kCashOffer
                                            ? engine::Delegate::Bind(this, &GameManager::GiveOfferCash)
                                            : engine::Delegate::Bind(this, &GameManager::GiveNos));
    CloseOfferPanel2();
}

void GameManager::CallSingleCarOrBike() {
    // The space is tested before the ad, so nobody watches one for a vehicle that has no room.
    if (!CanSpawnHere()) {
        CloseOfferPanel();
        return;
    }
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::AfterSomeDelay));
}

// Casts one ray diagonally between forward and right, starting 0.5 above the delivery point to
// stay off the ground. With forward (0,0,1) and right (1,0,0) the sum has length 1.41 and the
// direction is (0.71,0,0.71), so a ray of 9 ends about 6.4 ahead and 6.4 to the side. No delivery
// point counts as no room.
bool GameManager::CanSpawnHere() {
    if (!transformToInstantiateProduct) return false;
    const engine::Transform& point = transformToInstantiateProduct->transform();
    const glm::vec3 origin = point.position() + glm::vec3(0.f, kDeliveryRayLift, 0.f);
    const glm::vec3 sum = point.forward() + point.right();
    const float length = glm::length(sum);
    const glm::vec3 direction = length > 1e-5f ? sum / length : glm::vec3(0.f);
    // A trigger volume is no obstacle for a vehicle.
    return !engine::Physics::Raycast(origin, direction, kDeliveryRayLength, engine::kAllLayers, false);
}

// Runs as the ad's reward callback. The panel closes at once and the vehicle follows half a second
// later.
void GameManager::AfterSomeDelay() {
    CloseOfferPanel2();
    Invoke(&GameManager::SpawnVehicle, kSpawnDelay);
}

void GameManager::SpawnVehicle() {
    // Checked again because Offer_INdex is shared and may have changed during the delay. The test
    // for negative values must also come before the cast, which would turn -1 into a huge index.
    if (Offer_INdex < 0 || Offer_INdex > kLastVehicleOffer) return;
    const auto index = static_cast<std::size_t>(Offer_INdex);
    if (index >= OfferVehicles.size() || !OfferVehicles[index] || !transformToInstantiateProduct) {
        engine::Log::Error("GameManager: no offered vehicle {} to deliver", Offer_INdex);
        return;
    }
    const engine::Transform& point = transformToInstantiateProduct->transform();
    engine::Instantiate(OfferVehicles[index], point.position(), point.rotation());
    LogEvent::LogGAEvent(events::OfferedVehicle(Offer_INdex));
}

void GameManager::PlayAdForCarEnter() {
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::EnterAfterAd));
}

// The vehicle is looked up after the ad, so it may be gone by then; that is logged, and the panel
// closes in either case.
void GameManager::EnterAfterAd() {
    if (auto* handler = RewardedBasedVehicle ? RewardedBasedVehicle->GetComponent<VechicleManager>() : nullptr)
        handler->EnterAfterAd();
    else
        engine::Log::Error("GameManager: the reward-based vehicle has no car handler");
    SetActive(Rewardbasedpanel, false);
}

// Declining closes the panel through the callback given to GatedInterstitial, not directly here.
void GameManager::PlayAdForNo() { GatedInterstitial(&GameManager::OffRewardpanelForVehicle, false, false); }

void GameManager::OffRewardpanelForVehicle() { SetActive(Rewardbasedpanel, false); }

}  // namespace game
