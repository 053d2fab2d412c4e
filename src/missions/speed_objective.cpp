/*
 * Compares the speed of the car the player drives with the speed objective and tells the story
 * director when it is met. The mission state is tested first, so outside such a mission a car
 * leaves at once.
 */
#include "missions/speed_objective.hpp"

#include "core/game_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"

namespace game {

GANGCITY_DESCRIBE(SpeedObjective, engine::Behaviour) { t.Field("controller", &SpeedObjective::controller); }

void SpeedObjective::Awake() {
    if (!controller) controller = gameObject().GetComponent<engine::CarController>();
}

void SpeedObjective::LateUpdate() {
    CallMissionhandler* director = CallMissionhandler::instance.get();
    if (!director || !director->SpeedAchievMis || director->SpeedAchieved || !director->StartMisTimer) return;
    // Only the car the player drives counts: traffic, police and parked cars speeding by do not.
    const GameManager* gm = GameManager::Instance.get();
    if (!controller || !gm || !gm->InCar || gm->CurrentVehicle.get() != &gameObject()) return;
    if (engine::CarPhysics::PlayerVehicle() != controller.get()) return;
    // With the factor 1.645, 121 km/h reads about 199.0 and misses, while 122 km/h reads about
    // 200.7 and completes the objective.
    if (Reached(controller->speed())) director->SpeedAchievedCmplt();
}

}  // namespace game
