/*
 * Answers scene queries and physics settings by passing them to the current engine's PhysicsSystem
 * and its world. Each query first brings queued scene changes into the world, then runs there and
 * gets back ids, which are turned into Collider pointers before they reach the caller. An id with
 * no registered collider is dropped, so a result holds only colliders the system knows. Settings
 * such as gravity and layer pairs go straight to the world without that sync.
 */
#include "platform/physics/physics.hpp"

#include "platform/game_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"

namespace engine {

namespace {

QueryTriggers Triggers(bool queryTriggers) {
    return queryTriggers ? QueryTriggers::Collide : QueryTriggers::Ignore;
}

// Every query takes its system from here, because the world would otherwise answer with the poses
// it had before the latest transform changes.
PhysicsSystem& Ready() {
    PhysicsSystem& system = PhysicsSystem::Current();
    system.SyncForQuery();
    return system;
}

// Leaves `out` untouched on failure, so a caller's earlier hit stays as it was.
bool Convert(const PhysicsSystem& system, const QueryHit& in, RaycastHit& out) {
    Collider* c = system.ColliderOf(in.collider);
    if (!c)
        return false;
    out.collider = c;
    out.rigidbody = c->attachedRigidbody();
    out.point = in.point;
    out.normal = in.normal;
    out.distance = in.distance;
    return true;
}

std::vector<Collider*> Colliders(const PhysicsSystem& system, const std::vector<ColliderId>& ids) {
    std::vector<Collider*> out;
    out.reserve(ids.size());
    for (ColliderId id : ids)
        if (Collider* c = system.ColliderOf(id))
            out.push_back(c);
    return out;
}

}  // namespace

GameObject* RaycastHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
    // Prefers the body, so a hit on one part of a compound body gives the transform that moves the
    // whole, while gameObject() still gives the part that was hit.
    if (rigidbody)
        return &rigidbody->transform();
    return collider ? &collider->transform() : nullptr;
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t layerMask,
                      bool queryTriggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggers);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask, bool queryTriggers) {
    PhysicsSystem& system = Ready();
    QueryHit q;
    if (!system.world().Raycast(origin, direction, maxDistance, q, layerMask, Triggers(queryTriggers)))
        return false;
    // A hit in the world still counts as a miss when its id has no registered collider.
    return Convert(system, q, hit);
}

int Physics::RaycastEach(std::span<const RayQuery> rays, std::span<RaycastHit> hits, std::uint32_t layerMask,
                         bool queryTriggers) {
    PhysicsSystem& system = Ready();
    // Sized by the rays and not by `hits`, so each ray has a slot even when the caller passes
    // fewer results.
    std::vector<QueryHit> found(rays.size());
    system.world().RaycastEach(rays, found, layerMask, Triggers(queryTriggers));
    int count = 0;
    // Stops at the shorter span: with 5 rays and 3 hits, the last two rays are cast but neither
    // stored nor counted. Entries of `hits` beyond the number of rays keep their old contents.
    for (std::size_t i = 0; i < rays.size() && i < hits.size(); ++i) {
        // Clears what an earlier call left in a reused buffer, so a miss reads as a null collider.
        hits[i] = RaycastHit{};
        if (found[i].collider != kNoId && Convert(system, found[i], hits[i]))
            ++count;
        else
            hits[i] = RaycastHit{};
    }
    return count;
}

std::vector<RaycastHit> Physics::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            std::uint32_t layerMask, bool queryTriggers) {
    PhysicsSystem& system = Ready();
    std::vector<RaycastHit> out;
    for (const QueryHit& q :
         system.world().RaycastAll(origin, direction, maxDistance, layerMask, Triggers(queryTriggers))) {
        RaycastHit hit;
        // Dropping an unknown collider keeps the order of the remaining hits.
        if (Convert(system, q, hit))
            out.push_back(hit);
    }
    return out;
}

bool Physics::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                         float maxDistance, std::uint32_t layerMask, bool queryTriggers) {
    PhysicsSystem& system = Ready();
    QueryHit q;
    if (!system.world().SphereCast(origin, radius, direction, maxDistance, q, layerMask,
                                   Triggers(queryTriggers)))
        return false;
    return Convert(system, q, hit);
}

bool Physics::BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, RaycastHit& hit,
                      glm::quat orientation, float maxDistance, std::uint32_t layerMask, bool queryTriggers) {
    PhysicsSystem& system = Ready();
    QueryHit q;
    if (!system.world().BoxCast(center, halfExtents, direction, orientation, maxDistance, q, layerMask,
                                Triggers(queryTriggers)))
        return false;
    return Convert(system, q, hit);
}

bool Physics::CapsuleCast(glm::vec3 point1, glm::vec3 point2, float radius, glm::vec3 direction,
                          RaycastHit& hit, float maxDistance, std::uint32_t layerMask, bool queryTriggers) {
    PhysicsSystem& system = Ready();
    QueryHit q;
    if (!system.world().CapsuleCast(point1, point2, radius, direction, maxDistance, q, layerMask,
                                    Triggers(queryTriggers)))
        return false;
    return Convert(system, q, hit);
}

std::vector<Collider*> Physics::OverlapSphere(glm::vec3 center, float radius, std::uint32_t layerMask,
                                              bool queryTriggers) {
    PhysicsSystem& system = Ready();
    // The ids keep the world's order on their way to pointers, and the result may be shorter than
    // the id list.
    return Colliders(system,
                     system.world().OverlapSphere(center, radius, layerMask, Triggers(queryTriggers)));
}

std::vector<Collider*> Physics::OverlapBox(glm::vec3 center, glm::vec3 halfExtents, glm::quat orientation,
                                           std::uint32_t layerMask, bool queryTriggers) {
    PhysicsSystem& system = Ready();
    return Colliders(system, system.world().OverlapBox(center, halfExtents, orientation, layerMask,
                                                       Triggers(queryTriggers)));
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // The world stores whether two layers collide, the opposite of `ignore`, so the flag is turned
    // round here and again in GetIgnoreLayerCollision.
    PhysicsSystem::Current().world().SetLayerCollision(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    return !PhysicsSystem::Current().world().GetLayerCollision(layer1, layer2);
}

glm::vec3 Physics::gravity() {
    return PhysicsSystem::Current().world().GetGravity();
}

void Physics::SetGravity(glm::vec3 g) {
    PhysicsSystem::Current().world().SetGravity(g);
}

bool Physics::SimulateTriggerEnter(Collider& collider, Collider& trigger) {
    // The last argument chooses enter or exit. SimulateTrigger also accepts the two colliders in
    // swapped order, as long as one of them is a trigger.
    return PhysicsSystem::Current().SimulateTrigger(collider, trigger, true);
}

bool Physics::SimulateTriggerExit(Collider& collider, Collider& trigger) {
    return PhysicsSystem::Current().SimulateTrigger(collider, trigger, false);
}

void Physics::SyncTransforms() {
    // Does more than the sync before a query: it also checks the fields of every collider on a
    // body and retries colliders the world refused.
    PhysicsSystem::Current().SyncTransforms();
}

PhysicsWorld& Physics::World() {
    return PhysicsSystem::Current().world();
}

}  // namespace engine
