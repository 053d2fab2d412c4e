#pragma once

// The Bullet side of PhysicsWorld: the records behind ids and the world's internal operations, shared by
// the world's source files (physics_world*.cpp). Internal to the physics folder.

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/log.hpp"
#include "platform/physics/bullet_math.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/wheel_solver.hpp"

namespace engine {

// Marks the stand-in child of a body that has no solid colliders: it never collides and is never hit.
inline constexpr int kPlaceholderTag = -7;
inline constexpr float kMinSize = 0.001f;
inline constexpr float kMinMass = 1e-4f;
// Contact points up to this separation (m) count as touching.
inline constexpr float kContactSlop = 0.01f;
inline constexpr float kMaxQueryDistance = 100000.f;
// Added all round the box a bundle of rays gathers its candidates in (m), against rounding.
inline constexpr float kRayBoxPadding = 0.001f;
inline constexpr float kPi = 3.14159265359f;
// Box margins are inside the box; thin boxes need a thinner one.
inline constexpr float kBoxMargin = 0.04f;
inline constexpr float kHullMargin = 0.01f;
// Sleeping: a body at rest below these speeds (m/s, rad/s) for Bullet's deactivation time (2 s) sleeps,
// and a wheel spinning faster than kWheelSleepSpin (rad/s) keeps its body awake.
inline constexpr float kSleepLinearSpeed = 0.05f;
inline constexpr float kSleepAngularSpeed = 0.05f;
inline constexpr float kWheelSleepSpin = 0.5f;

enum class Motion { Static, Kinematic, Dynamic };

struct PairKey {
    ColliderId a = kNoId;
    ColliderId b = kNoId;
    friend bool operator<(const PairKey& x, const PairKey& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
    friend bool operator==(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }
};
inline PairKey MakeKey(ColliderId x, ColliderId y) {
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

inline std::uint32_t LayerBit(int layer) {
    return 1u << static_cast<unsigned>(layer);
}

inline bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct BodyRec;
struct ColliderRec;

/// What a Bullet collision object's user pointer points at.
struct ObjectRec {
    BodyRec* body = nullptr;          // the body (compound) or the body a follower moves with
    ColliderRec* collider = nullptr;  // standalone objects: their one collider; body compounds: null
    std::uint32_t layerBits = 0;      // layers present on the object
    bool trigger = false;
};

struct ColliderRec {
    ColliderId id = kNoId;
    ColliderDesc desc;
    PhysicsWorld::Impl* world = nullptr;
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // standalone colliders (static, triggers, moving meshes)
    bool inWorld = false;
    ObjectRec objectRec;
    BodyRec* body = nullptr;
    int childIndex = -1;  // index in the body's compound, or -1
    float volume = 1.f;
    glm::vec3 shapeOffset{0.f};  // the shape's centre in the collider's frame, scaled
    bool reported = false;       // problems of the description were logged
};

struct BodyRec {
    BodyId id = kNoId;
    float mass = 1.f;
    float drag = 0.f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    std::uint32_t constraints = kFreezeNone;
    void* user = nullptr;

    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btRigidBody> rb;
    bool inWorld = false;
    ObjectRec objectRec;
    std::vector<ColliderRec*> attached;   // by id
    std::vector<ColliderRec*> children;   // compound children, by index
    std::vector<ColliderRec*> followers;  // standalone colliders moving with the body

    glm::vec3 com{0.f};
    std::optional<glm::vec3> comOverride;
    glm::vec3 inertia{0.1f};
    std::optional<glm::vec3> inertiaOverride;

    // Accumulated input for the next tick, already divided by mass where the mode says so.
    glm::vec3 acceleration{0.f};
    glm::vec3 velocityChange{0.f};
    glm::vec3 torque{0.f};
    glm::vec3 angularImpulse{0.f};
    glm::vec3 angularAcceleration{0.f};
    glm::vec3 angularVelocityChange{0.f};

    std::optional<Pose> kinematicTarget;
    std::vector<WheelId> wheels;
    glm::vec3 preSolveVelocity{0.f};
};

struct TriggerPairState {
    ColliderId trigger = kNoId;
    bool physical = false;    // the shapes overlapped in the last tick
    bool forced = false;      // declared inside by ForceTriggerOverlap
    bool suppressed = false;  // declared outside while still overlapping
    [[nodiscard]] bool Inside() const { return (physical && !suppressed) || forced; }
};

struct PhysicsWorld::Impl {
    explicit Impl(const Settings& s);
    ~Impl();

    Settings settings;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btGhostPairCallback ghostPairs;

    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
            auto* r0 = static_cast<ObjectRec*>(o0->getUserPointer());
            auto* r1 = static_cast<ObjectRec*>(o1->getUserPointer());
            if (!r0 || !r1)
                return false;
            return impl->PairAllowed(*r0, *r1);
        }
    } filter;

