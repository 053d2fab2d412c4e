/*
 * Connects the on-screen driving and flying buttons to the vehicle the player currently uses.
 * Drift and brake buttons look up the car from InCar and CurrentVehicle on every call, while
 * helicopter buttons write press flags into Heli; when the matching vehicle is absent the call
 * does nothing. Drift mode changes two things that must be put back together: the behaviour
 * settings held statically by CarPhysics and the drive type of the one car being driven. The drift
 * button reaches its effect through a gated interstitial, so the car is looked up again when the
 * continuation runs.
 */
#include "core/game_manager.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "services/log_event.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

namespace {

/// The drift mode's behaviour preset of the car physics component, and the normal one.
constexpr int kDriftPreset = 2;
constexpr int kNormalPreset = 0;

}  // namespace

void GameManager::DescribeControls(engine::TypeBuilder<GameManager>& t) {
    using G = GameManager;
    // The strings are the names under which the operations are registered, so renaming a method
    // here must leave its string as it is wherever that name is still used.
    t.Op("Change_Controls_To_SteeringWheel", &G::Change_Controls_To_SteeringWheel)
        .Op("PlayAdOnDrift", &G::PlayAdOnDrift)
        .Op("OnChangeControlTypepoints", &G::OnChangeControlTypepoints)
        .Op("OnResetControl", &G::OnResetControl)
        .Op("ClickBrake", &G::ClickBrake)
        .Op("ReleaseBrake", &G::ReleaseBrake)
        .Op("SpeedUpPointerDown", &G::SpeedUpPointerDown)
        .Op("SpeedUpPointerUp", &G::SpeedUpPointerUp)
        .Op("SpeedDownPointerDown", &G::SpeedDownPointerDown)
        .Op("SpeedDownPointerUp", &G::SpeedDownPointerUp)
        .Op("ForwardPointerDown", &G::ForwardPointerDown)
        .Op("ForwardPointerUp", &G::ForwardPointerUp)
        .Op("BackwardPointerDown", &G::BackwardPointerDown)
        .Op("BackwardPointerUp", &G::BackwardPointerUp)
        .Op("TurnLeftPointerDown", &G::TurnLeftPointerDown)
        .Op("TurnLeftPointerUp", &G::TurnLeftPointerUp)
        .Op("TurnRightPointerDown", &G::TurnRightPointerDown)
        .Op("TurnRightPointerUp", &G::TurnRightPointerUp)
        .Op("TiltLeftPointerDown", &G::TiltLeftPointerDown)
        .Op("TiltLeftPointerUp", &G::TiltLeftPointerUp)
        .Op("TiltRightPointerDown", &G::TiltRightPointerDown)
        .Op("TiltRightPointerUp", &G::TiltRightPointerUp);
}

namespace {

/// The car physics controller of the car the player drives, or null when the player is not in a car.
engine::CarController* DrivenCar(const GameManager& gm) {
    if (!gm.InCar || !gm.CurrentVehicle) return nullptr;
    // The controller may sit on a child of the vehicle object, so the children are searched too,
    // unlike the handler lookup below, which reads the vehicle object itself.
    return gm.CurrentVehicle->GetComponentInChildren<engine::CarController>(true);
}

/// The car handler of the car the player drives, or null.
VechicleManager* DrivenCarHandler(const GameManager& gm) {
    if (!gm.InCar || !gm.CurrentVehicle) return nullptr;
    return gm.CurrentVehicle->GetComponent<VechicleManager>();
}

/// One button flag of the helicopter the player flies; nothing without one.
void SetHeliFlag(const GameManager& gm, bool engine::HelicopterController::*flag, bool pressed) {
    // A release that arrives after InHeli went false is dropped here, so this function does not
    // clear a flag still pressed at the moment of leaving.
    if (!gm.InHeli || !gm.Heli) return;
    // The pointer to member lets one function serve all eight flags; get() supplies the raw
    // pointer that ->* needs.
    gm.Heli.get()->*flag = pressed;
}

}  // namespace

void GameManager::Change_Controls_To_SteeringWheel() {
    // This is a static setting and not one of a particular car, so it needs no check that the
    // player is driving.
    engine::CarPhysics::SetMobileController(engine::CarControllerMode::SteeringWheel);
}

