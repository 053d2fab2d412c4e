#include "platform/physics/physics_world.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <glm/gtx/quaternion.hpp>

#include "platform/log.hpp"
#include "platform/physics/bullet_math.hpp"
#include "platform/physics/ray_shapes.hpp"
#include "platform/physics/wheel_solver.hpp"

namespace engine {

namespace {

// Marks the stand-in child of a body that has no solid colliders: it never collides and is never hit.
constexpr int kPlaceholderTag = -7;
constexpr float kMinSize = 0.001f;
constexpr float kMinMass = 1e-4f;
// Contact points up to this separation (m) count as touching.
constexpr float kContactSlop = 0.01f;
constexpr float kMaxQueryDistance = 100000.f;
constexpr float kPi = 3.14159265359f;
// Box margins are inside the box; thin boxes need a thinner one.
constexpr float kBoxMargin = 0.04f;
constexpr float kHullMargin = 0.01f;

enum class Motion { Static, Kinematic, Dynamic };

struct PairKey {
    ColliderId a = kNoId;
    ColliderId b = kNoId;
    friend bool operator<(const PairKey& x, const PairKey& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
    friend bool operator==(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }
};
PairKey MakeKey(ColliderId x, ColliderId y) {
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

std::uint32_t LayerBit(int layer) {
    return 1u << static_cast<unsigned>(layer);
}

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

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
    std::uint32_t nextBody = 1;
    std::uint32_t nextCollider = 1;
    std::uint32_t nextWheel = 1;

    std::map<PairKey, TriggerPairState> triggerPairs;
    std::map<PairKey, std::pair<BodyId, BodyId>> contactPairs;
    std::vector<TriggerEvent> triggerEvents;
    std::vector<ContactEvent> contactEvents;

    // Lookup -----------------------------------------------------------------------------------------
    BodyRec* FindBody(BodyId id, const char* op) const {
        auto it = bodies.find(id);
        if (it == bodies.end()) {
            if (op)
                Log::Error("PhysicsWorld::{}: no body {}", op, id);
            return nullptr;
        }
        return it->second.get();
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
    bool Sweep(const btConvexShape& shape, const btTransform& from, glm::vec3 dir, float dist,
               const QueryFilter& f, QueryHit& hit) const;
    std::vector<ColliderId> Overlap(btCollisionShape& shape, const btTransform& at,
                                    const QueryFilter& f) const;
    void FillHit(const ColliderRec& c, glm::vec3 point, glm::vec3 normal, glm::vec3 dir, float distance,
                 QueryHit& hit) const;
};

namespace {

const ColliderRec* ColliderOfShape(const btCollisionShape* shape) {
    if (!shape || shape->getUserIndex() == kPlaceholderTag)
        return nullptr;
    return static_cast<const ColliderRec*>(shape->getUserPointer());
}

// Child shapes of compounds are filtered by their colliders' layers.
bool ChildShapesMayCollide(const btCollisionShape* a, const btCollisionShape* b) {
    if (a->getUserIndex() == kPlaceholderTag || b->getUserIndex() == kPlaceholderTag)
        return false;
    const ColliderRec* ca = ColliderOfShape(a);
    const ColliderRec* cb = ColliderOfShape(b);
    if (!ca || !cb || !ca->world)
        return true;
    return ca->world->LayersCollide(ca->desc.layer, cb->desc.layer);
}

const ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* w) {
    if (const ColliderRec* c = ColliderOfShape(w->getCollisionShape()))
        return c;
    const auto* r = static_cast<const ObjectRec*>(w->getCollisionObject()->getUserPointer());
    return r ? r->collider : nullptr;
}

// Friction and bounciness of two colliders combine by average.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
    const ColliderRec* c0 = ColliderOfWrapper(w0);
    const ColliderRec* c1 = ColliderOfWrapper(w1);
    const float f0 = c0 ? c0->desc.friction : 0.6f;
    const float f1 = c1 ? c1->desc.friction : 0.6f;
    const float b0 = c0 ? c0->desc.bounciness : 0.f;
    const float b1 = c1 ? c1->desc.bounciness : 0.f;
    cp.m_combinedFriction = 0.5f * (f0 + f1);
    cp.m_combinedRestitution = 0.5f * (b0 + b1);
    return true;
}

void InstallGlobalCallbacks() {
    gCompoundChildShapePairCallback = &ChildShapesMayCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMayCollide;
    gContactAddedCallback = &CombineMaterials;
}

}  // namespace

PhysicsWorld::Impl::Impl(const Settings& s) : settings(s) {
    InstallGlobalCallbacks();
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, 0, 0));
    world->setForceUpdateAllAabbs(false);
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    layerMasks.fill(kAllLayers);
}

PhysicsWorld::Impl::~Impl() {
    for (auto& [id, c] : colliders) RemoveStandalone(*c);
    for (auto& [id, b] : bodies) RemoveBodyFromWorld(*b);
    world.reset();
}

bool PhysicsWorld::Impl::BuildShape(ColliderRec& c, bool allowConcave) {
    ShapeDesc& s = c.desc.shape;
    // Rebuilds of the same description stay quiet: its problems were reported the first time.
    const bool quiet = c.reported;
    c.reported = true;
    const glm::vec3 scale = glm::abs(c.desc.scale);
    if (!Finite(scale) || scale.x < kMinSize || scale.y < kMinSize || scale.z < kMinSize) {
        if (!quiet)
            Log::Error("PhysicsWorld: collider {} has scale ({}, {}, {}); using at least {}", c.id,
                       c.desc.scale.x, c.desc.scale.y, c.desc.scale.z, kMinSize);
    }
    const glm::vec3 sc = glm::max(Finite(scale) ? scale : glm::vec3(1.f), glm::vec3(kMinSize));
    c.shapeOffset = Finite(s.center) ? s.center * c.desc.scale : glm::vec3(0.f);
    c.triangles.reset();
    c.shape.reset();

    switch (s.type) {
        case ShapeType::Box: {
            glm::vec3 half = s.size * sc * 0.5f;
            if (!Finite(half) || half.x < kMinSize || half.y < kMinSize || half.z < kMinSize) {
                if (!quiet)
                    Log::Error("PhysicsWorld: box collider {} has size ({}, {}, {}); using at least {} m",
                               c.id, s.size.x, s.size.y, s.size.z, 2 * kMinSize);
                half = glm::max(Finite(half) ? half : glm::vec3(0.5f), glm::vec3(kMinSize));
            }
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            box->setMargin(std::min(kBoxMargin, 0.2f * std::min({half.x, half.y, half.z})));
            c.volume = 8.f * half.x * half.y * half.z;
            c.shape = std::move(box);
            break;
        }
        case ShapeType::Sphere: {
            float r = s.radius * std::max({sc.x, sc.y, sc.z});
            if (!(r >= kMinSize) || !std::isfinite(r)) {
                if (!quiet)
                    Log::Error("PhysicsWorld: sphere collider {} has radius {}; using {} m", c.id, s.radius,
                               kMinSize);
                r = kMinSize;
            }
            c.volume = 4.f / 3.f * kPi * r * r * r;
            c.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ShapeType::Capsule: {
            const int axis = std::clamp(s.direction, 0, 2);
            if (axis != s.direction && !quiet)
                Log::Error("PhysicsWorld: capsule collider {} has axis {}", c.id, s.direction);
            const float across = axis == 0   ? std::max(sc.y, sc.z)
                                 : axis == 1 ? std::max(sc.x, sc.z)
                                             : std::max(sc.x, sc.y);
            float r = s.radius * across;
            float h = s.height * sc[axis];
            if (!(r >= kMinSize) || !std::isfinite(r) || !std::isfinite(h)) {
                if (!quiet)
                    Log::Error("PhysicsWorld: capsule collider {} has radius {}, height {}", c.id, s.radius,
                               s.height);
                r = std::isfinite(r) ? std::max(r, kMinSize) : kMinSize;
                h = std::isfinite(h) ? h : 2.f * r;
            }
            const float cylinder = std::max(h - 2.f * r, 0.f);
            c.volume = kPi * r * r * cylinder + 4.f / 3.f * kPi * r * r * r;
            if (axis == 0) {
                c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            } else if (axis == 1) {
                c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            } else {
                c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            }
            break;
        }
        case ShapeType::Mesh: {
            if (!s.mesh || s.mesh->vertices.empty() || s.mesh->indices.size() < 3) {
                if (!quiet)
                    Log::Error("PhysicsWorld: mesh collider {} has no triangles", c.id);
                return false;
            }
            const auto& verts = s.mesh->vertices;
            glm::vec3 lo(std::numeric_limits<float>::max());
            glm::vec3 hi(std::numeric_limits<float>::lowest());
            for (const glm::vec3& v : verts) {
                lo = glm::min(lo, v * c.desc.scale);
                hi = glm::max(hi, v * c.desc.scale);
            }
            const glm::vec3 extent = glm::max(hi - lo, glm::vec3(kMinSize));
            c.volume = extent.x * extent.y * extent.z;
            const bool convex = s.convex || !allowConcave;
            if (!s.convex && !allowConcave && !quiet) {
                Log::Error(
                    "PhysicsWorld: mesh collider {} on a dynamic body must be convex; using its convex hull",
                    c.id);
            }
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const glm::vec3& v : verts)
                    if (Finite(v))
                        hull->addPoint(ToBt(v), false);
                hull->recalcLocalAabb();
                hull->setLocalScaling(ToBt(c.desc.scale));
                hull->setMargin(kHullMargin);
                c.shape = std::move(hull);
            } else {
                auto tris = std::make_unique<btTriangleMesh>();
                const auto& idx = s.mesh->indices;
                int skipped = 0;
                for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
                    if (idx[i] >= verts.size() || idx[i + 1] >= verts.size() || idx[i + 2] >= verts.size()) {
                        ++skipped;
                        continue;
                    }
                    tris->addTriangle(ToBt(verts[idx[i]]), ToBt(verts[idx[i + 1]]), ToBt(verts[idx[i + 2]]));
                }
                if (skipped && !quiet)
                    Log::Error("PhysicsWorld: mesh collider {}: {} triangles index past the vertices", c.id,
                               skipped);
                if (tris->getNumTriangles() == 0) {
                    if (!quiet)
                        Log::Error("PhysicsWorld: mesh collider {} has no valid triangles", c.id);
                    return false;
                }
                auto bvh = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
                bvh->setLocalScaling(ToBt(c.desc.scale));
                c.triangles = std::move(tris);
                c.shape = std::move(bvh);
            }
            break;
        }
    }
    c.volume = std::max(c.volume, 1e-9f);
    c.shape->setUserPointer(&c);
    c.shape->setUserIndex(static_cast<int>(c.id));
    return true;
}

