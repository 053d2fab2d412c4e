#include "platform/physics/collider.hpp"

#include "platform/game_object.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"

namespace engine {

const std::string& Collider::tag() const { return gameObject().tag; }

bool Collider::CompareTag(std::string_view t) const { return gameObject().tag == t; }

Bounds Collider::bounds() const {
    Bounds b;
    PhysicsSystem* system = PhysicsSystem::Find();
    if (id_ == kNoId || !system) {
        b.min = b.max = transform().position();
        return b;
    }
    system->world().GetColliderBounds(id_, b.min, b.max);
    return b;
}

void Collider::Refresh() {
    if (PhysicsSystem* system = PhysicsSystem::Find()) system->Refresh(*this);
}

void Collider::OnEnable() { PhysicsSystem::Current().Register(*this); }

void Collider::OnDisable() {
    if (PhysicsSystem* system = PhysicsSystem::Find()) system->Unregister(*this);
}

GameObject* Collision::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

Transform* Collision::transform() const {
    if (rigidbody) return &rigidbody->transform();
    return collider ? &collider->transform() : nullptr;
}

}  // namespace engine
