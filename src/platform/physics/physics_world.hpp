#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/physics/physics_types.hpp"
#include "platform/physics/wheel_model.hpp"

namespace engine {

/// A physics scene on Bullet: rigid bodies, colliders (solid or trigger), wheels, layers and queries,
/// advanced by a fixed tick the caller supplies. The same calls in the same order give the same
/// results, tick for tick.
///
/// One tick (`Step`): kinematic bodies take their targets and triggers follow their bodies; each awake
/// dynamic body integrates its forces, impulses and gravity, then its drag (velocity *= 1 / (1 +
/// drag·dt)); wheels solve against the ground; Bullet resolves contacts and moves the bodies; then the
/// trigger and contact pairs of the tick are compared with the previous tick's to make Enter, Stay and
/// Exit events, sorted by collider ids.
///
/// Sleeping: a dynamic body slower than 0.05 m/s and 0.05 rad/s for 2 s sleeps (Bullet's deactivation)
/// and is neither integrated nor moved; its wheels are neither solved nor cast and keep their last
/// contact. It wakes when touched by an awake body, pushed by a force (see AddForce), given a velocity
/// above those speeds, moved, made kinematic or dynamic, when what it rests on goes, moves or changes, and when one of its wheels gets
/// a motor torque or a new brake or steer value.
///
/// Errors (unknown ids, bad values) are reported with one log line and ignored; queries on an unknown id
/// return neutral values.
class PhysicsWorld {
public:
    struct Settings {
        glm::vec3 gravity{0.f, -9.81f, 0.f};
        /// Rounds of the wheels' tyre solve per tick.
        int wheelIterations = 8;
    };

    PhysicsWorld();
    explicit PhysicsWorld(const Settings& settings);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;  // owns Bullet objects that point back at it
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Bodies ------------------------------------------------------------------------------------------

    /// Adds a rigid body without colliders. Until colliders are attached it has the inertia of a solid
    /// ball of 0.5 m radius and its centre of mass at its origin.
    [[nodiscard]] BodyId CreateBody(const BodyDesc& desc);
    /// Removes the body and its wheels. Its colliders stay in the world as static colliders at their
    /// current world poses (their pairs are kept).
    void DestroyBody(BodyId id);
    [[nodiscard]] bool HasBody(BodyId id) const;

    /// World pose of the body's frame.
    [[nodiscard]] Pose GetBodyPose(BodyId id) const;
    /// Teleports the body (no velocity is derived from the jump).
    void SetBodyPose(BodyId id, const Pose& pose);
    /// Kinematic bodies: moves to `pose` over the next tick, pushing dynamic bodies on the way. On a
    /// dynamic body this is a teleport.
    void MoveKinematic(BodyId id, const Pose& pose);

    [[nodiscard]] glm::vec3 GetVelocity(BodyId id) const;
    void SetVelocity(BodyId id, glm::vec3 velocity);
    [[nodiscard]] glm::vec3 GetAngularVelocity(BodyId id) const;  ///< rad/s, world
    void SetAngularVelocity(BodyId id, glm::vec3 angularVelocity);
    /// Velocity of the body's material at a world point (m/s).
    [[nodiscard]] glm::vec3 GetPointVelocity(BodyId id, glm::vec3 worldPoint) const;