void PhysicsWorld::Impl::AddStandalone(ColliderRec& c) {
    if (!c.object || c.inWorld)
        return;
    world->addCollisionObject(c.object.get(), -1, -1);
    c.inWorld = true;
    if (!c.body)
        c.object->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::RemoveStandalone(ColliderRec& c) {
    if (c.object && c.inWorld)
        world->removeCollisionObject(c.object.get());
    c.inWorld = false;
}

void PhysicsWorld::Impl::RefreshStandalone(ColliderRec& c) {
    if (!c.inWorld)
        return;
    RemoveStandalone(c);
    AddStandalone(c);
}

// Makes the Bullet side of a collider that is not a child of a compound: static colliders, triggers
// (ghosts) and meshes moving with a kinematic body.
void PhysicsWorld::Impl::PlaceCollider(ColliderRec& c) {
    c.objectRec = ObjectRec{c.body, &c, LayerBit(c.desc.layer), c.desc.isTrigger};
    if (c.desc.isTrigger) {
        c.object = std::make_unique<btGhostObject>();
    } else {
        c.object = std::make_unique<btCollisionObject>();
    }
    c.object->setCollisionShape(c.shape.get());
    c.object->setUserPointer(&c.objectRec);
    int flags = c.object->getCollisionFlags();
    if (c.desc.isTrigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    } else {
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    }
    if (c.body) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    c.object->setCollisionFlags(flags);
    c.object->setFriction(c.desc.friction);
    c.object->setRestitution(c.desc.bounciness);
    c.object->setWorldTransform(StandaloneTransform(c));
    if (c.body)
        c.object->setActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
    for (ColliderRec* f : b.followers) RemoveStandalone(*f);
    if (b.inWorld)
        world->removeRigidBody(b.rb.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyRec& b) {
    if (!b.inWorld) {
        world->addRigidBody(b.rb.get(), -1, -1);
        b.inWorld = true;
    }
    b.rb->setGravity(btVector3(0, 0, 0));
    ApplyBodyFlags(b);
    for (ColliderRec* f : b.followers) AddStandalone(*f);
}

void PhysicsWorld::Impl::ApplyBodyFlags(BodyRec& b) {
    int flags = b.rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    b.rb->setCollisionFlags(flags);
    if (b.kinematic || !b.wheels.empty()) {
        b.rb->forceActivationState(DISABLE_DEACTIVATION);
    } else if (b.rb->getActivationState() == DISABLE_DEACTIVATION ||
               b.rb->getActivationState() == ISLAND_SLEEPING) {
        b.rb->forceActivationState(ACTIVE_TAG);
        b.rb->setDeactivationTime(0);
    }
    const std::uint32_t k = b.constraints;
    b.rb->setLinearFactor(btVector3((k & kFreezePositionX) ? 0 : 1, (k & kFreezePositionY) ? 0 : 1,
                                    (k & kFreezePositionZ) ? 0 : 1));
    b.rb->setAngularFactor(btVector3((k & kFreezeRotationX) ? 0 : 1, (k & kFreezeRotationY) ? 0 : 1,
                                     (k & kFreezeRotationZ) ? 0 : 1));
}

void PhysicsWorld::Impl::RecomputeMass(BodyRec& b) {
    const Pose pose = BodyPose(b);
    glm::vec3 autoCom(0.f);
    float totalVolume = 0.f;
    for (const ColliderRec* c : b.children) {
        const glm::quat r = ToGlm(ToBt(c->desc.pose.rotation));
        autoCom += (c->desc.pose.position + r * c->shapeOffset) * c->volume;
        totalVolume += c->volume;
    }
    if (totalVolume > 0.f)
        autoCom /= totalVolume;

    glm::vec3 inertia(0.1f * b.mass);
    if (totalVolume > 0.f) {
        glm::mat3 tensor(0.f);
        for (const ColliderRec* c : b.children) {
            const float m = b.mass * c->volume / totalVolume;
            btVector3 local;
            c->shape->calculateLocalInertia(m, local);
            const glm::mat3 rot = glm::mat3_cast(ToGlm(ToBt(c->desc.pose.rotation)));
            const glm::mat3 diag(glm::vec3(local.x(), 0, 0), glm::vec3(0, local.y(), 0),
                                 glm::vec3(0, 0, local.z()));
            const glm::quat r = ToGlm(ToBt(c->desc.pose.rotation));
            const glm::vec3 d = c->desc.pose.position + r * c->shapeOffset - autoCom;
            tensor += rot * diag * glm::transpose(rot) +
                      m * (glm::dot(d, d) * glm::mat3(1.f) - glm::outerProduct(d, d));
        }
        inertia = glm::vec3(tensor[0][0], tensor[1][1], tensor[2][2]);
    }
    if (b.inertiaOverride)
        inertia = *b.inertiaOverride;
    b.inertia = glm::max(inertia, glm::vec3(1e-6f));

    b.com = b.comOverride ? *b.comOverride : autoCom;
    for (std::size_t i = 0; i < b.children.size(); ++i)
        b.compound->updateChildTransform(static_cast<int>(i), ChildTransform(*b.children[i], b.com), false);
    b.compound->recalculateLocalAabb();

    const btVector3 lin = b.rb->getLinearVelocity();
    const btVector3 ang = b.rb->getAngularVelocity();
    b.rb->setCenterOfMassTransform(BodyTransform(b, pose));
    if (b.kinematic) {
        b.rb->setMassProps(0, btVector3(0, 0, 0));
    } else {
        b.rb->setMassProps(b.mass, ToBt(b.inertia));
    }
    b.rb->updateInertiaTensor();
    b.rb->setLinearVelocity(lin);
    b.rb->setAngularVelocity(ang);
    if (b.inWorld)
        world->updateSingleAabb(b.rb.get());
}

void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
    RemoveBodyFromWorld(b);
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    b.children.clear();
    b.followers.clear();
    std::sort(b.attached.begin(), b.attached.end(), [](auto* x, auto* y) { return x->id < y->id; });

    b.objectRec.layerBits = 0;
    for (ColliderRec* c : b.attached) {
        c->object.reset();
        c->inWorld = false;
        const bool concaveMesh = c->desc.shape.type == ShapeType::Mesh && !c->desc.shape.convex;
        if (!BuildShape(*c, b.kinematic || c->desc.isTrigger)) {
            c->childIndex = -1;
            continue;
        }
        if (c->desc.isTrigger || (concaveMesh && b.kinematic)) {
            c->childIndex = -1;
            PlaceCollider(*c);
            b.followers.push_back(c);
        } else {
            c->childIndex = static_cast<int>(b.children.size());
            b.children.push_back(c);
            b.compound->addChildShape(ChildTransform(*c, b.com), c->shape.get());
            b.objectRec.layerBits |= LayerBit(c->desc.layer);
        }
    }
    if (b.children.empty())
        b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
    RecomputeMass(b);
    AddBodyToWorld(b);
    SyncFollowers(b);
    b.rb->activate(true);
}

void PhysicsWorld::Impl::SyncFollowers(BodyRec& b) {
    if (b.followers.empty())
        return;
    const btTransform body = ToBt(BodyPose(b));
    for (ColliderRec* f : b.followers) {
        const glm::quat r = ToGlm(ToBt(f->desc.pose.rotation));
        f->object->setWorldTransform(body *
                                     btTransform(ToBt(r), ToBt(f->desc.pose.position + r * f->shapeOffset)));
        if (f->inWorld)
            world->updateSingleAabb(f->object.get());
    }
}

void PhysicsWorld::Impl::DropPairsOf(ColliderId id) {
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();)
        it = (it->first.a == id || it->first.b == id) ? triggerPairs.erase(it) : std::next(it);
    for (auto it = contactPairs.begin(); it != contactPairs.end();)
        it = (it->first.a == id || it->first.b == id) ? contactPairs.erase(it) : std::next(it);
}