    std::array<std::uint32_t, kLayerCount> layerMasks{};

    std::map<BodyId, std::unique_ptr<BodyRec>> bodies;
    std::map<ColliderId, std::unique_ptr<ColliderRec>> colliders;
    std::map<WheelId, std::unique_ptr<WheelModel>> wheels;
    // By id, for look-ups without a search (null where there is none).
    std::vector<BodyRec*> bodyIndex;
    std::vector<WheelModel*> wheelIndex;
    std::uint32_t nextBody = 1;
    std::uint32_t nextCollider = 1;
    std::uint32_t nextWheel = 1;

    // The broadphase's tree of resting objects: its size when last looked at and how many objects joined
    // or left it since it was last built top-down (see KeepRestingTreeShallow).
    int restingLeaves = 0;
    int restingChurn = 0;

    std::map<PairKey, TriggerPairState> triggerPairs;
    std::map<PairKey, std::pair<BodyId, BodyId>> contactPairs;
    std::vector<TriggerEvent> triggerEvents;
    std::vector<ContactEvent> contactEvents;

    // Lookup -----------------------------------------------------------------------------------------
    BodyRec* FindBody(BodyId id, const char* op) const {
        BodyRec* b = id < bodyIndex.size() ? bodyIndex[id] : nullptr;
        if (!b && op)
            Log::Error("PhysicsWorld::{}: no body {}", op, id);
        return b;
    }
    [[nodiscard]] WheelModel* FindWheel(WheelId id) const { return id < wheelIndex.size() ? wheelIndex[id] : nullptr; }
    /// Sets entry `id` of a look-up index, growing it as needed.
    template <typename T>
    static void Index(std::vector<T*>& index, std::uint32_t id, T* value) {
        if (id >= index.size())
            index.resize(id + 1, nullptr);
        index[id] = value;
    }
    /// `read` of the body, or `fallback` (with one log line naming `op`) when there is no such body.
    template <typename T, typename Read>
    T ReadBody(BodyId id, const char* op, T fallback, Read read) const {
        const BodyRec* b = FindBody(id, op);
        return b ? static_cast<T>(read(*b)) : fallback;
    }
    ColliderRec* FindCollider(ColliderId id, const char* op) const {
        auto it = colliders.find(id);
        if (it == colliders.end()) {
            if (op)
                Log::Error("PhysicsWorld::{}: no collider {}", op, id);
            return nullptr;
        }
        return it->second.get();
    }

    // Filtering ----------------------------------------------------------------------------------------
    static Motion MotionOf(const ObjectRec& r) {
        if (!r.body)
            return Motion::Static;
        return r.body->kinematic ? Motion::Kinematic : Motion::Dynamic;
    }
    [[nodiscard]] bool LayersMeet(std::uint32_t a, std::uint32_t b) const {
        for (int layer = 0; layer < kLayerCount; ++layer)
            if ((a & LayerBit(layer)) && (layerMasks[layer] & b))
                return true;
        return false;
    }
    [[nodiscard]] bool LayersCollide(int a, int b) const { return (layerMasks[a] & LayerBit(b)) != 0; }
    [[nodiscard]] bool PairAllowed(const ObjectRec& r0, const ObjectRec& r1) const {
        if (r0.body && r0.body == r1.body)
            return false;
        const Motion m0 = MotionOf(r0);
        const Motion m1 = MotionOf(r1);
        if (!r0.trigger && !r1.trigger) {
            if (m0 != Motion::Dynamic && m1 != Motion::Dynamic)
                return false;
        } else if (m0 == Motion::Static && m1 == Motion::Static) {
            return false;
        }
        return LayersMeet(r0.layerBits, r1.layerBits);
    }

    // Shapes and objects -------------------------------------------------------------------------------
    bool BuildShape(ColliderRec& c, bool allowConcave);
    void PlaceCollider(ColliderRec& c);
    void RemoveStandalone(ColliderRec& c);
    void AddStandalone(ColliderRec& c);
    void RefreshStandalone(ColliderRec& c);
    void RebuildBody(BodyRec& b);
    void RecomputeMass(BodyRec& b);
    void RemoveBodyFromWorld(BodyRec& b);
    void AddBodyToWorld(BodyRec& b);
    void ApplyBodyFlags(BodyRec& b);
    void SyncFollowers(BodyRec& b);
    void DropPairsOf(ColliderId id);
    void RefreshAllPairs();

