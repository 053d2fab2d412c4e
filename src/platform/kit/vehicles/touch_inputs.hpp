#pragma once

#include <glm/glm.hpp>

#include "platform/kit/touch_control.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// The on-screen steering wheel of the car controls: the front end turns it with `Rotate` while a finger
/// holds it; released, it springs back to the centre at `resetSpeed`. `steerInput()` is its position as a
/// steering input, −1 (full left) to 1 (full right); `input` mirrors it.
class SteeringWheelControl : public TouchControl {
    GANGCITY_TYPE(SteeringWheelControl)
    /// Degrees of wheel turn for full lock.
    float maximumSteeringAngle = 270.f;
    /// Degrees per second of the spring back to the centre.
    float resetSpeed = 600.f;
    /// The wheel's current turn, degrees (positive is right).
    float angle = 0.f;

    /// Turns the wheel by `degrees` while it is held (ignored when released).
    void Rotate(float degrees);
    [[nodiscard]] float steerInput() const;

    void Update() override;
};

/// An on-screen joystick (the tank's drive stick): the front end moves it with `Move` while a finger holds
/// it. Its value is zero whenever it is not pressed, so clearing `pressed` releases it.
class TouchJoystick : public TouchControl {
    GANGCITY_TYPE(TouchJoystick)
    /// −1 to 1: left to right, and back to forward.
    float horizontal = 0.f;
    float vertical = 0.f;
    /// Deflections shorter than this read as zero.
    float deadZone = 0.1f;

    /// Holds the stick at (x, y); the deflection is limited to the unit circle.
    void Move(float x, float y);
    /// Lets go of the stick.
    void Release();
    /// The deflection, zero while released or inside the dead zone.
    [[nodiscard]] glm::vec2 value() const;
};

}  // namespace engine