void PhysicsWorld::Impl::RefreshAllPairs() {
    for (auto& [id, b] : bodies) {
        if (!b->inWorld)
            continue;
        world->removeRigidBody(b->rb.get());
        b->inWorld = false;
        AddBodyToWorld(*b);
    }
    for (auto& [id, c] : colliders)
        if (!c->body)
            RefreshStandalone(*c);
}

// Tick ------------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::IntegrateBody(BodyRec& b, float dt) {
    btRigidBody& rb = *b.rb;
    const bool input = b.acceleration != glm::vec3(0.f) || b.velocityChange != glm::vec3(0.f) ||
                       b.torque != glm::vec3(0.f) || b.angularImpulse != glm::vec3(0.f) ||
                       b.angularAcceleration != glm::vec3(0.f) || b.angularVelocityChange != glm::vec3(0.f);
    if (!rb.isActive()) {
        if (!input)
            return;
        rb.activate(true);
    }
    rb.updateInertiaTensor();
    const glm::vec3 linFactor = ToGlm(rb.getLinearFactor());
    const glm::vec3 angFactor = ToGlm(rb.getAngularFactor());
    const glm::mat3 invInertia = ToGlm(rb.getInvInertiaTensorWorld());
    const glm::vec3 gravity = b.useGravity ? settings.gravity : glm::vec3(0.f);

    glm::vec3 v = ToGlm(rb.getLinearVelocity());
    glm::vec3 w = ToGlm(rb.getAngularVelocity());
    v += linFactor * ((b.acceleration + gravity) * dt + b.velocityChange);
    w += angFactor * (invInertia * (b.torque * dt + b.angularImpulse) + b.angularAcceleration * dt +
                      b.angularVelocityChange);
    v /= 1.f + std::max(b.drag, 0.f) * dt;
    w /= 1.f + std::max(b.angularDrag, 0.f) * dt;
    rb.setLinearVelocity(ToBt(v));
    rb.setAngularVelocity(ToBt(w));
    b.acceleration = b.velocityChange = b.torque = b.angularImpulse = glm::vec3(0.f);
    b.angularAcceleration = b.angularVelocityChange = glm::vec3(0.f);
}

void PhysicsWorld::Impl::SolveBodyWheels(BodyRec& b, float dt, std::vector<WheelReaction>& reactions) {
    if (b.wheels.empty())
        return;
    std::vector<WheelModel*> models;
    models.reserve(b.wheels.size());
    for (WheelId id : b.wheels) models.push_back(wheels.at(id).get());

    btRigidBody& rb = *b.rb;
    rb.updateInertiaTensor();
    WheelBodyState state;
    state.pose = BodyPose(b);
    state.centerOfMass = ToGlm(rb.getCenterOfMassPosition());
    state.velocity = ToGlm(rb.getLinearVelocity());
    state.angularVelocity = ToGlm(rb.getAngularVelocity());
    state.inverseMass = b.kinematic ? 0.f : rb.getInvMass();
    state.inverseInertia = b.kinematic ? glm::mat3(0.f) : ToGlm(rb.getInvInertiaTensorWorld());
    state.linearFactor = ToGlm(rb.getLinearFactor());
    state.angularFactor = ToGlm(rb.getAngularFactor());

    QueryFilter own;
    own.ignoreBody = &b;
    const WheelCast cast = [&](glm::vec3 origin, glm::vec3 dir, float length, std::uint32_t mask,
                               WheelGroundProbe& probe) {
        own.mask = mask;
        QueryHit hit;
        if (!RayClosest(origin, dir, length, own, hit))
            return false;
        probe.point = hit.point;
        probe.normal = hit.normal;
        probe.distance = hit.distance;
        probe.collider = hit.collider;
        probe.body = hit.body;
        probe.user = hit.user;
        probe.pointVelocity = glm::vec3(0.f);
        if (hit.body != kNoId) {
            const BodyRec* ground = bodies.at(hit.body).get();
            probe.pointVelocity = ToGlm(
                ground->rb->getVelocityInLocalPoint(ToBt(hit.point) - ground->rb->getCenterOfMassPosition()));
        }
        return true;
    };
    WheelSolver::Solve(models, state, dt, cast, settings.wheelIterations, reactions);
    if (!b.kinematic) {
        rb.setLinearVelocity(ToBt(state.velocity));
        rb.setAngularVelocity(ToBt(state.angularVelocity));
    }
}

void PhysicsWorld::Impl::Step(float dt) {
    triggerEvents.clear();
    contactEvents.clear();

    for (auto& [id, b] : bodies) {
        if (b->kinematic && b->kinematicTarget) {
            b->rb->setWorldTransform(BodyTransform(*b, *b->kinematicTarget));
            b->kinematicTarget.reset();
        }
    }
    for (auto& [id, b] : bodies)
        if (!b->kinematic)
            IntegrateBody(*b, dt);

    std::vector<WheelReaction> reactions;
    for (auto& [id, b] : bodies) {
        reactions.clear();
        SolveBodyWheels(*b, dt, reactions);
        for (const WheelReaction& r : reactions) {
            BodyRec* ground = FindBody(r.ground, nullptr);
            if (!ground || ground->kinematic)
                continue;
            ground->rb->activate(true);
            ground->rb->applyImpulse(ToBt(r.impulse), ToBt(r.point) - ground->rb->getCenterOfMassPosition());
        }
    }
    for (auto& [id, b] : bodies) {
        b->preSolveVelocity = ToGlm(b->rb->getLinearVelocity());
        SyncFollowers(*b);
    }

    world->stepSimulation(dt, 0, dt);
    world->updateAabbs();

    for (auto& [id, b] : bodies) {
        SyncFollowers(*b);
        if (b->wheels.empty())
            continue;
        const Pose pose = BodyPose(*b);
        for (WheelId w : b->wheels) WheelSolver::UpdatePose(*wheels.at(w), pose);
    }
    GatherEvents();
}

