/*
 * Drives a two-wheeled bike from its input fields, and lets a follow camera forward control calls
 * to the bike it targets. Each physics step turns the inputs into drive and braking, runs the
 * drivetrain, writes the wheel colliders and then sets the body's roll rate. The camera's
 * operations only store inputs, which take effect in the next FixedUpdate while activeControl is
 * set.
 */
#include "platform/kit/vehicles/bike_control.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/wheel_traction.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace engine {

namespace {

constexpr float kMsToKmh = 3.6f;

bool Running(const WheelCollider* w) {
    return w && w->IsRunning();
}

}  // namespace

GANGCITY_DESCRIBE(BikeControl, Behaviour) {
    t.Field("frontWheel", &BikeControl::frontWheel)
        .Field("rearWheel", &BikeControl::rearWheel)
        .Field("activeControl", &BikeControl::activeControl)
        .Field("engineTorque", &BikeControl::engineTorque)
        .Field("minEngineRPM", &BikeControl::minEngineRPM)
        .Field("maxEngineRPM", &BikeControl::maxEngineRPM)
        .Field("reverseGearRatio", &BikeControl::reverseGearRatio)
        .Field("finalDriveRatio", &BikeControl::finalDriveRatio)
        .Field("maxSpeed", &BikeControl::maxSpeed)
        .Field("maxReverseSpeed", &BikeControl::maxReverseSpeed)
        .Field("brakeTorque", &BikeControl::brakeTorque)
        .Field("handbrakeTorque", &BikeControl::handbrakeTorque)
        .Field("steerAngle", &BikeControl::steerAngle)
        .Field("highSpeedSteerAngle", &BikeControl::highSpeedSteerAngle)
        .Field("highSpeedSteerAngleAtSpeed", &BikeControl::highSpeedSteerAngleAtSpeed)
        .Field("maxLeanAngle", &BikeControl::maxLeanAngle)
        .Field("uprightStrength", &BikeControl::uprightStrength)
        .Field("shiftRPMBoost", &BikeControl::shiftRPMBoost)
        .Field("accelInput", &BikeControl::accelInput)
        .Field("brakeInput", &BikeControl::brakeInput)
        .Field("steerInput", &BikeControl::steerInput)
        .Field("handbrakeInput", &BikeControl::handbrakeInput)
        .Field("shiftInput", &BikeControl::shiftInput)
        .Op("SetActiveControl", &BikeControl::SetActiveControl)
        .Op("ReleaseInputs", &BikeControl::ReleaseInputs)
        .Op("speed", &BikeControl::speed)
        .Op("engineRPM", &BikeControl::engineRPM)
        .Op("currentGear", &BikeControl::currentGear)
        .Op("leanAngle", &BikeControl::leanAngle);
}

// Inputs are cleared on release so that a pedal held at that moment does not act again when
// control returns.
void BikeControl::SetActiveControl(bool active) {
    activeControl = active;
    if (!active)
        ReleaseInputs();
}

void BikeControl::ReleaseInputs() {
    accelInput = 0.f;
    brakeInput = 0.f;
    steerInput = 0.f;
    handbrakeInput = 0.f;
    shiftInput = false;
}

Rigidbody* BikeControl::body() const {
    return body_.get();
}

void BikeControl::Start() {
    Setup();
}

// FixedUpdate stops writing the wheels once disabled, so the last motor torque is cleared here.
// Brake torque and steering keep their last values.
void BikeControl::OnDisable() {
    for (const Ref<WheelCollider>* slot : {&frontWheel, &rearWheel})
        if (WheelCollider* w = slot->get())
            w->motorTorque = 0.f;
}

void BikeControl::Setup() {
    body_ = gameObject().GetComponentInParent<Rigidbody>();
    if (!frontWheel || !rearWheel) {
        for (WheelCollider* w : gameObject().GetComponentsInChildren<WheelCollider>(true)) {
            // The wheel centre in the bike's own space decides its end: z of 0.7 is front, -0.7 is
            // rear, and exactly 0 counts as front. Slots already assigned are kept, and the
            // comparisons with the other slot stop one wheel from filling both.
            const float z = transform().InverseTransformPoint(w->transform().TransformPoint(w->center)).z;
            if (z >= 0.f && !frontWheel && w != rearWheel.get())
                frontWheel = w;
            if (z < 0.f && !rearWheel && w != frontWheel.get())
                rearWheel = w;
        }
    }
    // FixedUpdate calls Setup again on every step without a body, so the flag limits this to one
    // log line.
    if (!body_ && !warned_) {
        Log::Error("{}: BikeControl has no Rigidbody on its object or above it; the bike cannot ride",
                   gameObject().name);
        warned_ = true;
    }
}

