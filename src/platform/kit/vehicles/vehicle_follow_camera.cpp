/*
 * Places a camera rig behind a followed object, easing its heading and position, and aims it at a
 * point above that object. Place does the work for both per-frame updates and snaps; a pending
 * snap flag makes it jump instead of ease. The helicopter variant measures the target's speed to
 * pull back further, and the tank variant adds an orbit angle to the heading being followed.
 */
#include "platform/kit/vehicles/vehicle_math.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"

namespace engine {

namespace {

using namespace vehicle_math;

/// The easing factor of a damping rate over `dt` seconds: 1 snaps.
float Ease(float damping, float dt) {
    // The exponential makes easing independent of frame rate: two steps of half the time cover as
    // much as one whole step. A damping of 3 over 1/60 s closes about 4.9% of the gap.
    return damping <= 0.f ? 1.f : 1.f - std::exp(-damping * dt);
}

glm::vec3 HeadingDirection(float degrees) {
    const float r = glm::radians(degrees);
    return {std::sin(r), 0.f, std::cos(r)};
}

}  // namespace

float HeadingDegrees(glm::vec3 forward) {
    // A vector pointing straight up or down has no heading, so it yields 0. Otherwise +z gives 0
    // and +x gives 90.
    if (std::abs(forward.x) < 1e-6f && std::abs(forward.z) < 1e-6f)
        return 0.f;
    return glm::degrees(std::atan2(forward.x, forward.z));
}

GANGCITY_DESCRIBE(VehicleFollowCamera, Behaviour) {
    t.Field("target", &VehicleFollowCamera::target)
        .Field("distance", &VehicleFollowCamera::distance)
        .Field("height", &VehicleFollowCamera::height)
        .Field("pitchAngle", &VehicleFollowCamera::pitchAngle)
        .Field("lookAtHeight", &VehicleFollowCamera::lookAtHeight)
        .Field("positionDamping", &VehicleFollowCamera::positionDamping)
        .Field("rotationDamping", &VehicleFollowCamera::rotationDamping)
        .Op("Snap", &VehicleFollowCamera::Snap);
}

void VehicleFollowCamera::SetTarget(GameObject* newTarget) {
    target = newTarget;
    snapNext_ = true;
    if (newTarget)
        Snap();
}

// The zero time step is harmless because a snap bypasses the easing.
void VehicleFollowCamera::Snap() {
    snapNext_ = true;
    Place(0.f);
}

float VehicleFollowCamera::GoalHeading(const GameObject& followed) const {
    return HeadingDegrees(followed.transform().forward());
}

void VehicleFollowCamera::LateUpdate() {
    Place(Time::deltaTime());
}

void VehicleFollowCamera::Place(float dt) {
    GameObject* followed = target.get();
    // Returning before the flag is cleared keeps a snap pending until there is a target.
    if (!followed)
        return;
    const bool snap = snapNext_;
    snapNext_ = false;
    const float goal = GoalHeading(*followed);
    // Easing the wrapped difference turns the short way: from 170 towards -170 the heading moves
    // through 180, not back through 0.
    heading_ = snap ? goal : WrapDegrees(heading_ + WrapDegrees(goal - heading_) * Ease(rotationDamping, dt));

    const glm::vec3 anchor = followed->transform().position();
    const glm::vec3 goalPosition =
        anchor - HeadingDirection(heading_) * (distance + ExtraDistance()) + glm::vec3(0.f, height, 0.f);
    Transform& rig = transform();
    const glm::vec3 position =
        snap ? goalPosition : glm::mix(rig.position(), goalPosition, Ease(positionDamping, dt));
    rig.SetPosition(position);

    const glm::vec3 lookPoint = anchor + glm::vec3(0.f, lookAtHeight, 0.f);
    glm::vec3 view = lookPoint - position;
    // With the rig on the look point there is no direction to derive, so the followed heading is
    // used.
    if (glm::length(view) < 1e-4f)
        view = HeadingDirection(heading_);
    const float yaw = glm::degrees(std::atan2(view.x, view.z));
    const float level = glm::length(glm::vec2(view.x, view.z));
    // The angle is taken from the eased position, so the rig keeps aiming at the look point while
    // it lags behind. Settled 3.5 m up and 9 m back with a look height of 2, it looks down about
    // 9.5 degrees before pitchAngle is added.
    const float pitch = glm::degrees(std::atan2(-view.y, level)) + pitchAngle;
    // Left-handed yaw about +y, then pitch about the rig's right axis (positive looks down).
    rig.SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0.f, 1.f, 0.f)) *
                    glm::angleAxis(glm::radians(pitch), glm::vec3(1.f, 0.f, 0.f)));
}

GANGCITY_DESCRIBE(HelicopterCamera, VehicleFollowCamera) {
    t.Field("speedPullBack", &HelicopterCamera::speedPullBack)
        .Field("maxPullBack", &HelicopterCamera::maxPullBack);
}

HelicopterCamera::HelicopterCamera() {
    distance = 14.f;
    height = 5.f;
    lookAtHeight = 1.5f;
    positionDamping = 6.f;
    rotationDamping = 3.f;
}

void HelicopterCamera::LateUpdate() {
    if (GameObject* followed = target.get()) {
        const glm::vec3 p = followed->transform().position();
        const float dt = Time::deltaTime();
        // The first frame has no earlier position to compare with, and a zero time step would
        // divide by zero; both only record the position.
        if (primed_ && dt > 0.f) {
            const float speed = glm::length(p - lastTarget_) / dt;
            smoothedSpeed_ += (speed - smoothedSpeed_) * (1.f - std::exp(-2.f * dt));
        }
        primed_ = true;
        lastTarget_ = p;
    }
    // Runs last so that the placement uses this frame's smoothed speed.
    VehicleFollowCamera::LateUpdate();
}

float HelicopterCamera::ExtraDistance() const {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    return std::clamp(speedPullBack * smoothedSpeed_, 0.f, std::max(0.f, maxPullBack));
}

GANGCITY_DESCRIBE(TankCamera, VehicleFollowCamera) {
    t.Field("lookSensitivity", &TankCamera::lookSensitivity)
        .Op("Look", &TankCamera::Look)
        .Op("ResetOrbit", &TankCamera::ResetOrbit)
        .Op("orbit", &TankCamera::orbit);
}

TankCamera::TankCamera() {
    distance = 9.f;
    height = 3.5f;
    lookAtHeight = 2.f;
}

// The sum may leave the ±180 range; Place wraps the difference to it.
float TankCamera::GoalHeading(const GameObject& followed) const {
    return HeadingDegrees(followed.transform().forward()) + orbit_;
}

}  // namespace engine