const ColliderRec* PhysicsWorld::Impl::ResolvePoint(const btCollisionObject* o, int index) const {
    const auto* r = static_cast<const ObjectRec*>(o->getUserPointer());
    if (!r)
        return nullptr;
    if (r->collider)
        return r->collider;
    if (!r->body || index < 0 || index >= static_cast<int>(r->body->children.size()))
        return nullptr;
    return r->body->children[static_cast<std::size_t>(index)];
}

void PhysicsWorld::Impl::GatherEvents() {
    std::set<PairKey> overlaps;
    std::map<PairKey, ContactEvent> touching;

    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0)
            continue;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            const ColliderRec* c0 = ResolvePoint(m->getBody0(), pt.m_index0);
            const ColliderRec* c1 = ResolvePoint(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1)
                continue;
            const PairKey key = MakeKey(c0->id, c1->id);
            if (c0->desc.isTrigger || c1->desc.isTrigger) {
                if (pt.getDistance() < 0.f)
                    overlaps.insert(key);
                continue;
            }
            if (pt.getDistance() > kContactSlop)
                continue;
            const bool swapped = c0->id != key.a;
            ContactEvent& e = touching[key];
            if (e.a == kNoId) {
                e.a = key.a;
                e.b = key.b;
                const ColliderRec* ca = swapped ? c1 : c0;
                const ColliderRec* cb = swapped ? c0 : c1;
                e.bodyA = ca->body ? ca->body->id : kNoId;
                e.bodyB = cb->body ? cb->body->id : kNoId;
                const glm::vec3 va = ca->body ? ca->body->preSolveVelocity : glm::vec3(0.f);
                const glm::vec3 vb = cb->body ? cb->body->preSolveVelocity : glm::vec3(0.f);
                e.relativeVelocity = va - vb;
            }
            // Bullet's normal points from body 1 towards body 0.
            const glm::vec3 normal = ToGlm(pt.m_normalWorldOnB) * (swapped ? -1.f : 1.f);
            e.points.push_back({ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), normal,
                                pt.getDistance()});
            e.impulse += normal * pt.getAppliedImpulse();
        }
    }

    // Trigger pairs: union of last tick's states and this tick's overlaps, in key order.
    {
        auto cur = overlaps.begin();
        auto prev = triggerPairs.begin();
        while (cur != overlaps.end() || prev != triggerPairs.end()) {
            PairKey key;
            bool nowPhysical;
            if (prev == triggerPairs.end() || (cur != overlaps.end() && *cur < prev->first)) {
                key = *cur;
                nowPhysical = true;
                const ColliderRec* a = colliders.at(key.a).get();
                TriggerPairState fresh;
                fresh.trigger = a->desc.isTrigger ? key.a : key.b;
                prev = triggerPairs.emplace(key, fresh).first;
                ++cur;
            } else {
                key = prev->first;
                nowPhysical = cur != overlaps.end() && *cur == key;
                if (nowPhysical)
                    ++cur;
            }
            TriggerPairState& st = prev->second;
            const bool was = st.Inside();
            if (st.suppressed && !nowPhysical)
                st.suppressed = false;
            if (st.forced && nowPhysical)
                st.forced = false;
            st.physical = nowPhysical;
            const bool now = st.Inside();
            const ColliderId other = st.trigger == key.a ? key.b : key.a;
            if (!was && now) {
                triggerEvents.push_back({PairPhase::Enter, st.trigger, other});
            } else if (was && now) {
                triggerEvents.push_back({PairPhase::Stay, st.trigger, other});
            } else if (was && !now) {
                triggerEvents.push_back({PairPhase::Exit, st.trigger, other});
            }
            if (!st.physical && !st.forced && !st.suppressed) {
                prev = triggerPairs.erase(prev);
            } else {
                ++prev;
            }
        }
    }

    // Contact pairs.
    {
        auto cur = touching.begin();
        auto prev = contactPairs.begin();
        while (cur != touching.end() || prev != contactPairs.end()) {
            if (prev == contactPairs.end() || (cur != touching.end() && cur->first < prev->first)) {
                cur->second.phase = PairPhase::Enter;
                contactPairs.emplace(cur->first, std::make_pair(cur->second.bodyA, cur->second.bodyB));
                contactEvents.push_back(std::move(cur->second));
                ++cur;
            } else if (cur == touching.end() || prev->first < cur->first) {
                ContactEvent e;
                e.phase = PairPhase::Exit;
                e.a = prev->first.a;
                e.b = prev->first.b;
                e.bodyA = prev->second.first;
                e.bodyB = prev->second.second;
                contactEvents.push_back(std::move(e));
                prev = contactPairs.erase(prev);
            } else {
                cur->second.phase = PairPhase::Stay;
                prev->second = {cur->second.bodyA, cur->second.bodyB};
                contactEvents.push_back(std::move(cur->second));
                ++cur;
                ++prev;
            }
        }
    }
}

// Queries -----------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::FillHit(const ColliderRec& c, glm::vec3 point, glm::vec3 normal, glm::vec3 dir,
                                 float distance, QueryHit& hit) const {
    const float len = glm::length(normal);
    normal = len > 1e-6f ? normal / len : -dir;
    if (glm::dot(normal, dir) > 0.f)
        normal = -normal;
    hit.collider = c.id;
    hit.body = c.body ? c.body->id : kNoId;
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    hit.user = c.desc.user;
}

namespace {

// Bullet's ray test for shapes without an exact test here (hulls, triangle meshes): keeps the nearest hit.
struct NearestRay : btCollisionWorld::RayResultCallback {
    btTransform shapeTransform;
    btVector3 normal{0, 0, 0};
    bool hit = false;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : shapeTransform.getBasis() * r.m_hitNormalLocal;
        hit = true;
        return m_closestHitFraction;
    }
};

/// Walks the broadphase along a ray and tests every accepted collider exactly.
struct RayWalker : btBroadphaseRayCallback {
    struct Entry {
        const ColliderRec* collider = nullptr;
        btScalar t = 0;
        btVector3 normal{0, 0, 0};
    };
    const PhysicsWorld::Impl::QueryFilter& filter;
    btVector3 from;
    btVector3 dir;
    btScalar length;
    bool closest;
    Entry best;
    std::vector<Entry> entries;

    RayWalker(const PhysicsWorld::Impl::QueryFilter& f, const btVector3& origin, const btVector3& unitDir,
              btScalar reach, bool nearestOnly)
        : filter(f), from(origin), dir(unitDir), length(reach), closest(nearestOnly) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = reach;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!filter.AcceptObject(object))
            return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& xf = object->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                if (const ColliderRec* c = filter.Resolve(object, i))
                    Test(object, c, *compound->getChildShape(i), xf * compound->getChildTransform(i));
            }
        } else if (const ColliderRec* c = filter.Resolve(object, 0)) {
            Test(object, c, *shape, xf);
        }
        return true;
    }

    void Test(btCollisionObject* object, const ColliderRec* c, const btCollisionShape& shape,
              const btTransform& xf) {
        const btScalar reach = closest && best.collider ? best.t : length;
        btScalar t = 0;
        btVector3 normal;
        switch (RayTestPrimitive(shape, xf, from, dir, reach, t, normal)) {
            case RayShapeResult::Miss:
                return;
            case RayShapeResult::Hit:
                break;
            case RayShapeResult::Unsupported: {
                NearestRay ray;
                ray.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                              btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
                ray.m_closestHitFraction = reach / length;
                ray.shapeTransform = xf;
                btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                                btTransform(btQuaternion::getIdentity(), from + dir * length),
                                                object, &shape, xf, ray);
                if (!ray.hit)
                    return;
                t = ray.m_closestHitFraction * length;
                normal = ray.normal;
                break;
            }
        }
        if (!closest) {
            entries.push_back({c, t, normal});
        } else if (!best.collider || t < best.t || (t == best.t && c->id < best.collider->id)) {
            best = {c, t, normal};
        }
    }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl::QueryFilter& filter;
    const ColliderRec* collider = nullptr;
    glm::vec3 normal{0.f};
    glm::vec3 point{0.f};
    explicit ClosestSweep(const PhysicsWorld::Impl::QueryFilter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // A shape the sweep starts in is not reported.
        if (r.m_hitFraction <= 0.f)
            return m_closestHitFraction;
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        const ColliderRec* c = filter.Resolve(r.m_hitCollisionObject, index);
        if (!c)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        point = ToGlm(r.m_hitPointLocal);
        normal = ToGlm(normalInWorldSpace
                           ? r.m_hitNormalLocal
                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
        return r.m_hitFraction;
    }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl::QueryFilter& filter;
    const btCollisionObject* probe;
    std::set<ColliderId> found;
    OverlapCollector(const PhysicsWorld::Impl::QueryFilter& f, const btCollisionObject* p)
        : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() >= 0.f)
            return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
        const ColliderRec* c = ColliderOfWrapper(other);
        if (!c)
            return 0;
        if (!(LayerBit(c->desc.layer) & filter.mask))
            return 0;
        found.insert(c->id);
        return 0;
    }
};