    /// Forces act at the next tick (see ForceMode). Dynamic bodies only. At that tick they wake the body
    /// (and keep it awake) when they change its speed by more than half the sleeping threshold; a
    /// sleeping body does not feel weaker ones.
    void AddForce(BodyId id, glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(BodyId id, glm::vec3 force, glm::vec3 worldPoint,
                            ForceMode mode = ForceMode::Force);
    /// Torque in N·m (or the matching unit of `mode`), world axes.
    void AddTorque(BodyId id, glm::vec3 torque, ForceMode mode = ForceMode::Force);

    [[nodiscard]] float GetMass(BodyId id) const;
    void SetMass(BodyId id, float mass);
    [[nodiscard]] float GetDrag(BodyId id) const;
    void SetDrag(BodyId id, float drag);
    [[nodiscard]] float GetAngularDrag(BodyId id) const;
    void SetAngularDrag(BodyId id, float drag);
    [[nodiscard]] bool GetUseGravity(BodyId id) const;
    void SetUseGravity(BodyId id, bool useGravity);
    [[nodiscard]] bool IsKinematic(BodyId id) const;
    void SetKinematic(BodyId id, bool kinematic);
    [[nodiscard]] std::uint32_t GetConstraints(BodyId id) const;
    void SetConstraints(BodyId id, std::uint32_t constraints);

    /// Centre of mass in the body's frame. Automatic (the colliders' volume-weighted centre) until set.
    [[nodiscard]] glm::vec3 GetCenterOfMass(BodyId id) const;
    /// Fixes the centre of mass in the body's frame; the inertia tensor is kept.
    void SetCenterOfMass(BodyId id, glm::vec3 localCenter);
    /// Returns to the automatic centre of mass.
    void ResetCenterOfMass(BodyId id);
    [[nodiscard]] glm::vec3 GetWorldCenterOfMass(BodyId id) const;
    /// Principal moments of inertia (kg·m²) along the body's axes; computed from the colliders (each
    /// weighted by its volume) until set.
    [[nodiscard]] glm::vec3 GetInertiaTensor(BodyId id) const;
    void SetInertiaTensor(BodyId id, glm::vec3 inertia);
    void ResetInertiaTensor(BodyId id);

    [[nodiscard]] bool IsSleeping(BodyId id) const;
    void WakeUp(BodyId id);
    void Sleep(BodyId id);
    [[nodiscard]] void* GetBodyUser(BodyId id) const;

    // Colliders ---------------------------------------------------------------------------------------

    /// Adds a collider (static, or on `desc.body`). Invalid sizes are logged and clamped to 1 mm.
    [[nodiscard]] ColliderId CreateCollider(const ColliderDesc& desc);
    /// Removes the collider. Its trigger and contact pairs end silently: no Exit event follows.
    void DestroyCollider(ColliderId id);
    /// Rebuilds the collider from `desc` under the same id (shape, body, layer, trigger flag may all
    /// change). Its pairs end silently, as with DestroyCollider.
    void UpdateCollider(ColliderId id, const ColliderDesc& desc);
    [[nodiscard]] bool HasCollider(ColliderId id) const;
    [[nodiscard]] const ColliderDesc* GetColliderDesc(ColliderId id) const;
    /// Moves the collider: its world pose when static, its pose in the body's frame otherwise.
    void SetColliderPose(ColliderId id, const Pose& pose);
    void SetColliderLayer(ColliderId id, int layer);
    /// World pose of the collider's frame (not including the shape's centre offset).
    [[nodiscard]] Pose GetColliderWorldPose(ColliderId id) const;
    /// World-space bounding box of the collider.
    void GetColliderBounds(ColliderId id, glm::vec3& min, glm::vec3& max) const;

    // Layers ------------------------------------------------------------------------------------------

    /// Whether colliders on layers `a` and `b` collide (and overlap as triggers). All pairs do by default.
    void SetLayerCollision(int a, int b, bool collide);
    [[nodiscard]] bool GetLayerCollision(int a, int b) const;

    /// World gravity in m/s², applied to bodies that use gravity from the next tick on.
    [[nodiscard]] glm::vec3 GetGravity() const;
    void SetGravity(glm::vec3 gravity);

    // Time --------------------------------------------------------------------------------------------

    /// Advances the world by `dt` seconds (the caller's fixed tick, e.g. 0.02).
    void Step(float dt);
    /// Trigger pair changes of the last Step (and of ForceTriggerOverlap calls since). Valid until the
    /// next Step; do not keep references across it.
    [[nodiscard]] const std::vector<TriggerEvent>& TriggerEvents() const;
    /// Contact pair changes of the last Step. Valid until the next Step.
    [[nodiscard]] const std::vector<ContactEvent>& ContactEvents() const;
    /// Declares `other` inside (or outside) `trigger` without moving either. Inside: later ticks report
    /// Stay until a matching call with false or until the colliders really overlap and then part.
    /// Outside: no Enter follows while they still overlap. Returns true when this changed the state;
    /// the matching event is returned in `event` (it is not added to TriggerEvents).
    bool ForceTriggerOverlap(ColliderId other, ColliderId trigger, bool inside,
                             TriggerEvent* event = nullptr);
    /// True while the pair counts as overlapping (for a trigger pair).
    [[nodiscard]] bool IsTriggerOverlapping(ColliderId a, ColliderId b) const;

    // Queries -----------------------------------------------------------------------------------------
    // Directions need not be unit length; a zero direction, a negative or NaN distance finds nothing.
    // A query reports colliders on the layers of `layerMask` and triggers only when asked; it does not
    // see a collider from inside (rays and casts starting in a shape skip that shape).

    /// The nearest hit of a ray of `maxDistance` metres.
    [[nodiscard]] bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, QueryHit& hit,
                               std::uint32_t layerMask = kAllLayers,
                               QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Every hit of the ray, nearest first (ties by collider id).
    [[nodiscard]] std::vector<QueryHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                   std::uint32_t layerMask = kAllLayers,
                                                   QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// The nearest hit of each ray of a bundle, as Raycast finds it, into `hits` (collider kNoId where a
    /// ray hits nothing; `hits` holds at least as many entries as `rays`). The broadphase is walked once,
    /// over the box around every ray, so a bundle of short rays close together (a car's sensors, its
    /// wheels) costs about one query. Returns how many rays hit.
    int RaycastEach(std::span<const RayQuery> rays, std::span<QueryHit> hits, std::uint32_t layerMask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Sweeps a sphere of `radius` from `origin`; `distance` is how far its centre travelled.
    [[nodiscard]] bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                  QueryHit& hit, std::uint32_t layerMask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Sweeps a box of `halfExtents`, turned by `orientation`, from `center`.
    [[nodiscard]] bool BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction,
                               glm::quat orientation, float maxDistance, QueryHit& hit,
                               std::uint32_t layerMask = kAllLayers,
                               QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Sweeps a capsule whose cap centres are `point1` and `point2`.
    [[nodiscard]] bool CapsuleCast(glm::vec3 point1, glm::vec3 point2, float radius, glm::vec3 direction,
                                   float maxDistance, QueryHit& hit, std::uint32_t layerMask = kAllLayers,
                                   QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Colliders overlapping the sphere, by id.
    [[nodiscard]] std::vector<ColliderId> OverlapSphere(glm::vec3 center, float radius,
                                                        std::uint32_t layerMask = kAllLayers,
                                                        QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Colliders overlapping the box, by id.
    [[nodiscard]] std::vector<ColliderId> OverlapBox(glm::vec3 center, glm::vec3 halfExtents,
                                                     glm::quat orientation,
                                                     std::uint32_t layerMask = kAllLayers,
                                                     QueryTriggers triggers = QueryTriggers::Ignore) const;

    // Wheels ------------------------------------------------------------------------------------------

    /// Adds a wheel to a body. The returned id stays valid until DestroyWheel or the body's removal.
    [[nodiscard]] WheelId CreateWheel(BodyId body, const WheelSettings& settings);
    void DestroyWheel(WheelId id);
    /// The wheel, or null for an unknown id. The pointer is valid until the wheel is destroyed.
    [[nodiscard]] WheelModel* Wheel(WheelId id);
    [[nodiscard]] const WheelModel* Wheel(WheelId id) const;

    // Diagnostics -------------------------------------------------------------------------------------

    /// A hash of every body's pose and velocities and every wheel's spin, for determinism checks.
    [[nodiscard]] std::uint64_t StateHash() const;
    [[nodiscard]] std::size_t BodyCount() const;
    [[nodiscard]] std::size_t ColliderCount() const;
    /// Levels of the deeper of the broadphase's two trees (moving and resting objects): what a query
    /// walks down at most.
    [[nodiscard]] int BroadphaseDepth() const;

    /// The Bullet side, defined in physics_world.cpp.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