void BikeControl::Update() {
    // Refreshes the reported speed each frame, dropping it to 0 when the body is missing or not
    // running, a case in which FixedUpdate returns before setting it.
    const Rigidbody* rb = body_.get();
    speed_ = rb && rb->IsRunning() ? glm::length(rb->velocity()) * kMsToKmh : 0.f;
}

void BikeControl::FixedUpdate() {
    if (!body_)
        Setup();
    Rigidbody* rb = body_.get();
    if (!rb || !rb->IsRunning())
        return;
    const float dt = Time::fixedDeltaTime();
    const glm::vec3 v = rb->velocity();
    const glm::vec3 forward = transform().forward();
    const float forwardSpeed = glm::dot(v, forward);
    speed_ = glm::length(v) * kMsToKmh;

    // Without active control every input reads as 0, but the step still runs, so an unridden bike
    // is still held upright.
    const float accel = activeControl ? std::clamp(accelInput, 0.f, 1.f) : 0.f;
    const float brake = activeControl ? std::clamp(brakeInput, 0.f, 1.f) : 0.f;
    const float steer = activeControl ? std::clamp(steerInput, -1.f, 1.f) : 0.f;
    const float handbrake = activeControl ? std::clamp(handbrakeInput, 0.f, 1.f) : 0.f;
    // Brake doubles as the reverse pedal: it engages below 0.5 m/s forward with the throttle
    // released. Throttle leaves reverse only once the bike rolls back slower than 0.5 m/s. Between
    // these conditions the direction is kept, so it does not flip back and forth near standstill.
    if (!reversing_ && brake > 0.1f && accel < 0.1f && forwardSpeed < 0.5f)
        reversing_ = true;
    if (reversing_ && accel > 0.1f && forwardSpeed > -0.5f)
        reversing_ = false;
    // The pedals swap roles in reverse: brake 0.8 with no throttle gives drive 0.8 and braking 0.
    const float drive = reversing_ ? brake : accel;
    const float braking = reversing_ ? accel : brake;

    WheelCollider* front = frontWheel.get();
    WheelCollider* rear = rearWheel.get();
    // Blends the steering lock by speed. With 40 degrees at rest and 10 degrees at 100 km/h, a
    // speed of 50 km/h gives 25. A threshold of 0 or less uses the high-speed lock throughout,
    // which also avoids the division.
    const float atSpeed =
        highSpeedSteerAngleAtSpeed > 0.f ? std::clamp(speed_ / highSpeedSteerAngleAtSpeed, 0.f, 1.f) : 1.f;
    const float lock = steerAngle + (highSpeedSteerAngle - steerAngle) * atSpeed;

    // Copied on every step, so changes to the tuning fields take effect while riding.
    settings_.engineTorque = engineTorque;
    settings_.minEngineRPM = minEngineRPM;
    settings_.maxEngineRPM = maxEngineRPM;
    settings_.gearRatios = gearRatios;
    settings_.reverseGearRatio = reverseGearRatio;
    settings_.finalDriveRatio = finalDriveRatio;
    CarDrivetrain::Input in;
    in.throttle = drive;
    in.reverse = reversing_;
    in.engineRunning = activeControl;
    // A rear wheel that is missing, stopped or in the air is uncoupled, and the drivetrain then
    // gets a wheel speed of 0.
    in.coupled = Running(rear) && rear->isGrounded();
    in.wheelRpm = in.coupled ? rear->rpm() : 0.f;
    in.rpmMultiplier = shiftInput && activeControl ? 1.f + shiftRPMBoost : 1.f;
    float torque = drivetrain_.Step(settings_, in, dt).wheelTorque;
    // The limits compare signed speed along the bike, so sliding sideways does not cut the drive.
    // The drivetrain has already stepped, so only the torque is dropped while its engine state
    // keeps advancing.
    if (reversing_ ? -forwardSpeed * kMsToKmh >= maxReverseSpeed : forwardSpeed * kMsToKmh >= maxSpeed)
        torque = 0.f;

    // The front wheel steers and brakes but gets no drive; the hand brake acts on the rear alone.
    if (Running(front)) {
        front->steerAngle = steer * lock;
        front->motorTorque = 0.f;
        front->brakeTorque = braking * brakeTorque;
    }
    if (Running(rear)) {
        rear->steerAngle = 0.f;
        rear->motorTorque = TractionLimitedTorque(*rear, torque);
        // The stronger brake wins and the two are not added: 500 from the pedal and 800 from the
        // hand brake give 800.
        rear->brakeTorque = std::max(braking * brakeTorque, handbrake * handbrakeTorque);
    }

    // Keep the bike up: its roll is driven towards the lean the turn asks for (none when slow or parked).
    const glm::vec3 right = transform().right();
    // A right side that dips makes right.y negative and the lean positive: -0.5 gives 30 degrees.
    // The clamp keeps rounding from pushing asin outside its domain.
    lean_ = glm::degrees(std::asin(std::clamp(-right.y, -1.f, 1.f)));
    // The lean fades in up to 30 km/h: full steer with a 40 degree maximum asks for 20 degrees at
    // 15 km/h.
    const float goal = steer * maxLeanAngle * std::clamp(speed_ / 30.f, 0.f, 1.f);
    // Leaning right is a negative turn about the forward axis.
    const float rollRate = -glm::radians(goal - lean_) * uprightStrength;
    // Only the spin about the forward axis is replaced; pitch and yaw from the physics stay. With
    // a goal of 20, a lean of 10 and a strength of 5, the roll rate is about -0.87 rad/s, and it
    // shrinks to 0 as the goal is reached.
    const glm::vec3 w = rb->angularVelocity();
    rb->SetAngularVelocity(w - forward * glm::dot(w, forward) + forward * rollRate);
}