bool PrepareDirection(glm::vec3 origin, glm::vec3& dir, float& distance) {
    if (!Finite(origin) || !Finite(dir) || !(distance > 0.f))
        return false;
    const float len = glm::length(dir);
    if (!(len > 1e-6f))
        return false;
    dir /= len;
    distance = std::min(distance, kMaxQueryDistance);
    return true;
}

}  // namespace

bool PhysicsWorld::Impl::RayClosest(glm::vec3 origin, glm::vec3 dir, float dist, const QueryFilter& f,
                                    QueryHit& hit) const {
    if (!PrepareDirection(origin, dir, dist))
        return false;
    RayWalker walker(f, ToBt(origin), ToBt(dir), dist, true);
    world->getBroadphase()->rayTest(ToBt(origin), ToBt(origin + dir * dist), walker);
    if (!walker.best.collider)
        return false;
    const float t = walker.best.t;
    FillHit(*walker.best.collider, origin + dir * t, ToGlm(walker.best.normal), dir, t, hit);
    return true;
}

bool PhysicsWorld::Impl::Sweep(const btConvexShape& shape, const btTransform& from, glm::vec3 dir, float dist,
                               const QueryFilter& f, QueryHit& hit) const {
    if (!PrepareDirection(ToGlm(from.getOrigin()), dir, dist))
        return false;
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(dir * dist));
    ClosestSweep cb(f);
    world->convexSweepTest(&shape, from, to, cb, 0.f);
    if (!cb.collider)
        return false;
    FillHit(*cb.collider, cb.point, cb.normal, dir, dist * cb.m_closestHitFraction, hit);
    return true;
}

std::vector<ColliderId> PhysicsWorld::Impl::Overlap(btCollisionShape& shape, const btTransform& at,
                                                    const QueryFilter& f) const {
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(at);
    OverlapCollector cb(f, &probe);
    world->contactTest(&probe, cb);
    return {cb.found.begin(), cb.found.end()};
}

// PhysicsWorld -------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : PhysicsWorld(Settings{}) {}
PhysicsWorld::PhysicsWorld(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    auto b = std::make_unique<BodyRec>();
    b->id = impl_->nextBody++;
    b->mass = desc.mass;
    if (!(desc.mass >= kMinMass) || !std::isfinite(desc.mass)) {
        Log::Error("PhysicsWorld::CreateBody: mass {} kg; using {}", desc.mass, kMinMass);
        b->mass = kMinMass;
    }
    b->drag = std::max(desc.drag, 0.f);
    b->angularDrag = std::max(desc.angularDrag, 0.f);
    b->useGravity = desc.useGravity;
    b->kinematic = desc.isKinematic;
    b->constraints = desc.constraints;
    b->user = desc.user;
    b->compound = std::make_unique<btCompoundShape>();
    b->placeholder = std::make_unique<btSphereShape>(0.01f);
    b->placeholder->setUserIndex(kPlaceholderTag);
    b->compound->addChildShape(btTransform::getIdentity(), b->placeholder.get());
    btRigidBody::btRigidBodyConstructionInfo info(b->mass, nullptr, b->compound.get(), btVector3(1, 1, 1));
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    info.m_friction = 0.6f;
    info.m_linearSleepingThreshold = 0.05f;
    info.m_angularSleepingThreshold = 0.05f;
    info.m_startWorldTransform = ToBt(desc.pose);
    b->rb = std::make_unique<btRigidBody>(info);
    b->objectRec = ObjectRec{b.get(), nullptr, 0, false};
    b->rb->setUserPointer(&b->objectRec);
    b->inertia = glm::vec3(0.1f * b->mass);
    impl_->RecomputeMass(*b);
    b->rb->setLinearVelocity(ToBt(Finite(desc.velocity) ? desc.velocity : glm::vec3(0.f)));
    b->rb->setAngularVelocity(ToBt(Finite(desc.angularVelocity) ? desc.angularVelocity : glm::vec3(0.f)));
    impl_->AddBodyToWorld(*b);
    const BodyId id = b->id;
    impl_->bodies.emplace(id, std::move(b));
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    BodyRec* b = impl_->FindBody(id, "DestroyBody");
    if (!b)
        return;
    impl_->RemoveBodyFromWorld(*b);
    const Pose pose = impl_->BodyPose(*b);
    for (ColliderRec* c : b->attached) {
        impl_->RemoveStandalone(*c);
        c->object.reset();
        c->desc.pose.position = pose.position + pose.rotation * c->desc.pose.position;
        c->desc.pose.rotation = pose.rotation * c->desc.pose.rotation;
        c->desc.body = kNoId;
        c->body = nullptr;
        c->childIndex = -1;
        if (!impl_->BuildShape(*c, true))
            continue;
        impl_->PlaceCollider(*c);
        impl_->AddStandalone(*c);
    }
    for (auto& [key, bodiesOfPair] : impl_->contactPairs) {
        if (bodiesOfPair.first == id)
            bodiesOfPair.first = kNoId;
        if (bodiesOfPair.second == id)
            bodiesOfPair.second = kNoId;
    }
    for (WheelId w : b->wheels) impl_->wheels.erase(w);
    impl_->bodies.erase(id);
}

bool PhysicsWorld::HasBody(BodyId id) const {
    return impl_->bodies.count(id) != 0;
}

Pose PhysicsWorld::GetBodyPose(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetBodyPose");
    return b ? impl_->BodyPose(*b) : Pose{};
}

void PhysicsWorld::SetBodyPose(BodyId id, const Pose& pose) {
    BodyRec* b = impl_->FindBody(id, "SetBodyPose");
    if (!b)
        return;
    if (!Finite(pose.position)) {
        Log::Error("PhysicsWorld::SetBodyPose: body {} given a non-finite position", id);
        return;
    }
    b->rb->setCenterOfMassTransform(impl_->BodyTransform(*b, pose));
    b->kinematicTarget.reset();
    if (b->inWorld)
        impl_->world->updateSingleAabb(b->rb.get());
    impl_->SyncFollowers(*b);
    for (WheelId w : b->wheels) WheelSolver::UpdatePose(*impl_->wheels.at(w), impl_->BodyPose(*b));
    b->rb->activate(true);
}

void PhysicsWorld::MoveKinematic(BodyId id, const Pose& pose) {
    BodyRec* b = impl_->FindBody(id, "MoveKinematic");
    if (!b)
        return;
    if (!Finite(pose.position)) {
        Log::Error("PhysicsWorld::MoveKinematic: body {} given a non-finite position", id);
        return;
    }
    if (!b->kinematic) {
        SetBodyPose(id, pose);
        return;
    }
    b->kinematicTarget = pose;
}

glm::vec3 PhysicsWorld::GetVelocity(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetVelocity");
    return b ? ToGlm(b->rb->getLinearVelocity()) : glm::vec3(0.f);
}

