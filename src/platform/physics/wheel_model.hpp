#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

#include "platform/physics/friction_curve.hpp"
#include "platform/physics/physics_types.hpp"

namespace engine {

/// Geometry and tuning of one wheel. May be changed between ticks; takes effect at the next tick.
struct WheelSettings {
    /// Top of the suspension in the body's frame: the wheel's centre when fully compressed. Fully
    /// extended, the centre hangs `suspensionDistance` below it.
    glm::vec3 localPosition{0.f};
    /// The wheel's frame in the body's frame: the suspension works along its y axis, the wheel rolls
    /// along its z axis and its axle is its x axis.
    glm::quat localRotation{1.f, 0.f, 0.f, 0.f};
    float radius = 0.5f;              ///< m
    float mass = 20.f;                ///< kg; the wheel's spin inertia is 0.5·mass·radius²
    float suspensionDistance = 0.3f;  ///< m of travel
    float spring = 35000.f;           ///< N/m
    float damper = 4500.f;            ///< N·s/m
    /// Where along the travel the spring is relaxed: 0 = fully extended, 1 = fully compressed.
    float targetPosition = 0.5f;
    /// N·m·s: bearing friction that slows a freely spinning wheel.
    float wheelDampingRate = 0.25f;
    FrictionCurve forwardFriction{1.f, 1.f, 3.f, 0.6f, 1.f};
    FrictionCurve sidewaysFriction{0.5f, 1.f, 2.f, 0.75f, 1.f};
    /// Layers the suspension ray can stand on. It never hits triggers or the wheel's own body.
    std::uint32_t layerMask = kAllLayers;
};

/// Where and how hard a grounded wheel touches the ground, as of the last tick.
struct WheelContact {
    glm::vec3 point{0.f};        ///< contact point, world
    glm::vec3 normal{0.f};       ///< ground normal, world
    glm::vec3 forwardDir{0.f};   ///< rolling direction in the ground plane
    glm::vec3 sidewaysDir{0.f};  ///< towards the wheel's +x in the ground plane
    float force = 0.f;           ///< suspension force, N (the tyre's load)
    float forwardSlip = 0.f;     ///< rim speed minus ground speed along forwardDir after the solve, m/s
    float sidewaysSlip = 0.f;    ///< ground speed along sidewaysDir after the solve, m/s
    ColliderId collider = kNoId;
    BodyId body = kNoId;   ///< the ground's body, kNoId for static ground
    void* user = nullptr;  ///< the ground collider's `user`
};

/// One wheel on a rigid body: a ray suspension with spring and damper, a spinning wheel driven by
/// motor and brake torque, and a tyre whose forward and sideways forces follow friction curves.
///
/// Each tick (after the body's forces, before the contact solve) the suspension ray is cast along the
/// wheel's −y from `localPosition`, `suspensionDistance + radius` long. A hit gives the spring force
/// and the damper force (from how fast the suspension moved since the last tick); the ground pushes the
/// body with their sum along its normal, and that sum is the tyre's load. A bottomed-out suspension
/// acts as a hard stop. The tyre then acts as friction between contact patch and ground, limited by
/// the curves at the slip the tick would have without it: it never pushes harder than would stop the
/// sliding within the tick, and below about 1 m/s of sliding it holds up to the curve's peak, so a
/// braked car stands still on a slope. Forward and sideways forces share the grip (an ellipse through
/// both curves' peaks). The wheel's spin follows motor torque, brake torque (which can hold it locked)
/// and the tyre's reaction, with an inertia of 0.5·mass·radius².
///
/// Owned by its PhysicsWorld; the world's `Wheel(id)` pointer stays valid until DestroyWheel.
class WheelModel {
public:
    WheelSettings settings;
    float motorTorque = 0.f;  ///< N·m about the axle; positive drives forward (+z)
    float brakeTorque = 0.f;  ///< N·m, at most this much opposes the spin; negative reads as 0
    float steerAngle = 0.f;   ///< degrees about the wheel frame's y; positive turns towards +x

    WheelModel(const WheelModel&) = delete;  // the world hands out pointers to its wheels
    WheelModel& operator=(const WheelModel&) = delete;

    /// Measured wheel speed in revolutions per minute, positive when rolling forward.
    [[nodiscard]] float rpm() const;
    /// Spin in radians per second.
    [[nodiscard]] float angularVelocity() const { return omega_; }
    /// Sets the spin (rad/s), for resets.
    void SetAngularVelocity(float omega) { omega_ = omega; }
    [[nodiscard]] bool isGrounded() const { return grounded_; }
    /// Fills `hit` and returns true when the wheel touched ground in the last tick.
    [[nodiscard]] bool GetGroundHit(WheelContact& hit) const;
    /// Travel used by the suspension in the last tick, 0 … suspensionDistance (m).
    [[nodiscard]] float compression() const { return compression_; }
    /// The wheel's centre and rotation (steer and spin included), world, as of the end of the last tick.
    void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
    [[nodiscard]] BodyId body() const { return body_; }
    /// Spin inertia in kg·m², from the current settings.
    [[nodiscard]] float inertia() const;

private:
    friend class WheelSolver;
    friend class PhysicsWorld;
    explicit WheelModel(BodyId body) : body_(body) {}

    BodyId body_;
    float omega_ = 0.f;
    float spin_ = 0.f;  // radians, wrapped
    bool grounded_ = false;
    float compression_ = 0.f;
    float centerDrop_ = 0.f;       // distance of the wheel's centre below the suspension top
    float lastCompression_ = 0.f;  // unclamped, for the damper
    bool wasGrounded_ = false;
    WheelContact hit_;
    glm::vec3 worldPosition_{0.f};
    glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    bool warned_ = false;
    // The inputs of the last solve: a sleeping body wakes when they change.
    float solvedMotor_ = 0.f;
    float solvedBrake_ = 0.f;
    float solvedSteer_ = 0.f;
};

}  // namespace engine
