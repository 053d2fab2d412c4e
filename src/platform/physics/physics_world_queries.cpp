/*
 * Answers ray, sweep and overlap questions against the physics world. The public methods check
 * their shape's sizes, pack layer mask and trigger choice into a QueryFilter and hand over to the
 * Impl methods. There the broadphase or Bullet's world tests propose objects, and callback structs
 * filter them, find the collider behind each hit and keep the nearest one or collect them all.
 * Rays and sweeps pass through PrepareDirection first, because the later arithmetic treats
 * distances as lengths along a unit direction. Their hits are written by FillHit, so they follow
 * the same rules for normals. Nothing is stored between calls.
 */
#include "platform/physics/physics_world_impl.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <limits>
#include <set>

#include <glm/gtx/quaternion.hpp>

#include "platform/physics/ray_shapes.hpp"

namespace engine {

// Queries -----------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::FillHit(const ColliderRec& c, glm::vec3 point, glm::vec3 normal, glm::vec3 dir,
                                 float distance, QueryHit& hit) const {
    // A normal too short to normalise is replaced by the reversed query direction. One that points
    // along the query is flipped, so the reported normal never faces away from where the query
    // came. With dir (1,0,0), a normal of (1,0,0) becomes (-1,0,0).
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
        // m_closestHitFraction starts at the limit set by the caller and shrinks with each
        // accepted hit. Returning it tells Bullet how far the remaining tests still need to look.
        if (r.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        // Only a normal in the shape's own frame needs the shape's rotation; turning a world-space
        // one would rotate it twice.
        normal = normalInWorldSpace ? r.m_hitNormalLocal : shapeTransform.getBasis() * r.m_hitNormalLocal;
        hit = true;
        return m_closestHitFraction;
    }
};

/// Walks the broadphase along a ray and tests every accepted collider exactly.
struct RayWalker : btBroadphaseRayCallback {
    // One collider hit; t is the distance along the ray, not a fraction of it.
    struct Entry {
        const ColliderRec* collider = nullptr;
        btScalar t = 0;
        btVector3 normal{0, 0, 0};
    };
    // Held by reference, so the filter has to outlive the walker.
    const PhysicsWorld::Impl::QueryFilter& filter;
    btVector3 from;
    btVector3 dir;
    btScalar length;
    // When true, only the nearest hit is kept in best; when false, every hit goes into entries and
    // best stays empty.
    bool closest;
    Entry best;
    std::vector<Entry> entries;

    // The direction must have unit length, because reach, m_lambda_max and each t are distances
    // along it.
    RayWalker(const PhysicsWorld::Impl::QueryFilter& f, const btVector3& origin, const btVector3& unitDir,
              btScalar reach, bool nearestOnly)
        : filter(f), from(origin), dir(unitDir), length(reach), closest(nearestOnly) {
        // Bullet's broadphase reads these base-class fields for its box tests, so they must be set
        // before rayTest. A zero component gets a huge inverse instead of a division by zero:
        // direction (0, 0, -1) gives (large, large, -1) with signs 0, 0, 1.
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = reach;
    }

    // Called by the broadphase in a ray test, and directly by RayClosestAmong. AcceptObject looks
    // at the object as a whole, and Resolve then checks the layer of each compound child.
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!filter.AcceptObject(object))
            return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& xf = object->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                // A compound is accepted if any of its layers is in the mask. With children on
                // layers 1 and 3 and a mask of layer 3, the child on layer 1 resolves to null here
                // and is skipped.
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
        // In nearest mode each hit shortens the range for the tests that follow. When collecting,
        // the full length stays in force, so a near hit does not hide those behind it.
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
                // Back faces of triangles are ignored, and convex shapes are tested with Bullet's
                // GJK cast.
                ray.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                              btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
                // Bullet measures along the full segment from `from` to `from + dir * length`, so
                // the limit is a fraction of length. With length 20 and a best hit at 5 the limit
                // is 0.25, and a hit at fraction 0.2 converts back to t = 4.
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
            // On equal distances the lower collider id wins, rather than whichever object was
            // visited first.
            entries.push_back({c, t, normal});
        } else if (!best.collider || t < best.t || (t == best.t && c->id < best.collider->id)) {
            best = {c, t, normal};
        }
    }
};