void PhysicsWorld::SetVelocity(BodyId id, glm::vec3 velocity) {
    BodyRec* b = impl_->FindBody(id, "SetVelocity");
    if (!b || b->kinematic)
        return;
    if (!Finite(velocity)) {
        Log::Error("PhysicsWorld::SetVelocity: body {} given a non-finite velocity", id);
        return;
    }
    b->rb->setLinearVelocity(ToBt(velocity));
    if (velocity != glm::vec3(0.f))
        b->rb->activate(true);
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetAngularVelocity");
    return b ? ToGlm(b->rb->getAngularVelocity()) : glm::vec3(0.f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 angularVelocity) {
    BodyRec* b = impl_->FindBody(id, "SetAngularVelocity");
    if (!b || b->kinematic)
        return;
    if (!Finite(angularVelocity)) {
        Log::Error("PhysicsWorld::SetAngularVelocity: body {} given a non-finite value", id);
        return;
    }
    b->rb->setAngularVelocity(ToBt(angularVelocity * ToGlm(b->rb->getAngularFactor())));
    if (angularVelocity != glm::vec3(0.f))
        b->rb->activate(true);
}

glm::vec3 PhysicsWorld::GetPointVelocity(BodyId id, glm::vec3 worldPoint) const {
    const BodyRec* b = impl_->FindBody(id, "GetPointVelocity");
    if (!b)
        return glm::vec3(0.f);
    return ToGlm(b->rb->getVelocityInLocalPoint(ToBt(worldPoint) - b->rb->getCenterOfMassPosition()));
}

void PhysicsWorld::AddForce(BodyId id, glm::vec3 force, ForceMode mode) {
    BodyRec* b = impl_->FindBody(id, "AddForce");
    if (!b || b->kinematic)
        return;
    if (!Finite(force)) {
        Log::Error("PhysicsWorld::AddForce: body {} given a non-finite force", id);
        return;
    }
    switch (mode) {
        case ForceMode::Force:
            b->acceleration += force / b->mass;
            break;
        case ForceMode::Acceleration:
            b->acceleration += force;
            break;
        case ForceMode::Impulse:
            b->velocityChange += force / b->mass;
            break;
        case ForceMode::VelocityChange:
            b->velocityChange += force;
            break;
    }
    b->rb->activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, glm::vec3 torque, ForceMode mode) {
    BodyRec* b = impl_->FindBody(id, "AddTorque");
    if (!b || b->kinematic)
        return;
    if (!Finite(torque)) {
        Log::Error("PhysicsWorld::AddTorque: body {} given a non-finite torque", id);
        return;
    }
    switch (mode) {
        case ForceMode::Force:
            b->torque += torque;
            break;
        case ForceMode::Acceleration:
            b->angularAcceleration += torque;
            break;
        case ForceMode::Impulse:
            b->angularImpulse += torque;
            break;
        case ForceMode::VelocityChange:
            b->angularVelocityChange += torque;
            break;
    }
    b->rb->activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
    BodyRec* b = impl_->FindBody(id, "AddForceAtPosition");
    if (!b || b->kinematic)
        return;
    if (!Finite(force) || !Finite(worldPoint)) {
        Log::Error("PhysicsWorld::AddForceAtPosition: body {} given a non-finite force or point", id);
        return;
    }
    AddForce(id, force, mode);
    const glm::vec3 arm = worldPoint - ToGlm(b->rb->getCenterOfMassPosition());
    glm::vec3 torque = glm::cross(arm, force);
    // Acceleration and VelocityChange ignore mass, so their turning part is scaled to match a real force.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        torque *= b->mass;
        AddTorque(id, torque, mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse);
    } else {
        AddTorque(id, torque, mode);
    }
}

float PhysicsWorld::GetMass(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetMass");
    return b ? b->mass : 0.f;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    BodyRec* b = impl_->FindBody(id, "SetMass");
    if (!b)
        return;
    if (!(mass >= kMinMass) || !std::isfinite(mass)) {
        Log::Error("PhysicsWorld::SetMass: body {} given {} kg; using {}", id, mass, kMinMass);
        mass = kMinMass;
    }
    b->mass = mass;
    impl_->RecomputeMass(*b);
}

float PhysicsWorld::GetDrag(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetDrag");
    return b ? b->drag : 0.f;
}
void PhysicsWorld::SetDrag(BodyId id, float drag) {
    if (BodyRec* b = impl_->FindBody(id, "SetDrag"))
        b->drag = std::isfinite(drag) ? std::max(drag, 0.f) : 0.f;
}
float PhysicsWorld::GetAngularDrag(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetAngularDrag");
    return b ? b->angularDrag : 0.f;
}
void PhysicsWorld::SetAngularDrag(BodyId id, float drag) {
    if (BodyRec* b = impl_->FindBody(id, "SetAngularDrag"))
        b->angularDrag = std::isfinite(drag) ? std::max(drag, 0.f) : 0.f;
}
bool PhysicsWorld::GetUseGravity(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetUseGravity");
    return b && b->useGravity;
}
void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    BodyRec* b = impl_->FindBody(id, "SetUseGravity");
    if (!b)
        return;
    b->useGravity = useGravity;
    b->rb->activate(true);
}
bool PhysicsWorld::IsKinematic(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "IsKinematic");
    return b && b->kinematic;
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    BodyRec* b = impl_->FindBody(id, "SetKinematic");
    if (!b || b->kinematic == kinematic)
        return;
    b->kinematic = kinematic;
    b->kinematicTarget.reset();
    if (kinematic) {
        b->rb->setLinearVelocity(btVector3(0, 0, 0));
        b->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    impl_->RebuildBody(*b);
}

std::uint32_t PhysicsWorld::GetConstraints(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetConstraints");
    return b ? b->constraints : 0u;
}
void PhysicsWorld::SetConstraints(BodyId id, std::uint32_t constraints) {
    BodyRec* b = impl_->FindBody(id, "SetConstraints");
    if (!b)
        return;
    b->constraints = constraints;
    impl_->ApplyBodyFlags(*b);
    const glm::vec3 lf = ToGlm(b->rb->getLinearFactor());
    const glm::vec3 af = ToGlm(b->rb->getAngularFactor());
    b->rb->setLinearVelocity(ToBt(ToGlm(b->rb->getLinearVelocity()) * lf));
    b->rb->setAngularVelocity(ToBt(ToGlm(b->rb->getAngularVelocity()) * af));
}

glm::vec3 PhysicsWorld::GetCenterOfMass(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetCenterOfMass");
    return b ? b->com : glm::vec3(0.f);
}
void PhysicsWorld::SetCenterOfMass(BodyId id, glm::vec3 localCenter) {
    BodyRec* b = impl_->FindBody(id, "SetCenterOfMass");
    if (!b)
        return;
    if (!Finite(localCenter)) {
        Log::Error("PhysicsWorld::SetCenterOfMass: body {} given a non-finite centre", id);
        return;
    }
    if (b->comOverride && *b->comOverride == localCenter)
        return;
    b->comOverride = localCenter;
    impl_->RecomputeMass(*b);
}
void PhysicsWorld::ResetCenterOfMass(BodyId id) {
    BodyRec* b = impl_->FindBody(id, "ResetCenterOfMass");
    if (!b)
        return;
    b->comOverride.reset();
    impl_->RecomputeMass(*b);
}
glm::vec3 PhysicsWorld::GetWorldCenterOfMass(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetWorldCenterOfMass");
    return b ? ToGlm(b->rb->getCenterOfMassPosition()) : glm::vec3(0.f);
}
glm::vec3 PhysicsWorld::GetInertiaTensor(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetInertiaTensor");
    return b ? b->inertia : glm::vec3(0.f);
}
void PhysicsWorld::SetInertiaTensor(BodyId id, glm::vec3 inertia) {
    BodyRec* b = impl_->FindBody(id, "SetInertiaTensor");
    if (!b)
        return;
    if (!Finite(inertia) || inertia.x <= 0.f || inertia.y <= 0.f || inertia.z <= 0.f) {
        Log::Error("PhysicsWorld::SetInertiaTensor: body {} given ({}, {}, {})", id, inertia.x, inertia.y,
                   inertia.z);
        return;
    }
    b->inertiaOverride = inertia;
    impl_->RecomputeMass(*b);
}
void PhysicsWorld::ResetInertiaTensor(BodyId id) {
    BodyRec* b = impl_->FindBody(id, "ResetInertiaTensor");
    if (!b)
        return;
    b->inertiaOverride.reset();
    impl_->RecomputeMass(*b);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "IsSleeping");
    return b && !b->rb->isActive();
}
void PhysicsWorld::WakeUp(BodyId id) {
    if (BodyRec* b = impl_->FindBody(id, "WakeUp"))
        b->rb->activate(true);
}
void PhysicsWorld::Sleep(BodyId id) {
    BodyRec* b = impl_->FindBody(id, "Sleep");
    if (!b || b->kinematic || !b->wheels.empty())
        return;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->setActivationState(ISLAND_SLEEPING);
}
void* PhysicsWorld::GetBodyUser(BodyId id) const {
    const BodyRec* b = impl_->FindBody(id, "GetBodyUser");
    return b ? b->user : nullptr;
}

