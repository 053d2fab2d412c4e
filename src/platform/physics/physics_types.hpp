#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// Handles into a PhysicsWorld. 0 is "none"; ids are never reused within a world, so a stale id reads
/// as absent rather than naming a newer object.
using BodyId = std::uint32_t;
using ColliderId = std::uint32_t;
using WheelId = std::uint32_t;
inline constexpr std::uint32_t kNoId = 0;

/// Layers are 0..31; a layer mask has bit `1 << layer` set for every layer it includes.
inline constexpr int kLayerCount = 32;
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

/// How AddForce and friends treat their argument.
enum class ForceMode {
    Force,           ///< newtons, spread over the next tick (scaled by mass)
    Acceleration,    ///< m/s², spread over the next tick (mass ignored)
    Impulse,         ///< N·s, applied at the next tick (scaled by mass)
    VelocityChange,  ///< m/s, applied at the next tick (mass ignored)
};

/// Whether a query reports trigger volumes.
enum class QueryTriggers { Ignore, Collide };

/// A position and rotation in metres and a unit quaternion.
struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

/// Triangle soup for mesh colliders. Shared so many colliders can use one mesh; the world copies what
/// it needs when the collider is made, so the data may be released afterwards.
struct MeshData {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;  ///< three per triangle
};

enum class ShapeType { Box, Sphere, Capsule, Mesh };

/// The geometry of one collider, in the collider's own frame (before scale).
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    glm::vec3 center{0.f};                 ///< offset of the shape from the collider's origin
    glm::vec3 size{1.f};                   ///< box: full edge lengths
    float radius = 0.5f;                   ///< sphere and capsule
    float height = 2.f;                    ///< capsule: total length including both caps
    int direction = 1;                     ///< capsule axis: 0 = x, 1 = y, 2 = z
    std::shared_ptr<const MeshData> mesh;  ///< mesh only
    bool convex = false;                   ///< mesh: use the convex hull (required on dynamic bodies)

    static ShapeDesc Box(glm::vec3 size, glm::vec3 center = glm::vec3(0.f)) {
        ShapeDesc s;
        s.type = ShapeType::Box;
        s.size = size;
        s.center = center;
        return s;
    }
    static ShapeDesc Sphere(float radius, glm::vec3 center = glm::vec3(0.f)) {
        ShapeDesc s;
        s.type = ShapeType::Sphere;
        s.radius = radius;
        s.center = center;
        return s;
    }
    static ShapeDesc Capsule(float radius, float height, int direction = 1,
                             glm::vec3 center = glm::vec3(0.f)) {
        ShapeDesc s;
        s.type = ShapeType::Capsule;
        s.radius = radius;
        s.height = height;
        s.direction = direction;
        s.center = center;
        return s;
    }
    static ShapeDesc Mesh(std::shared_ptr<const MeshData> mesh, bool convex = false) {
        ShapeDesc s;
        s.type = ShapeType::Mesh;
        s.mesh = std::move(mesh);
        s.convex = convex;
        return s;
    }
};

/// A collider to add to a world. Without a body it is static and `pose` is its world pose; with a body
/// it moves with the body and `pose` is relative to the body's frame (the frame of the body's object,
/// not its centre of mass).
struct ColliderDesc {
    ShapeDesc shape;
    Pose pose;
    glm::vec3 scale{1.f};  ///< scale of the collider's object, applied to the shape
    BodyId body = kNoId;
    int layer = 0;
    bool isTrigger = false;
    float friction = 0.6f;   ///< combined with the other collider's by average
    float bounciness = 0.f;  ///< combined by average
    void* user = nullptr;    ///< returned with hits and events, never dereferenced by the world
};

/// Constraint bits for bodies: world axes along which the body may not move or turn.
enum BodyConstraints : std::uint32_t {
    kFreezeNone = 0,
    kFreezePositionX = 1u << 0,
    kFreezePositionY = 1u << 1,
    kFreezePositionZ = 1u << 2,
    kFreezeRotationX = 1u << 3,
    kFreezeRotationY = 1u << 4,
    kFreezeRotationZ = 1u << 5,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

/// A rigid body to add to a world. Its colliders are added separately with `ColliderDesc::body` set.
struct BodyDesc {
    Pose pose;                  ///< world pose of the body's frame
    float mass = 1.f;           ///< kg
    float drag = 0.f;           ///< linear drag: velocity *= 1 / (1 + drag·dt) each tick
    float angularDrag = 0.05f;  ///< angular velocity *= 1 / (1 + angularDrag·dt) each tick
    bool useGravity = true;
    bool isKinematic = false;
    std::uint32_t constraints = kFreezeNone;
    glm::vec3 velocity{0.f};
    glm::vec3 angularVelocity{0.f};
    void* user = nullptr;
};

/// One query hit.
struct QueryHit {
    ColliderId collider = kNoId;
    BodyId body = kNoId;    ///< the collider's body, or kNoId for a static collider
    glm::vec3 point{0.f};   ///< world position of the hit
    glm::vec3 normal{0.f};  ///< world surface normal at the hit, facing the query
    float distance = 0.f;   ///< metres from the query's origin along its direction
    void* user = nullptr;   ///< the collider's `user`
};

/// One ray of a bundle cast together (PhysicsWorld::RaycastEach).
struct RayQuery {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f};
    float maxDistance = 0.f;
};

/// The phase of an overlap or contact pair in one tick.
enum class PairPhase { Enter, Stay, Exit };

/// A trigger pair change. `trigger` is a trigger collider; `other` may be a trigger too (then `trigger`
/// is the one with the lower id).
struct TriggerEvent {
    PairPhase phase = PairPhase::Enter;
    ColliderId trigger = kNoId;
    ColliderId other = kNoId;
};

struct ContactSample {
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};   ///< from collider b towards collider a
    float separation = 0.f;  ///< negative when penetrating
};

/// A contact pair between two solid colliders, `a` having the lower id.
struct ContactEvent {
    PairPhase phase = PairPhase::Enter;
    ColliderId a = kNoId;
    ColliderId b = kNoId;
    BodyId bodyA = kNoId;
    BodyId bodyB = kNoId;
    glm::vec3 relativeVelocity{0.f};    ///< velocity of a's body minus b's before this tick's solve (m/s)
    glm::vec3 impulse{0.f};             ///< total normal impulse of this tick's solve on a (N·s)
    std::vector<ContactSample> points;  ///< empty on Exit
};

}  // namespace engine