// ---- drift ----

void GameManager::PlayAdOnDrift() {
    // Logged at the tap, so the event counts clicks, including those that end without drift.
    LogEvent::LogGAEvent(std::string(events::kGameplayDriftClick));
    // The last argument lets drift start even when there is no advertisement façade.
    GatedInterstitial(&GameManager::OnChangeControlTypepoints, true, true);
}

void GameManager::OnChangeControlTypepoints() {
    // The continuation may come 1.6 s after the tap: a player who has left the car by then gets no drift.
    engine::CarController* car = DrivenCar(*this);
    if (!car) return;
    // The override is switched on before the preset is chosen; OnResetControl undoes the two in
    // the opposite order.
    engine::CarPhysics::SetOverrideBehavior(true);
    car->SetDriveType(engine::CarDriveType::RearWheelDrive);
    engine::CarPhysics::SetBehavior(kDriftPreset);
}

// Must run while InCar and CurrentVehicle still describe the car: without a driven car it returns
// before touching the shared preset and override as well as the drive type.
void GameManager::OnResetControl() {
    engine::CarController* car = DrivenCar(*this);
    if (!car) return;
    engine::CarPhysics::SetBehavior(kNormalPreset);
    engine::CarPhysics::SetOverrideBehavior(false);
    car->SetDriveType(engine::CarDriveType::AllWheelDrive);
}

// Restores only the static physics settings, and does so without looking for a car, so they are
// reset even if the player quits on foot. The drive type belongs to a single car and is left
// alone.
void GameManager::OnApplicationQuit() {
    engine::CarPhysics::SetBehavior(kNormalPreset);
    engine::CarPhysics::SetOverrideBehavior(false);
}

// ---- brake lights ----

void GameManager::ClickBrake() {
    if (VechicleManager* handler = DrivenCarHandler(*this)) handler->OnBrakeDown();
}

void GameManager::ReleaseBrake() {
    if (VechicleManager* handler = DrivenCarHandler(*this)) handler->OnBrakeUp();
}

// ---- helicopter buttons ----

using Heli_ = engine::HelicopterController;

// Each helicopter button is a pair: pointer down sets its flag and pointer up clears it, so the
// flag stays true for as long as the button is held. Both halves must name the same member, or a
// control would stay on after release.
void GameManager::SpeedUpPointerDown() { SetHeliFlag(*this, &Heli_::speedUpPressed, true); }
void GameManager::SpeedUpPointerUp() { SetHeliFlag(*this, &Heli_::speedUpPressed, false); }
void GameManager::SpeedDownPointerDown() { SetHeliFlag(*this, &Heli_::speedDownPressed, true); }
void GameManager::SpeedDownPointerUp() { SetHeliFlag(*this, &Heli_::speedDownPressed, false); }
void GameManager::ForwardPointerDown() { SetHeliFlag(*this, &Heli_::forwardPressed, true); }
void GameManager::ForwardPointerUp() { SetHeliFlag(*this, &Heli_::forwardPressed, false); }
void GameManager::BackwardPointerDown() { SetHeliFlag(*this, &Heli_::backwardPressed, true); }
void GameManager::BackwardPointerUp() { SetHeliFlag(*this, &Heli_::backwardPressed, false); }
void GameManager::TurnLeftPointerDown() { SetHeliFlag(*this, &Heli_::turnLeftPressed, true); }
void GameManager::TurnLeftPointerUp() { SetHeliFlag(*this, &Heli_::turnLeftPressed, false); }
void GameManager::TurnRightPointerDown() { SetHeliFlag(*this, &Heli_::turnRightPressed, true); }
void GameManager::TurnRightPointerUp() { SetHeliFlag(*this, &Heli_::turnRightPressed, false); }
void GameManager::TiltLeftPointerDown() { SetHeliFlag(*this, &Heli_::tiltLeftPressed, true); }
void GameManager::TiltLeftPointerUp() { SetHeliFlag(*this, &Heli_::tiltLeftPressed, false); }
void GameManager::TiltRightPointerDown() { SetHeliFlag(*this, &Heli_::tiltRightPressed, true); }
void GameManager::TiltRightPointerUp() { SetHeliFlag(*this, &Heli_::tiltRightPressed, false); }

}  // namespace game
