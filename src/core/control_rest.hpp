#pragma once

#include <vector>

#include "platform/kit/touch_control.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// Releases every on-screen driving control at once, so no input stays held when a panel covers play.
class ControlRest : public engine::Behaviour {
    GANGCITY_TYPE(ControlRest)
    std::vector<engine::Ref<engine::TouchControl>> UIControllers;

    /// Clears the pressed flag of every control in `UIControllers`.
    void RestCarController();
    /// The car's exit button: the player gets out of the car (not into water).
    void ExitFromCar();
};

}  // namespace game
