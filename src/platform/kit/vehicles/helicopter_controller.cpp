/*
 * Flies a Rigidbody from button flags and keeps an engine-wide record of the controller last seen
 * with its player-in flag set. Each physics tick moves the rotor power towards full or zero, turns
 * the buttons into target rates and angles through Command, then applies a lift force and sets the
 * angular velocity. Power scales both, so control grows as the rotor spins up and fades as it
 * winds down. Update refreshes only the registration and the speed reading.
 */
#include "platform/kit/vehicles/helicopter_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"

namespace engine {

namespace {

/// The engine-wide record of the registered helicopter controller.
struct HelicopterRegistry {
    Ref<HelicopterController> registered;
};

// Opposite buttons held together give 0, the same as neither.
float Axis(bool positive, bool negative) {
    return (positive ? 1.f : 0.f) - (negative ? 1.f : 0.f);
}

}  // namespace

GANGCITY_DESCRIBE(HelicopterController, Behaviour) {
    t.Field("speedUpPressed", &HelicopterController::speedUpPressed)
        .Field("speedDownPressed", &HelicopterController::speedDownPressed)
        .Field("forwardPressed", &HelicopterController::forwardPressed)
        .Field("backwardPressed", &HelicopterController::backwardPressed)
        .Field("turnLeftPressed", &HelicopterController::turnLeftPressed)
        .Field("turnRightPressed", &HelicopterController::turnRightPressed)
        .Field("tiltLeftPressed", &HelicopterController::tiltLeftPressed)
        .Field("tiltRightPressed", &HelicopterController::tiltRightPressed)
        .Field("playerIn", &HelicopterController::playerIn)
        .Field("playerOut", &HelicopterController::playerOut)
        .Field("engineStartTime", &HelicopterController::engineStartTime)
        .Field("climbSpeed", &HelicopterController::climbSpeed)
        .Field("descendSpeed", &HelicopterController::descendSpeed)
        .Field("turnSpeed", &HelicopterController::turnSpeed)
        .Field("maxPitchAngle", &HelicopterController::maxPitchAngle)
        .Field("maxRollAngle", &HelicopterController::maxRollAngle)
        .Field("liftResponse", &HelicopterController::liftResponse)
        .Field("attitudeResponse", &HelicopterController::attitudeResponse)
        .Op("SetPlayerIn", &HelicopterController::SetPlayerIn)
        .Op("SetPlayerOut", &HelicopterController::SetPlayerOut)
        .Op("ReleaseButtons", &HelicopterController::ReleaseButtons)
        .Op("enginePower", &HelicopterController::enginePower)
        .Op("liftForce", &HelicopterController::liftForce)
        .Op("speed", &HelicopterController::speed)
        .Op("IsPlayerIn", &HelicopterController::IsPlayerIn);
}

HelicopterController* HelicopterController::Registered() {
    return Engine::Current().Service<HelicopterRegistry>().registered.get();
}

// Called on each update while `playerIn` is set, so writing the field directly registers the
// controller too. If several have the flag set, the last one to run holds the record.
void HelicopterController::Register() {
    HelicopterRegistry& r = Engine::Current().Service<HelicopterRegistry>();
    if (r.registered.get() != this)
        r.registered = this;
}

// Neither this nor SetPlayerOut touches the other's flag, and IsPlayerIn needs `playerIn` set and
// `playerOut` clear. Boarding again after leaving therefore also takes SetPlayerOut(false).
void HelicopterController::SetPlayerIn(bool in) {
    playerIn = in;
    if (in)
        Register();
}

void HelicopterController::SetPlayerOut(bool out) {
    playerOut = out;
    if (out)
        ReleaseButtons();
}

void HelicopterController::ReleaseButtons() {
    speedUpPressed = speedDownPressed = forwardPressed = backwardPressed = false;
    turnLeftPressed = turnRightPressed = tiltLeftPressed = tiltRightPressed = false;
}

HelicopterCommand HelicopterController::Command() const {
    HelicopterCommand c;
    if (!IsPlayerIn())
        return c;
    const float vertical = Axis(speedUpPressed, speedDownPressed);
    // Climb and descent have separate limits: with the defaults, speed up asks for 8 m/s and speed
    // down for -6 m/s.
    c.climbRate = vertical >= 0.f ? vertical * climbSpeed : vertical * descendSpeed;
    c.yawRate = Axis(turnRightPressed, turnLeftPressed) * turnSpeed;
    c.pitch = Axis(forwardPressed, backwardPressed) * maxPitchAngle;
    c.roll = Axis(tiltRightPressed, tiltLeftPressed) * maxRollAngle;
    return c;
}

void HelicopterController::Update() {
    if (playerIn)
        Register();
    const Rigidbody* rb = body_.get();
    // The body is looked up in FixedUpdate, so the speed reads 0 until a physics tick has found
    // it.
    speed_ = rb && rb->IsRunning() ? glm::length(rb->velocity()) : 0.f;
}

void HelicopterController::FixedUpdate() {
    if (playerIn)
        Register();
    // The search repeats each tick while no body is held, so a Rigidbody added later is still
    // picked up.
    if (!body_)
        body_ = gameObject().GetComponentInParent<Rigidbody>();
    Rigidbody* rb = body_.get();
    if (!rb) {
        // Logged once per controller, since this branch would otherwise repeat every physics tick.
        if (!warned_)
            Log::Error("{}: HelicopterController has no Rigidbody; it cannot fly", gameObject().name);
        warned_ = true;
        return;
    }
    if (!rb->IsRunning())
        return;
    const float dt = Time::fixedDeltaTime();
    // A 0.02 s tick with a 3 s start time moves power by about 0.0067, so full power takes 150
    // ticks. A start time of zero or less gives a step of 1, which switches the rotor fully on or
    // off in one tick and avoids dividing by zero.
    const float spin = engineStartTime > 0.f ? dt / engineStartTime : 1.f;
    power_ = std::clamp(power_ + (IsPlayerIn() ? spin : -spin), 0.f, 1.f);
    const glm::vec3 v = rb->velocity();
    speed_ = glm::length(v);
    // With the rotor still, neither force nor angular velocity is applied, and the body is left to
    // the physics simulation.
    if (power_ <= 0.f) {
        lift_ = 0.f;
        return;
    }

    const HelicopterCommand c = Command();
    const glm::vec3 up = transform().up();
    const float g = glm::length(Physics::gravity());
    // Lift along the rotor axis holds the asked-for vertical speed; tilted, part of it pushes sideways.
    const float vertical = g + (c.climbRate - v.y) * liftResponse;
    // Only the `up.y` share of the lift acts vertically, so dividing by it keeps height in a tilt:
    // at 20 degrees `up.y` is about 0.94 and the factor about 1.06. The floor of 0.5 caps the
    // factor at 2 and keeps it positive when the helicopter lies on its side or upside down.
    const float tiltCompensation = 1.f / std::max(0.5f, up.y);
    // Level, at full power and with gravity 9.81, a 1000 kg body at rest asked to climb at 8 m/s
    // gets 1000 * (9.81 + 8 * 2) = 25810 N. The rotor never pulls down: rising at 6 m/s with 0
    // asked gives 9.81 - 12, which is clamped to 0, and gravity does the slowing.
    lift_ = std::max(0.f, rb->mass * vertical * tiltCompensation * power_);
    rb->AddForce(up * lift_);

    // Attitude: pitch and bank chase their targets about the helicopter's own axes; yaw turns about world up.
    const glm::vec3 forward = transform().forward();
    const glm::vec3 right = transform().right();
    // A lowered nose makes `forward.y` negative, hence the sign change to match the command's
    // positive nose-down pitch. The clamp keeps rounding just past 1 from making asin return NaN.
    const float pitch = glm::degrees(std::asin(std::clamp(-forward.y, -1.f, 1.f)));
    const float roll = glm::degrees(std::asin(std::clamp(-right.y, -1.f, 1.f)));
    const float response = attitudeResponse * power_;
    // The rate is proportional to the remaining error: 20 degrees off at the default response of 3
    // and full power turns at 60 degrees per second, slowing as the target nears.
    const float pitchRate = glm::radians(c.pitch - pitch) * response;
    // Banking right is a negative turn about the forward axis.
    const float rollRate = -glm::radians(c.roll - roll) * response;
    const float yawRate = glm::radians(c.yawRate) * power_;
    // This replaces the body's angular velocity instead of adding to it, so spin from a collision
    // does not carry on while the rotor has power.
    rb->SetAngularVelocity(right * pitchRate + forward * rollRate + glm::vec3(0.f, yawRate, 0.f));
}

}  // namespace engine
