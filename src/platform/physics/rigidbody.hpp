#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <optional>

#include "platform/behaviour.hpp"
#include "platform/physics/physics_types.hpp"
#include "platform/reflect.hpp"

namespace engine {

class PhysicsSystem;

/// Puts its object under physics: gravity, forces, drag and collisions move it, and every physics tick
/// the body's pose is written to the object's transform. Colliders on the object and on its children
/// (down to the next Rigidbody) form its shape. A kinematic body is moved by its transform (or
/// MovePosition) and pushes dynamic bodies without being pushed.
///
/// The settings below may be written at any time; the world takes them at the next physics tick, or at
/// once through the matching setter. Velocities and forces act on the world directly.
class Rigidbody : public Behaviour {
    GANGCITY_TYPE(Rigidbody)
    float mass = 1.f;  ///< kg
    float drag = 0.f;  ///< velocity *= 1 / (1 + drag·dt) each tick
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    std::uint32_t constraints = kFreezeNone;  ///< BodyConstraints bits

    void SetMass(float kg);
    void SetDrag(float value);
    void SetAngularDrag(float value);
    void SetUseGravity(bool value);
    void SetKinematic(bool value);
    void SetConstraints(std::uint32_t bits);
    [[nodiscard]] bool freezeRotation() const { return (constraints & kFreezeRotation) == kFreezeRotation; }
    void SetFreezeRotation(bool freeze);

    /// m/s, world.
    [[nodiscard]] glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 v);
    /// rad/s, world.
    [[nodiscard]] glm::vec3 angularVelocity() const;
    void SetAngularVelocity(glm::vec3 w);
    /// Centre of mass in the object's frame; automatic until set.
    [[nodiscard]] glm::vec3 centerOfMass() const;
    void SetCenterOfMass(glm::vec3 local);
    void ResetCenterOfMass();
    [[nodiscard]] glm::vec3 worldCenterOfMass() const;
    [[nodiscard]] glm::vec3 inertiaTensor() const;
    /// The body's pose as of the last tick (the transform's while the body is not in the world).
    [[nodiscard]] glm::vec3 position() const;
    [[nodiscard]] glm::quat rotation() const;
    /// Kinematic bodies: move there over the next tick, pushing what is in the way. Dynamic bodies are
    /// placed there.
    void MovePosition(glm::vec3 position);
    void MoveRotation(glm::quat rotation);

    /// Forces act at the next tick (see ForceMode); ignored on kinematic bodies.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    /// A force in the object's own axes.
    void AddRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    [[nodiscard]] glm::vec3 GetPointVelocity(glm::vec3 worldPoint) const;

    [[nodiscard]] bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    /// The body's id in the physics world while it is enabled and active, kNoId otherwise.
    [[nodiscard]] BodyId id() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    struct Applied {
        float mass, drag, angularDrag;
        bool useGravity, isKinematic;
        std::uint32_t constraints;
    };
    [[nodiscard]] Applied Settings() const {
        return {mass, drag, angularDrag, useGravity, isKinematic, constraints};
    }
    [[nodiscard]] class PhysicsWorld* World() const;

    BodyId id_ = kNoId;
    PhysicsSystem* system_ = nullptr;  // while registered
    Applied applied_{};
    std::uint64_t version_ = ~0ull;
    glm::vec3 pendingVelocity_{0.f};
    glm::vec3 pendingAngularVelocity_{0.f};
    std::optional<glm::vec3> centerOfMass_;
    Pose written_;  // the pose last written to the transform
};

}  // namespace engine