/// Collects the accepted objects whose broadphase bounds overlap a box.
struct BoxGatherer : btBroadphaseAabbCallback {
    const PhysicsWorld::Impl::QueryFilter& filter;
    // The caller's vector: accepted objects are added to what it already holds.
    std::vector<const btCollisionObject*>& out;
    BoxGatherer(const PhysicsWorld::Impl::QueryFilter& f, std::vector<const btCollisionObject*>& o)
        : filter(f), out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (filter.AcceptObject(object))
            out.push_back(object);
        return true;
    }
};

// Keeps the nearest acceptable hit of a sweep. As in the ray tests, objects are filtered first and
// the compound child's own layer is checked once the hit names it.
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
        // For a compound Bullet reports the child's number in m_triangleIndex. For a standalone
        // mesh it is a triangle number, which does no harm because Resolve returns that object's
        // collider before looking at the index.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        const ColliderRec* c = filter.Resolve(r.m_hitCollisionObject, index);
        // Leaving the fraction unchanged lets the sweep find colliders behind a child that the
        // mask excludes.
        if (!c)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        // Despite its name, m_hitPointLocal holds a world-space point in Bullet's sweeps, so it
        // needs no transform.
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
    // A set, because one collider can yield many contact points. It also puts the ids in ascending
    // order.
    std::set<ColliderId> found;
    OverlapCollector(const PhysicsWorld::Impl::QueryFilter& f, const btCollisionObject* p)
        : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet may also report points where the shapes are merely close; only real penetration
        // counts as overlap. The value returned here does not steer the test.
        if (cp.getDistance() >= 0.f)
            return 0;
        // The probe can be on either side of the pair, so the other side is picked by comparing
        // objects.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
        const ColliderRec* c = ColliderOfWrapper(other);
        if (!c)
            return 0;
        // AcceptObject passes a compound if any of its layers matches, so the collider actually
        // hit is checked again.
        if (!(LayerBit(c->desc.layer) & filter.mask))
            return 0;
        found.insert(c->id);
        return 0;
    }
};

}  // namespace

// Changes dir and distance in place, and the caller must go on with the changed values. The
// distance is not scaled by the direction's length: (0, 0, -5) with distance 10 becomes (0, 0, -1)
// with distance 10.
bool PrepareDirection(glm::vec3 origin, glm::vec3& dir, float& distance) {
    // Written as a negated comparison so that a NaN distance fails too. An infinite distance
    // passes and is cut to kMaxQueryDistance below.
    if (!Finite(origin) || !Finite(dir) || !(distance > 0.f))
        return false;
    const float len = glm::length(dir);
    if (!(len > 1e-6f))
        return false;
    dir /= len;
    distance = std::min(distance, kMaxQueryDistance);
    return true;
}

// Finds the nearest collider by letting the broadphase feed a RayWalker. hit is written only when
// the result is true.
bool PhysicsWorld::Impl::RayClosest(glm::vec3 origin, glm::vec3 dir, float dist, const QueryFilter& f,
                                    QueryHit& hit) const {
    if (!PrepareDirection(origin, dir, dist))
        return false;
    RayWalker walker(f, ToBt(origin), ToBt(dir), dist, true);
    world->getBroadphase()->rayTest(ToBt(origin), ToBt(origin + dir * dist), walker);
    if (!walker.best.collider)
        return false;
    // The walker's t is already a distance, so the hit point follows from the ray itself and lies
    // exactly on it.
    const float t = walker.best.t;
    FillHit(*walker.best.collider, origin + dir * t, ToGlm(walker.best.normal), dir, t, hit);
    return true;
}

