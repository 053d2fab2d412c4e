#pragma once

#include "platform/behaviour.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The game's extension of the car physics component's touch controls on the driving canvas: the NOS
/// button spends one stored NOS bottle on a boost that holds the NOS control (and the throttle while
/// the reserve lasts) until the reserve is down to 5, and the throttle and brake open the fuel-end panel
/// when they are pressed with an empty tank.
class CarControlsExtension : public engine::Behaviour {
    GANGCITY_TYPE(CarControlsExtension)
    /// The component's NOS, throttle (`RaceBtn`) and brake controls.
    engine::Ref<engine::TouchControl> NosControl;
    engine::Ref<engine::TouchControl> Throttle;
    engine::Ref<engine::TouchControl> Brake;

    /// One press of the NOS button.
    void NosPress();

    void Update() override;

private:
    bool boosting_ = false;
    /// The boost pressed the throttle (the player was not holding it).
    bool throttleByBoost_ = false;
    bool throttleWas_ = false;
    bool brakeWas_ = false;
};

}  // namespace game
