/*
 * Lists the collider types' fields by name and ties each collider to the physics system. Enabling
 * registers a collider, which gives it an id when the world accepts it, and disabling unregisters
 * it. Bounds are read from the world through that id, while tags come from the game object on each
 * call.
 */
#include "platform/physics/collider.hpp"

#include "platform/game_object.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"

namespace engine {

GANGCITY_DESCRIBE(Collider, Behaviour) {
    t.Field("isTrigger", &Collider::isTrigger).Field("friction", &Collider::friction);
    t.Field("bounciness", &Collider::bounciness).Op("Refresh", &Collider::Refresh);
}
GANGCITY_DESCRIBE(BoxCollider, Collider) {}
GANGCITY_DESCRIBE(SphereCollider, Collider) {
    t.Field("radius", &SphereCollider::radius);
}
GANGCITY_DESCRIBE(CapsuleCollider, Collider) {
    t.Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
}
GANGCITY_DESCRIBE(MeshCollider, Collider) {
    t.Field("convex", &MeshCollider::convex);
}

const std::string& Collider::tag() const {
    return gameObject().tag;
}

bool Collider::CompareTag(std::string_view t) const {
    return gameObject().tag == t;
}

Bounds Collider::bounds() const {
    Bounds b;
    if (id_ == kNoId || !system_) {
        b.min = b.max = transform().position();
        return b;
    }
    system_->world().GetColliderBounds(id_, b.min, b.max);
    return b;
}

// Reaches the system even for a collider the world refused, which has no id, so that it can be
// tried again.
void Collider::Refresh() {
    if (PhysicsSystem* system = system_ ? system_ : PhysicsSystem::Find())
        system->Refresh(*this);
}

void Collider::OnEnable() {
    PhysicsSystem::Current().Register(*this);
}

void Collider::OnDisable() {
    // Find gives null when no engine is current, so disabling during teardown has nothing to do.
    if (PhysicsSystem* system = PhysicsSystem::Find())
        system->Unregister(*this);
}

GameObject* Collision::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    if (rigidbody)
        return &rigidbody->transform();
    return collider ? &collider->transform() : nullptr;
}

}  // namespace engine
