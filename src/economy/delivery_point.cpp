/*
 * Reparents a point between the player and the scene root. Awake records the local pose, AttachTo
 * puts it back, and the static overloads forward to these methods or, for an object without the
 * component, reparent it directly. IsFree stands apart and only casts a ray.
 */
#include "economy/delivery_point.hpp"

#include "platform/physics/physics.hpp"

namespace game {

GANGCITY_DESCRIBE(DeliveryPoint, engine::Behaviour) {
    using D = DeliveryPoint;
    t.Op("IsAttached", &D::IsAttached);
}

namespace {

constexpr float kRayLift = 0.5f;
constexpr float kRayLength = 9.f;

}  // namespace

void DeliveryPoint::Awake() {
    homePosition_ = transform().localPosition();
    homeRotation_ = transform().localRotation();
    remembered_ = true;
}

void DeliveryPoint::Detach() {
    if (transform().parent()) transform().SetParent(nullptr, true);
}

void DeliveryPoint::AttachTo(engine::GameObject& player) {
    // The pose must be read before SetParent changes what local means; this covers a point whose
    // Awake has not run yet.
    if (!remembered_) Awake();
    transform().SetParent(&player.transform(), false);
    transform().SetLocalPosition(homePosition_);
    transform().SetLocalRotation(homeRotation_);
}

bool DeliveryPoint::IsAttached() const { return transform().parent() != nullptr; }

bool DeliveryPoint::IsFree(const engine::Transform& point) {
    const glm::vec3 origin = point.position() + glm::vec3(0.f, kRayLift, 0.f);
    const glm::vec3 sum = point.forward() + point.right();
    const float length = glm::length(sum);
    // Two perpendicular unit vectors sum to a length of about 1.41, so the sum is scaled back to
    // 1; the threshold avoids dividing by zero.
    const glm::vec3 direction = length > 1e-5f ? sum / length : glm::vec3(0.f);
    return !engine::Physics::Raycast(origin, direction, kRayLength, engine::kAllLayers, false);
}

void DeliveryPoint::Detach(const engine::Ref<engine::GameObject>& point) {
    if (!point) return;
    if (auto* d = point->GetComponent<DeliveryPoint>())
        d->Detach();
    else if (point->transform().parent())
        point->transform().SetParent(nullptr, true);
}

void DeliveryPoint::Attach(const engine::Ref<engine::GameObject>& point, const engine::Ref<engine::GameObject>& player) {
    if (!point || !player) return;
    if (auto* d = point->GetComponent<DeliveryPoint>())
        d->AttachTo(*player);
    else
        point->transform().SetParent(&player->transform(), true);
}

}  // namespace game