GANGCITY_DESCRIBE(BikeCamera, VehicleFollowCamera) {
    t.Op("BikeAccelForward", &BikeCamera::BikeAccelForward)
        .Op("BikeAccelBack", &BikeCamera::BikeAccelBack)
        .Op("BikeAccelStop", &BikeCamera::BikeAccelStop)
        .Op("BikeTurnLeft", &BikeCamera::BikeTurnLeft)
        .Op("BikeTurnRight", &BikeCamera::BikeTurnRight)
        .Op("BikeTurnStop", &BikeCamera::BikeTurnStop)
        .Op("BikeHandBrake", &BikeCamera::BikeHandBrake)
        .Op("BikeShift", &BikeCamera::BikeShift);
}

BikeCamera::BikeCamera() {
    distance = 4.5f;
    height = 1.6f;
    lookAtHeight = 1.f;
}

// Looked up on each call, so a new target takes effect at once. The followed object is tried
// before its parents, and null makes the camera's control operations do nothing.
BikeControl* BikeCamera::bike() const {
    GameObject* followed = target.get();
    if (!followed)
        return nullptr;
    if (BikeControl* c = followed->GetComponent<BikeControl>())
        return c;
    return followed->GetComponentInParent<BikeControl>();
}

void BikeCamera::BikeAccelForward(float value) {
    if (BikeControl* b = bike())
        b->accelInput = std::clamp(value, 0.f, 1.f);
}

// Sets the brake input, which near standstill also engages reverse.
void BikeCamera::BikeAccelBack(float value) {
    if (BikeControl* b = bike())
        b->brakeInput = std::clamp(value, 0.f, 1.f);
}

void BikeCamera::BikeAccelStop() {
    if (BikeControl* b = bike()) {
        b->accelInput = 0.f;
        b->brakeInput = 0.f;
    }
}

// Left is the negative side, so 0.5 stores -0.5. Both turn operations write the same field, so the
// last call wins.
void BikeCamera::BikeTurnLeft(float value) {
    if (BikeControl* b = bike())
        b->steerInput = -std::clamp(value, 0.f, 1.f);
}

void BikeCamera::BikeTurnRight(float value) {
    if (BikeControl* b = bike())
        b->steerInput = std::clamp(value, 0.f, 1.f);
}

void BikeCamera::BikeTurnStop() {
    if (BikeControl* b = bike())
        b->steerInput = 0.f;
}

void BikeCamera::BikeHandBrake(float value) {
    if (BikeControl* b = bike())
        b->handbrakeInput = std::clamp(value, 0.f, 1.f);
}

// A value above 0 turns the boost on, and it stays on until a call with 0 or less or until the
// inputs are released.
void BikeCamera::BikeShift(float value) {
    if (BikeControl* b = bike())
        b->shiftInput = value > 0.f;
}

}  // namespace engine
