#pragma once

#include "platform/behaviour.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// What a driver asks of a car in one moment; every value 0 to 1 except `steer`, −1 (left) to 1 (right).
struct CarInputs {
    float throttle = 0.f;
    float brake = 0.f;
    float steer = 0.f;
    float handbrake = 0.f;
    bool boost = false;
};

/// The car's on-screen driving controls (on the driving canvas): the pedals, the steering arrows or the
/// steering wheel, the hand brake and the NOS button, each a TouchControl whose pressed flag the front
/// end sets. While enabled it is the set the player's car reads. The touch-control mode shows either
/// `arrowControls` or `steeringWheelControls`.
class CarTouchControls : public Behaviour {
    GANGCITY_TYPE(CarTouchControls)
    Ref<TouchControl> gasPedal;
    Ref<TouchControl> brakePedal;
    Ref<TouchControl> leftArrow;
    Ref<TouchControl> rightArrow;
    Ref<TouchControl> handbrakeButton;
    Ref<TouchControl> nosButton;
    Ref<SteeringWheelControl> steeringWheel;
    /// Shown in the touch-arrows mode.
    Ref<GameObject> arrowControls;
    /// Shown in the steering-wheel mode.
    Ref<GameObject> steeringWheelControls;

    /// The inputs the controls give now, in the current touch-control mode.
    [[nodiscard]] CarInputs Read() const;
    /// Shows the controls of `mode` and hides the others.
    void ApplyMode(CarControllerMode mode);
    /// Lets go of every control (pressed flags and inputs cleared).
    void ReleaseAll();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