// Colliders --------------------------------------------------------------------------------------------

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc) {
    BodyRec* body = nullptr;
    if (desc.body != kNoId) {
        body = impl_->FindBody(desc.body, "CreateCollider");
        if (!body)
            return kNoId;
    }
    if (desc.layer < 0 || desc.layer >= kLayerCount) {
        Log::Error("PhysicsWorld::CreateCollider: layer {} is outside 0..31", desc.layer);
        return kNoId;
    }
    auto c = std::make_unique<ColliderRec>();
    c->id = impl_->nextCollider++;
    c->desc = desc;
    c->world = impl_.get();
    c->body = body;
    if (body) {
        const bool concave = desc.shape.type == ShapeType::Mesh && !desc.shape.convex;
        if (!impl_->BuildShape(*c, !concave || body->kinematic || desc.isTrigger))
            return kNoId;
        ColliderRec* raw = c.get();
        impl_->colliders.emplace(c->id, std::move(c));
        body->attached.push_back(raw);
        impl_->RebuildBody(*body);
        return raw->id;
    }
    if (!impl_->BuildShape(*c, true))
        return kNoId;
    impl_->PlaceCollider(*c);
    impl_->AddStandalone(*c);
    const ColliderId id = c->id;
    impl_->colliders.emplace(id, std::move(c));
    return id;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    ColliderRec* c = impl_->FindCollider(id, "DestroyCollider");
    if (!c)
        return;
    impl_->DropPairsOf(id);
    impl_->RemoveStandalone(*c);
    BodyRec* body = c->body;
    if (body) {
        body->attached.erase(std::find(body->attached.begin(), body->attached.end(), c));
        impl_->RemoveBodyFromWorld(*body);
    }
    c->object.reset();
    auto owned = std::move(impl_->colliders.at(id));
    impl_->colliders.erase(id);
    if (body)
        impl_->RebuildBody(*body);
}

void PhysicsWorld::UpdateCollider(ColliderId id, const ColliderDesc& desc) {
    ColliderRec* c = impl_->FindCollider(id, "UpdateCollider");
    if (!c)
        return;
    BodyRec* newBody = nullptr;
    if (desc.body != kNoId) {
        newBody = impl_->FindBody(desc.body, "UpdateCollider");
        if (!newBody)
            return;
    }
    if (desc.layer < 0 || desc.layer >= kLayerCount) {
        Log::Error("PhysicsWorld::UpdateCollider: layer {} is outside 0..31", desc.layer);
        return;
    }
    impl_->DropPairsOf(id);
    impl_->RemoveStandalone(*c);
    c->object.reset();
    BodyRec* oldBody = c->body;
    if (oldBody)
        oldBody->attached.erase(std::find(oldBody->attached.begin(), oldBody->attached.end(), c));
    const ColliderDesc previous = c->desc;
    c->desc = desc;
    c->reported = false;
    c->body = newBody;
    c->childIndex = -1;
    if (!newBody) {
        if (!impl_->BuildShape(*c, true)) {
            Log::Error("PhysicsWorld::UpdateCollider: collider {} keeps its previous shape", id);
            c->desc = previous;
            c->desc.body = kNoId;
            impl_->BuildShape(*c, true);
        }
        impl_->PlaceCollider(*c);
        impl_->AddStandalone(*c);
    } else {
        newBody->attached.push_back(c);
        impl_->RebuildBody(*newBody);
    }
    if (oldBody && oldBody != newBody)
        impl_->RebuildBody(*oldBody);
}

bool PhysicsWorld::HasCollider(ColliderId id) const {
    return impl_->colliders.count(id) != 0;
}

const ColliderDesc* PhysicsWorld::GetColliderDesc(ColliderId id) const {
    const ColliderRec* c = impl_->FindCollider(id, "GetColliderDesc");
    return c ? &c->desc : nullptr;
}

void PhysicsWorld::SetColliderPose(ColliderId id, const Pose& pose) {
    ColliderRec* c = impl_->FindCollider(id, "SetColliderPose");
    if (!c)
        return;
    if (!Finite(pose.position)) {
        Log::Error("PhysicsWorld::SetColliderPose: collider {} given a non-finite position", id);
        return;
    }
    c->desc.pose = pose;
    if (c->object) {
        c->object->setWorldTransform(impl_->StandaloneTransform(*c));
        if (c->inWorld)
            impl_->world->updateSingleAabb(c->object.get());
    } else if (c->body) {
        impl_->RecomputeMass(*c->body);
        c->body->rb->activate(true);
    }
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
    ColliderRec* c = impl_->FindCollider(id, "SetColliderLayer");
    if (!c)
        return;
    if (layer < 0 || layer >= kLayerCount) {
        Log::Error("PhysicsWorld::SetColliderLayer: layer {} is outside 0..31", layer);
        return;
    }
    if (c->desc.layer == layer)
        return;
    c->desc.layer = layer;
    if (c->object) {
        c->objectRec.layerBits = LayerBit(layer);
        impl_->RefreshStandalone(*c);
    }
    if (c->body && c->childIndex >= 0) {
        BodyRec& b = *c->body;
        b.objectRec.layerBits = 0;
        for (ColliderRec* child : b.children) b.objectRec.layerBits |= LayerBit(child->desc.layer);
        impl_->RemoveBodyFromWorld(b);
        impl_->AddBodyToWorld(b);
    }
}

Pose PhysicsWorld::GetColliderWorldPose(ColliderId id) const {
    const ColliderRec* c = impl_->FindCollider(id, "GetColliderWorldPose");
    if (!c)
        return Pose{};
    if (!c->body)
        return c->desc.pose;
    const Pose body = impl_->BodyPose(*c->body);
    return Pose{body.position + body.rotation * c->desc.pose.position, body.rotation * c->desc.pose.rotation};
}

void PhysicsWorld::GetColliderBounds(ColliderId id, glm::vec3& min, glm::vec3& max) const {
    min = max = glm::vec3(0.f);
    const ColliderRec* c = impl_->FindCollider(id, "GetColliderBounds");
    if (!c || !c->shape)
        return;
    btTransform t;
    if (c->object) {
        t = c->object->getWorldTransform();
    } else {
        t = c->body->rb->getCenterOfMassTransform() * impl_->ChildTransform(*c, c->body->com);
    }
    btVector3 lo, hi;
    c->shape->getAabb(t, lo, hi);
    min = ToGlm(lo);
    max = ToGlm(hi);
}

// Layers -------------------------------------------------------------------------------------------------

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        Log::Error("PhysicsWorld::SetLayerCollision: layers {} and {} must be within 0..31", a, b);
        return;
    }
    if (GetLayerCollision(a, b) == collide)
        return;
    auto& m = impl_->layerMasks;
    if (collide) {
        m[a] |= LayerBit(b);
        m[b] |= LayerBit(a);
    } else {
        m[a] &= ~LayerBit(b);
        m[b] &= ~LayerBit(a);
    }
    impl_->RefreshAllPairs();
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
        return false;
    return impl_->LayersCollide(a, b);
}

glm::vec3 PhysicsWorld::GetGravity() const {
    return impl_->settings.gravity;
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    if (!Finite(gravity)) {
        Log::Error("PhysicsWorld::SetGravity: gravity must be finite");
        return;
    }
    impl_->settings.gravity = gravity;
    for (auto& [id, b] : impl_->bodies)
        if (!b->kinematic && b->useGravity)
            b->rb->activate(true);
}

// Time ---------------------------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.f) || !std::isfinite(dt)) {
        Log::Error("PhysicsWorld::Step: tick of {} s ignored", dt);
        return;
    }
    impl_->Step(dt);
}

const std::vector<TriggerEvent>& PhysicsWorld::TriggerEvents() const {
    return impl_->triggerEvents;
}
const std::vector<ContactEvent>& PhysicsWorld::ContactEvents() const {
    return impl_->contactEvents;
}

