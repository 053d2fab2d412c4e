#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/physics/physics_types.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Rigidbody;
class PhysicsSystem;

/// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 min{0.f};
    glm::vec3 max{0.f};
    [[nodiscard]] glm::vec3 center() const { return (min + max) * 0.5f; }
    [[nodiscard]] glm::vec3 size() const { return max - min; }
    [[nodiscard]] glm::vec3 extents() const { return (max - min) * 0.5f; }
};

/// The shape of a game object for physics. It is static, or it moves with the nearest Rigidbody on its
/// object or above it (several colliders under one body make one compound body). A trigger collider
/// does not collide; it reports what enters, stays in and leaves it. Layer and tag are those of the
/// collider's own object.
///
/// Fields may be changed at any time: the world picks changes up at the next physics tick (or at the
/// next query), or at once through Refresh.
class Collider : public Behaviour {
    GANGCITY_TYPE(Collider)
    bool isTrigger = false;
    float friction = 0.6f;   ///< combined with the other collider's by average
    float bounciness = 0.f;  ///< combined by average

    /// The body this collider moves with, or null for a static collider.
    [[nodiscard]] Rigidbody* attachedRigidbody() const { return body_; }
    /// The collider's id in the physics world while it is enabled and active, kNoId otherwise.
    [[nodiscard]] ColliderId id() const { return id_; }
    [[nodiscard]] const std::string& tag() const;
    [[nodiscard]] bool CompareTag(std::string_view t) const;
    /// World bounding box (empty at the object's position while the collider is not in the world).
    [[nodiscard]] Bounds bounds() const;
    /// Applies changed fields (shape, trigger flag, material) to the world now.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

    /// The shape from the current fields, in the collider's frame and before scale.
    [[nodiscard]] virtual ShapeDesc Shape() const = 0;
    /// Whether the current fields give `shape` (a check that builds nothing).
    [[nodiscard]] virtual bool ShapeMatches(const ShapeDesc& shape) const = 0;

private:
    friend class PhysicsSystem;
    ColliderId id_ = kNoId;
    Rigidbody* body_ = nullptr;
    PhysicsSystem* system_ = nullptr;  // while registered
    ColliderDesc applied_;           // what the world was given last
    std::uint64_t version_ = ~0ull;  // transform version last synced
    bool failed_ = false;            // the world refused `applied_`
    int rawLayer_ = 0;               // the object's layer as last seen (it may be out of range)
    bool warnedLayer_ = false;
};

class BoxCollider final : public Collider {
    GANGCITY_TYPE(BoxCollider)
    glm::vec3 center{0.f};
    glm::vec3 size{1.f};
    [[nodiscard]] ShapeDesc Shape() const override { return ShapeDesc::Box(size, center); }
    [[nodiscard]] bool ShapeMatches(const ShapeDesc& s) const override {
        return s.type == ShapeType::Box && s.size == size && s.center == center;
    }
};

class SphereCollider final : public Collider {
    GANGCITY_TYPE(SphereCollider)
    glm::vec3 center{0.f};
    float radius = 0.5f;
    [[nodiscard]] ShapeDesc Shape() const override { return ShapeDesc::Sphere(radius, center); }
    [[nodiscard]] bool ShapeMatches(const ShapeDesc& s) const override {
        return s.type == ShapeType::Sphere && s.radius == radius && s.center == center;
    }
};

class CapsuleCollider final : public Collider {
    GANGCITY_TYPE(CapsuleCollider)
    glm::vec3 center{0.f};
    float radius = 0.5f;
    float height = 2.f;  ///< total, both caps included
    int direction = 1;   ///< 0 = x, 1 = y, 2 = z
    [[nodiscard]] ShapeDesc Shape() const override {
        return ShapeDesc::Capsule(radius, height, direction, center);
    }
    [[nodiscard]] bool ShapeMatches(const ShapeDesc& s) const override {
        return s.type == ShapeType::Capsule && s.radius == radius && s.height == height &&
               s.direction == direction && s.center == center;
    }
};

/// A triangle mesh; on a moving (non-kinematic) body only its convex hull can be used.
class MeshCollider final : public Collider {
    GANGCITY_TYPE(MeshCollider)
    std::shared_ptr<const MeshData> sharedMesh;
    bool convex = false;
    [[nodiscard]] ShapeDesc Shape() const override { return ShapeDesc::Mesh(sharedMesh, convex); }
    [[nodiscard]] bool ShapeMatches(const ShapeDesc& s) const override {
        return s.type == ShapeType::Mesh && s.mesh == sharedMesh && s.convex == convex;
    }
};

/// One point of a contact between two colliders.
struct ContactPoint {
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};   ///< pushes the receiving collider away from the other one
    float separation = 0.f;  ///< negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// What OnCollisionEnter/Stay/Exit receive. The data is transient: it lives during the callback only;
/// keep Ref handles, not these pointers.
struct Collision {
    Collider* collider = nullptr;      ///< the other collider
    Rigidbody* rigidbody = nullptr;    ///< the other collider's body, if any
    Collider* thisCollider = nullptr;  ///< the receiving side's collider
    glm::vec3 relativeVelocity{
        0.f};                ///< this side's body velocity minus the other's, before the tick's solve
    glm::vec3 impulse{0.f};  ///< normal impulse of the tick's solve on this side (N·s)
    std::vector<ContactPoint> contacts;  ///< empty on exit

    /// The other collider's object.
    [[nodiscard]] GameObject* gameObject() const;
    /// The other body's transform, or the other collider's when it has no body.
    [[nodiscard]] Transform* transform() const;
};

}  // namespace engine