    [[nodiscard]] Pose BodyPose(const BodyRec& b) const {
        const btTransform& t = b.rb->getCenterOfMassTransform();
        Pose p = ToPose(t);
        p.position -= p.rotation * b.com;
        return p;
    }
    [[nodiscard]] btTransform BodyTransform(const BodyRec& b, const Pose& pose) const {
        Pose p = pose;
        p.rotation = ToGlm(ToBt(pose.rotation));
        p.position = pose.position + p.rotation * b.com;
        return ToBt(p);
    }
    [[nodiscard]] btTransform ChildTransform(const ColliderRec& c, glm::vec3 com) const {
        const glm::quat r = ToGlm(ToBt(c.desc.pose.rotation));
        return btTransform(ToBt(r), ToBt(c.desc.pose.position + r * c.shapeOffset - com));
    }
    [[nodiscard]] btTransform StandaloneTransform(const ColliderRec& c) const {
        const glm::quat r = ToGlm(ToBt(c.desc.pose.rotation));
        const btTransform local(ToBt(r), ToBt(c.desc.pose.position + r * c.shapeOffset));
        if (!c.body)
            return local;
        return ToBt(BodyPose(*c.body)) * local;
    }

    // Tick ---------------------------------------------------------------------------------------------
    void Step(float dt);
    /// Whether the body's wheels are driven, braked or steered anew, or still spinning.
    [[nodiscard]] bool WheelsWantMotion(const BodyRec& b) const;
    /// Wakes the dynamic bodies whose bounds overlap `o` (it is about to go, move or change).
    void WakeTouching(const btCollisionObject& o);
    /// WakeTouching for the collider's Bullet object (its own, or its body's).
    void WakeAround(const ColliderRec& c) {
        if (c.object && c.inWorld) {
            WakeTouching(*c.object);
        } else if (c.body && c.body->inWorld) {
            WakeTouching(*c.body->rb);
        }
    }
    /// Builds the broadphase's tree of resting objects again, top-down, once a quarter of it came or went
    /// one object at a time since its last build.
    void KeepRestingTreeShallow();
    void IntegrateBody(BodyRec& b, float dt);
    void SolveBodyWheels(BodyRec& b, float dt, std::vector<WheelReaction>& reactions);
    void GatherEvents();
    const ColliderRec* ResolvePoint(const btCollisionObject* o, int index) const;

    // Queries ------------------------------------------------------------------------------------------
    struct QueryFilter {
        std::uint32_t mask = kAllLayers;
        bool triggers = false;
        const BodyRec* ignoreBody = nullptr;
        [[nodiscard]] bool AcceptObject(const btCollisionObject* o) const {
            const auto* r = static_cast<const ObjectRec*>(o->getUserPointer());
            if (!r)
                return false;
            if (ignoreBody && r->body == ignoreBody)
                return false;
            if (r->trigger && !triggers)
                return false;
            return (r->layerBits & mask) != 0;
        }
        /// The collider behind a hit on `o` (child `index` of a body's compound), if it passes the mask.
        [[nodiscard]] const ColliderRec* Resolve(const btCollisionObject* o, int index) const {
            const auto* r = static_cast<const ObjectRec*>(o->getUserPointer());
            if (!r)
                return nullptr;
            if (r->collider)
                return r->collider;
            if (!r->body || index < 0 || index >= static_cast<int>(r->body->children.size()))
                return nullptr;
            const ColliderRec* c = r->body->children[static_cast<std::size_t>(index)];
            return (LayerBit(c->desc.layer) & mask) ? c : nullptr;
        }
    };
    bool RayClosest(glm::vec3 origin, glm::vec3 dir, float dist, const QueryFilter& f, QueryHit& hit) const;
    /// The objects `f` accepts whose broadphase bounds overlap the box, in no set order.
    void GatherBox(glm::vec3 min, glm::vec3 max, const QueryFilter& f,
                   std::vector<const btCollisionObject*>& out) const;
    /// RayClosest over `candidates` alone: the same hit whenever they hold every object `f` accepts
    /// whose bounds the ray crosses.
    bool RayClosestAmong(const std::vector<const btCollisionObject*>& candidates, glm::vec3 origin, glm::vec3 dir,
                         float dist, const QueryFilter& f, QueryHit& hit) const;
    bool Sweep(const btConvexShape& shape, const btTransform& from, glm::vec3 dir, float dist,
               const QueryFilter& f, QueryHit& hit) const;
    std::vector<ColliderId> Overlap(btCollisionShape& shape, const btTransform& at,
                                    const QueryFilter& f) const;
    void FillHit(const ColliderRec& c, glm::vec3 point, glm::vec3 normal, glm::vec3 dir, float distance,
                 QueryHit& hit) const;
};

/// The collider behind a contact wrapper: the compound child's, else the standalone object's.
const ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* w);
/// Installs Bullet's global callbacks for compound children's layers and material combination.
void InstallGlobalCallbacks();
/// Normalises a query direction and clamps its distance; false when the query can find nothing.
bool PrepareDirection(glm::vec3 origin, glm::vec3& dir, float& distance);

}  // namespace engine
