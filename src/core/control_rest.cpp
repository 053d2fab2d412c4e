/*
 * Carries out two UI operations: one releases each listed control that still exists, the other
 * asks the current GameManager to end the car ride.
 */
#include "core/control_rest.hpp"

#include "core/game_manager.hpp"

namespace game {

GANGCITY_DESCRIBE(ControlRest, engine::Behaviour) {
    t.Op("RestCarController", &ControlRest::RestCarController).Op("ExitFromCar", &ControlRest::ExitFromCar);
}

void ControlRest::RestCarController() {
    for (auto& control : UIControllers)
        if (control) control->PointerUp();
}

void ControlRest::ExitFromCar() {
    if (GameManager* gm = GameManager::Instance.get()) gm->ExitCar(false);
}

}  // namespace game
