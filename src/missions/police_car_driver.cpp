/*
 * Drives a police car until the player takes it over or it has stopped beside its target. Awake
 * chooses the target and arms the stop check after a delay, and FixedUpdate passes each tick to
 * the base driver. The base driver's stop hook leads to SpawnAIPolice, which parks the car and
 * hands the rest to its VechicleManager.
 */
#include "missions/police_car_driver.hpp"

#include "core/game_manager.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

namespace {

constexpr float kArmDelay = 3.f;
constexpr float kStandingHandbrake = 4.f;
constexpr float kStandingDrag = 7.f;

}  // namespace

GANGCITY_DESCRIBE(PoliceCarDriver, engine::CarAIDriver) {
    t.Op("Activebool", &PoliceCarDriver::Activebool).Op("SpawnAIPolice", &PoliceCarDriver::SpawnAIPolice);
}

void PoliceCarDriver::Awake() {
    // A car that follows waypoints keeps the target it was given. In the other modes the player's
    // transform replaces it, provided the game manager is already set.
    if (navigationMode != engine::CarAINavigationMode::FollowWaypoints && GameManager::Instance)
        target = GameManager::Instance->playerTransform;
    Invoke(&PoliceCarDriver::Activebool, kArmDelay);
}

void PoliceCarDriver::FixedUpdate() {
    const auto* handler = gameObject().GetComponent<VechicleManager>();
    if (handler && handler->PlayerIn) {
        // Otherwise it would keep taking the controls away from the player every tick.
        if (auto* car = gameObject().GetComponent<engine::CarController>()) car->externalController = false;
        SetEnabled(false);
        return;
    }
    CarAIDriver::FixedUpdate();
}

void PoliceCarDriver::Activebool() { CheckIfStopped = true; }

void PoliceCarDriver::OnStoppedNearTarget() { SpawnAIPolice(); }

void PoliceCarDriver::SpawnAIPolice() {
    if (auto* car = gameObject().GetComponent<engine::CarController>()) {
        car->steerInput = 0.f;
        car->throttleInput = 0.f;
        car->brakeInput = 0.f;
        car->handbrakeInput = kStandingHandbrake;
        car->externalController = false;
    }
    // The raised drag slows a car that is still rolling, in addition to the handbrake.
    if (auto* body = gameObject().GetComponent<engine::Rigidbody>()) body->SetDrag(kStandingDrag);
    auto* handler = gameObject().GetComponent<VechicleManager>();
    if (!handler) {
        engine::Log::Error("{}: a police car without a car handler cannot let its officers out", gameObject().name);
        SetEnabled(false);
        return;
    }
    handler->SpawnPolice();
    handler->RemoveThisPoliceCarAIComponent();
}

}  // namespace game
