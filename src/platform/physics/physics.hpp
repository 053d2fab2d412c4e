#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/physics/physics_types.hpp"

namespace engine {

class Collider;
class GameObject;
class PhysicsWorld;
class Rigidbody;
class Transform;

/// A query hit. The pointers are valid during the current frame only; keep Ref handles across frames.
struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  ///< the collider's body, if any
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};  ///< surface normal at the hit, facing the query
    float distance = 0.f;   ///< metres along the query's direction

    [[nodiscard]] GameObject* gameObject() const;
    /// The body's transform, or the collider's when it has no body.
    [[nodiscard]] Transform* transform() const;
};

/// The scene's physics as rules code uses it: queries, layer collisions, gravity and scripted trigger
/// entries, on the current engine's PhysicsSystem. Queries see objects where their transforms are now.
/// Directions need not be unit length; a zero direction or a negative distance finds nothing. Triggers
/// are seen only when `queryTriggers` is true.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// True when a ray of `maxDistance` metres hits something on the layers of `layerMask`.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kAllLayers, bool queryTriggers = false);
    /// As above, filling `hit` with the nearest hit.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kAllLayers, bool queryTriggers = false);
    /// Raycast for each ray of a bundle, walking the scene once for all of them: `hits[i]` is ray i's
    /// nearest hit, its collider null where the ray hits nothing. Returns how many rays hit.
    static int RaycastEach(std::span<const RayQuery> rays, std::span<RaycastHit> hits,
                           std::uint32_t layerMask = kAllLayers, bool queryTriggers = false);
    /// Every collider on the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance = kInfinity,
                                              std::uint32_t layerMask = kAllLayers,
                                              bool queryTriggers = false);
    /// Sweeps a sphere; `hit.distance` is how far its centre travelled.
    static bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, std::uint32_t layerMask = kAllLayers,
                           bool queryTriggers = false);
    /// Sweeps a box of `halfExtents` turned by `orientation`.
    static bool BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, RaycastHit& hit,
                        glm::quat orientation = glm::quat(1.f, 0.f, 0.f, 0.f), float maxDistance = kInfinity,
                        std::uint32_t layerMask = kAllLayers, bool queryTriggers = false);
    /// Sweeps a capsule whose cap centres are `point1` and `point2`.
    static bool CapsuleCast(glm::vec3 point1, glm::vec3 point2, float radius, glm::vec3 direction,
                            RaycastHit& hit, float maxDistance = kInfinity,
                            std::uint32_t layerMask = kAllLayers, bool queryTriggers = false);
    /// Colliders overlapping the sphere, in the order they were made.
    static std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius,
                                                std::uint32_t layerMask = kAllLayers,
                                                bool queryTriggers = false);
    static std::vector<Collider*> OverlapBox(glm::vec3 center, glm::vec3 halfExtents,
                                             glm::quat orientation = glm::quat(1.f, 0.f, 0.f, 0.f),
                                             std::uint32_t layerMask = kAllLayers,
                                             bool queryTriggers = false);

    /// Stops (or restores) collisions and trigger overlaps between two layers.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    [[nodiscard]] static bool GetIgnoreLayerCollision(int layer1, int layer2);
    [[nodiscard]] static glm::vec3 gravity();
    static void SetGravity(glm::vec3 gravity);

    /// Makes `collider` enter (or leave) the trigger volume `trigger` without moving it: the callbacks
    /// run now, and no second enter follows while the shapes really overlap. Returns whether the state
    /// changed.
    static bool SimulateTriggerEnter(Collider& collider, Collider& trigger);
    static bool SimulateTriggerExit(Collider& collider, Collider& trigger);

    /// Takes all changed transforms into the physics world now.
    static void SyncTransforms();
    /// The underlying world, for tools and tests.
    [[nodiscard]] static PhysicsWorld& World();
};

}  // namespace engine