void PhysicsWorld::Impl::GatherBox(glm::vec3 min, glm::vec3 max, const QueryFilter& f,
                                   std::vector<const btCollisionObject*>& out) const {
    BoxGatherer gatherer(f, out);
    world->getBroadphase()->aabbTest(ToBt(min), ToBt(max), gatherer);
}

// Skips the broadphase and feeds the walker by hand. The candidates must still be in the world,
// since each is reached through its broadphase proxy. Their order is free: the walker compares
// distances, and the filter is applied again to each one.
bool PhysicsWorld::Impl::RayClosestAmong(const std::vector<const btCollisionObject*>& candidates, glm::vec3 origin,
                                         glm::vec3 dir, float dist, const QueryFilter& f, QueryHit& hit) const {
    if (!PrepareDirection(origin, dir, dist))
        return false;
    RayWalker walker(f, ToBt(origin), ToBt(dir), dist, true);
    // The walker tests each object's shapes exactly, so an object whose bounds the ray misses adds nothing.
    for (const btCollisionObject* object : candidates) walker.process(object->getBroadphaseHandle());
    if (!walker.best.collider)
        return false;
    const float t = walker.best.t;
    FillHit(*walker.best.collider, origin + dir * t, ToGlm(walker.best.normal), dir, t, hit);
    return true;
}

// Moves the shape in a straight line without turning it. Bullet answers with a fraction of the
// path, which is scaled by the clamped distance: 0.3 of a path of 10 gives a hit distance of 3.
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
    // The probe is never added to the world; contactTest only compares it with the objects there,
    // and it lives just for this call. Its missing object record is no problem, as the collector
    // resolves the other side of each pair.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(at);
    OverlapCollector cb(f, &probe);
    world->contactTest(&probe, cb);
    return {cb.found.begin(), cb.found.end()};
}

// Queries ------------------------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, QueryHit& hit,
                           std::uint32_t layerMask, QueryTriggers triggers) const {
    Impl::QueryFilter f;
    f.mask = layerMask;
    // With any other value, trigger colliders are invisible to the query.
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->RayClosest(origin, direction, maxDistance, f, hit);
}

// Runs many rays with a single broadphase search: one box around all segments gathers the
// candidates, and each ray is then tested against these alone. This pays off for rays close
// together, since widely spread ones make a large box with many candidates. The result is the
// number of rays that hit something.
int PhysicsWorld::RaycastEach(std::span<const RayQuery> rays, std::span<QueryHit> hits, std::uint32_t layerMask,
                              QueryTriggers triggers) const {
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    // The box around every ray's segment: whatever bounds a ray crosses overlap it.
    glm::vec3 lo(std::numeric_limits<float>::infinity());
    glm::vec3 hi(-std::numeric_limits<float>::infinity());
    for (const RayQuery& r : rays) {
        glm::vec3 dir = r.direction;
        float dist = r.maxDistance;
        // An unusable ray must not stretch the box. RayClosestAmong rejects it again later, so its
        // entry simply stays a miss.
        if (!PrepareDirection(r.origin, dir, dist))
            continue;
        const glm::vec3 end = r.origin + dir * dist;
        // Two rays going down 2 units from (0,0,0) and (1,0,0) give the box from (0,-2,0) to
        // (1,0,0), before padding.
        lo = glm::min(lo, glm::min(r.origin, end));
        hi = glm::max(hi, glm::max(r.origin, end));
    }
    std::vector<const btCollisionObject*> candidates;
    // If no ray was usable, lo is still plus infinity and hi minus infinity, so the search is
    // skipped.
    if (lo.x <= hi.x)
        impl_->GatherBox(lo - glm::vec3(kRayBoxPadding), hi + glm::vec3(kRayBoxPadding), f, candidates);
    int found = 0;
    // Stops at the shorter span. Each entry is reset first, so a miss does not keep the hit of an
    // earlier call; entries beyond the number of rays are left untouched.
    for (std::size_t i = 0; i < rays.size() && i < hits.size(); ++i) {
        hits[i] = QueryHit{};
        if (impl_->RayClosestAmong(candidates, rays[i].origin, rays[i].direction, rays[i].maxDistance, f, hits[i]))
            ++found;
    }
    return found;
}

