/*
 * Keeps the state of two on-screen controls, a steering wheel and a joystick, and turns it into
 * normalised input. Both depend on the inherited pressed flag: the wheel turns only while held and
 * springs back otherwise, and the stick reads as zero unless held.
 */
#include "platform/kit/vehicles/touch_inputs.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"

namespace engine {

GANGCITY_DESCRIBE(SteeringWheelControl, TouchControl) {
    t.Field("maximumSteeringAngle", &SteeringWheelControl::maximumSteeringAngle)
        .Field("resetSpeed", &SteeringWheelControl::resetSpeed)
        .Field("angle", &SteeringWheelControl::angle)
        .Op("Rotate", &SteeringWheelControl::Rotate)
        .Op("steerInput", &SteeringWheelControl::steerInput);
}

void SteeringWheelControl::Rotate(float degrees) {
    if (!pressed)
        return;
    // The floor of 1 degree matches steerInput, where it prevents division by zero. With a limit
    // of 270, turning 30 from 250 stops at 270.
    const float limit = std::max(1.f, maximumSteeringAngle);
    angle = std::clamp(angle + degrees, -limit, limit);
    input = steerInput();
}

float SteeringWheelControl::steerInput() const {
    return std::clamp(angle / std::max(1.f, maximumSteeringAngle), -1.f, 1.f);
}

void SteeringWheelControl::Update() {
    if (!pressed && angle != 0.f) {
        // Unscaled time lets the wheel recentre at the same pace when game time is slowed. From
        // 270 at 600 degrees per second it takes 0.45 s, and the clamps below stop it overshooting
        // zero.
        const float step = std::max(0.f, resetSpeed) * Time::unscaledDeltaTime();
        angle = angle > 0.f ? std::max(0.f, angle - step) : std::min(0.f, angle + step);
    }
    input = steerInput();
}

GANGCITY_DESCRIBE(TouchJoystick, TouchControl) {
    t.Field("horizontal", &TouchJoystick::horizontal)
        .Field("vertical", &TouchJoystick::vertical)
        .Field("deadZone", &TouchJoystick::deadZone)
        .Op("Move", &TouchJoystick::Move)
        .Op("Release", &TouchJoystick::Release);
}

void TouchJoystick::Move(float x, float y) {
    glm::vec2 v{x, y};
    const float length = glm::length(v);
    // Shortens without changing direction: (3, 4) becomes (0.6, 0.8).
    if (length > 1.f)
        v /= length;
    horizontal = v.x;
    vertical = v.y;
    pressed = true;
    input = std::min(1.f, glm::length(v));
}

void TouchJoystick::Release() {
    PointerUp();
    horizontal = 0.f;
    vertical = 0.f;
}

glm::vec2 TouchJoystick::value() const {
    if (!pressed)
        return glm::vec2(0.f);
    const glm::vec2 v{horizontal, vertical};
    // The dead zone is round, tested on the combined length: (0.09, 0.09) is about 0.13 long and
    // passes a limit of 0.1.
    return glm::length(v) < deadZone ? glm::vec2(0.f) : v;
}

}  // namespace engine
