#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// A camera rig that trails a vehicle: it keeps `distance` metres behind the target's heading and
/// `height` metres above it, looks at a point `lookAtHeight` above the target and tilts a further
/// `pitchAngle` degrees down. Heading and position ease towards their goals (exponentially, at the
/// damping rates per second; 0 or less snaps). Only the target's heading is followed, not its pitch or
/// roll, so a tilting helicopter or a car on a ramp does not rock the view.
///
/// The rig moves its own object in LateUpdate (after physics and the frame's logic); the engine Camera
/// sits on the same object or a child. Without a target it stays where it is.
class VehicleFollowCamera : public Behaviour {
    GANGCITY_TYPE(VehicleFollowCamera)
    Ref<GameObject> target;
    float distance = 6.f;
    float height = 2.f;
    /// Extra downward tilt, degrees (negative looks up).
    float pitchAngle = 0.f;
    float lookAtHeight = 1.f;
    /// Per second; larger follows more tightly.
    float positionDamping = 10.f;
    float rotationDamping = 5.f;

    /// Follows `newTarget` from now on and jumps straight to its place behind it (null stops following).
    void SetTarget(GameObject* newTarget);
    /// Jumps to the goal pose at once.
    void Snap();

    void OnEnable() override { snapNext_ = true; }
    void LateUpdate() override;

protected:
    /// The heading to look along, degrees clockwise from world +z seen from above.
    [[nodiscard]] virtual float GoalHeading(const GameObject& followed) const;
    /// Metres added to `distance` this frame.
    [[nodiscard]] virtual float ExtraDistance() const { return 0.f; }
    /// The yaw the rig uses now, degrees.
    [[nodiscard]] float currentHeading() const { return heading_; }

private:
    void Place(float dt);

    float heading_ = 0.f;
    bool snapNext_ = true;
};

/// The helicopter's follow camera: a vehicle follow camera further back and higher up that pulls back
/// as the helicopter speeds up.
class HelicopterCamera : public VehicleFollowCamera {
    GANGCITY_TYPE(HelicopterCamera)
    /// Extra metres of distance per m/s of the target's speed.
    float speedPullBack = 0.15f;
    /// Upper bound of the extra distance, metres.
    float maxPullBack = 8.f;

    HelicopterCamera();
    void LateUpdate() override;

protected:
    [[nodiscard]] float ExtraDistance() const override;

private:
    glm::vec3 lastTarget_{0.f};
    bool primed_ = false;
    float smoothedSpeed_ = 0.f;
};

/// The tank's camera: follows the tank's hull and lets the player orbit around it (`Look`), so the
/// turret can aim where the camera looks.
class TankCamera : public VehicleFollowCamera {
    GANGCITY_TYPE(TankCamera)
    /// Degrees of orbit per unit of look input.
    float lookSensitivity = 1.f;

    TankCamera();
    /// Orbits the camera by `degrees` around the tank (positive turns right).
    void Look(float degrees) { orbit_ += degrees * lookSensitivity; }
    /// Back behind the hull.
    void ResetOrbit() { orbit_ = 0.f; }
    [[nodiscard]] float orbit() const { return orbit_; }

protected:
    [[nodiscard]] float GoalHeading(const GameObject& followed) const override;

private:
    float orbit_ = 0.f;
};

/// Degrees clockwise (seen from above) from world +z to the horizontal part of `forward`; 0 when it has
/// none.
[[nodiscard]] float HeadingDegrees(glm::vec3 forward);

}  // namespace engine