// Returns at most one hit per collider, nearest first. An unusable direction or distance gives an
// empty list.
std::vector<QueryHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                               std::uint32_t layerMask, QueryTriggers triggers) const {
    std::vector<QueryHit> out;
    // Adjusts the local copies of direction and distance, which the code below then relies on
    // being normalised and clamped.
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
        // Keeps the nearer entry should a collider turn up more than once. For distances 4 and 2
        // the second replaces the first.
        auto [it, added] = nearest.emplace(hit.collider, hit);
        if (!added && hit.distance < it->second.distance)
            it->second = hit;
    }
    for (auto& [id, hit] : nearest) out.push_back(hit);
    std::stable_sort(out.begin(), out.end(), [](const QueryHit& x, const QueryHit& y) {
        // Equal distances are ordered by id, so the result does not depend on the order in which
        // the broadphase visited the objects.
        return x.distance != y.distance ? x.distance < y.distance : x.collider < y.collider;
    });
    return out;
}

bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                              QueryHit& hit, std::uint32_t layerMask, QueryTriggers triggers) const {
    // The negated comparison also turns away a NaN radius. Origin and direction are checked later,
    // in Sweep.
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
    // The margin lies inside the box, so it must stay small against the thinnest side. A smallest
    // half extent of 0.05 gives 0.2 * 0.05 = 0.01, while from 0.2 upwards kBoxMargin applies.
    shape.setMargin(std::min(kBoxMargin, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Sweep(shape, btTransform(ToBt(orientation), ToBt(center)), direction, maxDistance, f, hit);
}

// The two points are the centres of the capsule's end spheres, not its tips. Points (0, 0.5, 0)
// and (0, 1.5, 0) with radius 0.5 give a length of 1, a centre at (0, 1, 0) and a total height of
// 2.
bool PhysicsWorld::CapsuleCast(glm::vec3 point1, glm::vec3 point2, float radius, glm::vec3 direction,
                               float maxDistance, QueryHit& hit, std::uint32_t layerMask,
                               QueryTriggers triggers) const {
    if (!(radius > 0.f) || !std::isfinite(radius) || !Finite(point1) || !Finite(point2))
        return false;
    const glm::vec3 axis = point2 - point1;
    const float length = glm::length(axis);
    // Bullet's capsule lies along y; turn y onto the capsule's axis.
    glm::quat turn(1.f, 0.f, 0.f, 0.f);
    // For coinciding points there is no axis to divide out. The identity turn is kept, and the
    // capsule acts as a sphere.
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
    // The centre is checked here because Overlap, unlike Sweep, does not validate the position it
    // is given.
    if (!(radius > 0.f) || !std::isfinite(radius) || !Finite(center))
        return {};
    btSphereShape shape(radius);
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Overlap(shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), f);
}

// Reports the ids of the colliders that penetrate the turned box, ascending and without repeats;
// unusable sizes or a non-finite centre give an empty list.
std::vector<ColliderId> PhysicsWorld::OverlapBox(glm::vec3 center, glm::vec3 halfExtents,
                                                 glm::quat orientation, std::uint32_t layerMask,
                                                 QueryTriggers triggers) const {
    if (!Finite(halfExtents) || halfExtents.x <= 0.f || halfExtents.y <= 0.f || halfExtents.z <= 0.f ||
        !Finite(center))
        return {};
    btBoxShape shape(ToBt(halfExtents));
    // Uses the same margin rule as BoxCast, so both queries treat a box of given half extents
    // alike.
    shape.setMargin(std::min(kBoxMargin, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
    Impl::QueryFilter f;
    f.mask = layerMask;
    f.triggers = triggers == QueryTriggers::Collide;
    return impl_->Overlap(shape, btTransform(ToBt(orientation), ToBt(center)), f);
}

}  // namespace engine