bool PhysicsWorld::ForceTriggerOverlap(ColliderId other, ColliderId trigger, bool inside,
                                       TriggerEvent* event) {
    const ColliderRec* t = impl_->FindCollider(trigger, "ForceTriggerOverlap");
    const ColliderRec* o = impl_->FindCollider(other, "ForceTriggerOverlap");
    if (!t || !o)
        return false;
    if (!t->desc.isTrigger) {
        Log::Error("PhysicsWorld::ForceTriggerOverlap: collider {} is not a trigger", trigger);
        return false;
    }
    if (trigger == other)
        return false;
    const PairKey key = MakeKey(trigger, other);
    auto it = impl_->triggerPairs.find(key);
    if (it == impl_->triggerPairs.end()) {
        if (!inside)
            return false;
        it = impl_->triggerPairs.emplace(key, TriggerPairState{trigger, false, false, false}).first;
    }
    TriggerPairState& st = it->second;
    const bool was = st.Inside();
    if (inside) {
        st.forced = true;
        st.suppressed = false;
    } else {
        st.forced = false;
        if (st.physical)
            st.suppressed = true;
    }
    const bool now = st.Inside();
    if (!st.physical && !st.forced && !st.suppressed)
        impl_->triggerPairs.erase(it);
    if (was == now)
        return false;
    if (event)
        *event = TriggerEvent{now ? PairPhase::Enter : PairPhase::Exit, trigger, other};
    return true;
}

bool PhysicsWorld::IsTriggerOverlapping(ColliderId a, ColliderId b) const {
    auto it = impl_->triggerPairs.find(MakeKey(a, b));
    return it != impl_->triggerPairs.end() && it->second.Inside();
}

// Queries ------------------------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, QueryHit& hit,
                           std::uint32_t layerMask, QueryTriggers triggers) const {
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->RayClosest(origin, direction, maxDistance, f, hit);
}

std::vector<QueryHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                               std::uint32_t layerMask, QueryTriggers triggers) const {
    std::vector<QueryHit> out;
    if (!PrepareDirection(origin, direction, maxDistance))
        return out;
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    RayWalker walker(f, ToBt(origin), ToBt(direction), maxDistance, false);
    impl_->world->getBroadphase()->rayTest(ToBt(origin), ToBt(origin + direction * maxDistance), walker);
    std::map<ColliderId, QueryHit> nearest;
    for (const auto& e : walker.entries) {
        QueryHit hit;
        const float d = e.t;
        impl_->FillHit(*e.collider, origin + direction * d, ToGlm(e.normal), direction, d, hit);
        auto [it, added] = nearest.emplace(hit.collider, hit);
        if (!added && hit.distance < it->second.distance)
            it->second = hit;
    }
    for (auto& [id, hit] : nearest) out.push_back(hit);
    std::stable_sort(out.begin(), out.end(), [](const QueryHit& x, const QueryHit& y) {
        return x.distance != y.distance ? x.distance < y.distance : x.collider < y.collider;
    });
    return out;
}

bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                              QueryHit& hit, std::uint32_t layerMask, QueryTriggers triggers) const {
    if (!(radius > 0.f) || !std::isfinite(radius))
        return false;
    btSphereShape shape(radius);
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Sweep(shape, btTransform(btQuaternion::getIdentity(), ToBt(origin)), direction, maxDistance,
                        f, hit);
}

bool PhysicsWorld::BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction,
                           glm::quat orientation, float maxDistance, QueryHit& hit, std::uint32_t layerMask,
                           QueryTriggers triggers) const {
    if (!Finite(halfExtents) || halfExtents.x <= 0.f || halfExtents.y <= 0.f || halfExtents.z <= 0.f)
        return false;
    btBoxShape shape(ToBt(halfExtents));
    shape.setMargin(std::min(kBoxMargin, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Sweep(shape, btTransform(ToBt(orientation), ToBt(center)), direction, maxDistance, f, hit);
}

bool PhysicsWorld::CapsuleCast(glm::vec3 point1, glm::vec3 point2, float radius, glm::vec3 direction,
                               float maxDistance, QueryHit& hit, std::uint32_t layerMask,
                               QueryTriggers triggers) const {
    if (!(radius > 0.f) || !std::isfinite(radius) || !Finite(point1) || !Finite(point2))
        return false;
    const glm::vec3 axis = point2 - point1;
    const float length = glm::length(axis);
    // Bullet's capsule lies along y; turn y onto the capsule's axis.
    glm::quat turn(1.f, 0.f, 0.f, 0.f);
    if (length > 1e-6f)
        turn = glm::rotation(glm::vec3(0.f, 1.f, 0.f), axis / length);
    btCapsuleShape shape(radius, length);
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Sweep(shape, btTransform(ToBt(turn), ToBt((point1 + point2) * 0.5f)), direction,
                        maxDistance, f, hit);
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, std::uint32_t layerMask,
                                                    QueryTriggers triggers) const {
    if (!(radius > 0.f) || !std::isfinite(radius) || !Finite(center))
        return {};
    btSphereShape shape(radius);
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Overlap(shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), f);
}

std::vector<ColliderId> PhysicsWorld::OverlapBox(glm::vec3 center, glm::vec3 halfExtents,
                                                 glm::quat orientation, std::uint32_t layerMask,
                                                 QueryTriggers triggers) const {
    if (!Finite(halfExtents) || halfExtents.x <= 0.f || halfExtents.y <= 0.f || halfExtents.z <= 0.f ||
        !Finite(center))
        return {};
    btBoxShape shape(ToBt(halfExtents));
    shape.setMargin(std::min(kBoxMargin, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Overlap(shape, btTransform(ToBt(orientation), ToBt(center)), f);
}

// Wheels -------------------------------------------------------------------------------------------------

WheelId PhysicsWorld::CreateWheel(BodyId body, const WheelSettings& settings) {
    BodyRec* b = impl_->FindBody(body, "CreateWheel");
    if (!b)
        return kNoId;
    std::unique_ptr<WheelModel> wheel(new WheelModel(body));
    wheel->settings = settings;
    wheel->centerDrop_ = std::max(settings.suspensionDistance, 0.f);
    WheelSolver::UpdatePose(*wheel, impl_->BodyPose(*b));
    const WheelId id = impl_->nextWheel++;
    impl_->wheels.emplace(id, std::move(wheel));
    b->wheels.push_back(id);
    impl_->ApplyBodyFlags(*b);
    return id;
}

void PhysicsWorld::DestroyWheel(WheelId id) {
    auto it = impl_->wheels.find(id);
    if (it == impl_->wheels.end()) {
        Log::Error("PhysicsWorld::DestroyWheel: no wheel {}", id);
        return;
    }
    if (BodyRec* b = impl_->FindBody(it->second->body(), nullptr)) {
        b->wheels.erase(std::remove(b->wheels.begin(), b->wheels.end(), id), b->wheels.end());
        impl_->ApplyBodyFlags(*b);
    }
    impl_->wheels.erase(it);
}

WheelModel* PhysicsWorld::Wheel(WheelId id) {
    auto it = impl_->wheels.find(id);
    return it == impl_->wheels.end() ? nullptr : it->second.get();
}

const WheelModel* PhysicsWorld::Wheel(WheelId id) const {
    auto it = impl_->wheels.find(id);
    return it == impl_->wheels.end() ? nullptr : it->second.get();
}

// Diagnostics --------------------------------------------------------------------------------------------

std::uint64_t PhysicsWorld::StateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (const auto& [id, b] : impl_->bodies) {
        const btTransform& t = b->rb->getCenterOfMassTransform();
        const btQuaternion q = t.getRotation();
        for (int i = 0; i < 3; ++i) mix(t.getOrigin()[i]);
        mix(q.x());
        mix(q.y());
        mix(q.z());
        mix(q.w());
        for (int i = 0; i < 3; ++i) mix(b->rb->getLinearVelocity()[i]);
        for (int i = 0; i < 3; ++i) mix(b->rb->getAngularVelocity()[i]);
    }
    for (const auto& [id, w] : impl_->wheels) mix(w->angularVelocity());
    return h;
}

std::size_t PhysicsWorld::BodyCount() const {
    return impl_->bodies.size();
}
std::size_t PhysicsWorld::ColliderCount() const {
    return impl_->colliders.size();
}

}  // namespace engine
