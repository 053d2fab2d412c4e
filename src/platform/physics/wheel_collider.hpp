#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/behaviour.hpp"
#include "platform/physics/friction_curve.hpp"
#include "platform/physics/physics_types.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Collider;
class Rigidbody;
class PhysicsSystem;
class WheelModel;

/// The suspension's spring: stiffness (N/m), damper (N·s/m) and where along the travel it is relaxed
/// (0 = fully extended, 1 = fully compressed).
struct JointSpring {
    float spring = 35000.f;
    float damper = 4500.f;
    float targetPosition = 0.5f;
};

/// A grounded wheel's contact, as of the last physics tick.
struct WheelHit {
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};
    glm::vec3 forwardDir{0.f};
    glm::vec3 sidewaysDir{0.f};
    float force = 0.f;             ///< suspension force, N
    float forwardSlip = 0.f;       ///< m/s of sliding along forwardDir
    float sidewaysSlip = 0.f;      ///< m/s of sliding along sidewaysDir
    Collider* collider = nullptr;  ///< the ground; valid during the frame only
};

/// A wheel of the nearest Rigidbody on this object or above it, driven by the engine's wheel model
/// (see WheelModel). The wheel's suspension hangs from this object's position (plus `center`) along
/// its −y axis and it rolls along its +z axis. Fields are read every physics tick, after FixedUpdate.
class WheelCollider : public Behaviour {
    GANGCITY_TYPE(WheelCollider)
    glm::vec3 center{0.f};            ///< offset of the suspension top in this object's frame
    float radius = 0.5f;              ///< m
    float mass = 20.f;                ///< kg
    float suspensionDistance = 0.3f;  ///< m of travel
    float wheelDampingRate = 0.25f;   ///< N·m·s of bearing friction
    JointSpring suspensionSpring;
    FrictionCurve forwardFriction{1.f, 1.f, 3.f, 0.6f, 1.f};
    FrictionCurve sidewaysFriction{0.5f, 1.f, 2.f, 0.75f, 1.f};
    float motorTorque = 0.f;  ///< N·m, positive drives forward
    float brakeTorque = 0.f;  ///< N·m
    float steerAngle = 0.f;   ///< degrees; positive turns towards +x

    /// Measured wheel speed in revolutions per minute (0 while not on a body).
    [[nodiscard]] float rpm() const;
    [[nodiscard]] bool isGrounded() const;
    /// Fills `hit` and returns true when the wheel touched ground in the last tick.
    [[nodiscard]] bool GetGroundHit(WheelHit& hit) const;
    /// The wheel's centre and rotation (steer and spin included), world.
    void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
    [[nodiscard]] Rigidbody* attachedRigidbody() const { return body_; }
    [[nodiscard]] WheelId id() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    [[nodiscard]] const WheelModel* Model() const;
    WheelId id_ = kNoId;
    Rigidbody* body_ = nullptr;
    PhysicsSystem* system_ = nullptr;  // while on a body
    bool warned_ = false;
};

}  // namespace engine
