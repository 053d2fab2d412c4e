/*
 * Lets game code read a simulated wheel's speed, ground contact and pose. The component holds the
 * tuning and drive inputs as fields, while results come from the wheel model that Model() looks up
 * by id in the physics world. When there is no model, the readers fall back to zero, false or a
 * pose worked out from the transform.
 */
#include "platform/physics/wheel_collider.hpp"

#include "platform/game_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_system.hpp"

namespace engine {

GANGCITY_DESCRIBE(WheelCollider, Behaviour) {
    t.Field("radius", &WheelCollider::radius).Field("mass", &WheelCollider::mass);
    t.Field("suspensionDistance", &WheelCollider::suspensionDistance);
    t.Field("wheelDampingRate", &WheelCollider::wheelDampingRate);
    t.Field("motorTorque", &WheelCollider::motorTorque).Field("brakeTorque", &WheelCollider::brakeTorque);
    t.Field("steerAngle", &WheelCollider::steerAngle);
    t.Op("rpm", &WheelCollider::rpm).Op("isGrounded", &WheelCollider::isGrounded);
}

// Looked up on each call and not stored, so callers must handle null whenever the wheel has no id
// or system.
const WheelModel* WheelCollider::Model() const {
    return id_ != kNoId && system_ ? system_->world().Wheel(id_) : nullptr;
}

float WheelCollider::rpm() const {
    const WheelModel* m = Model();
    return m ? m->rpm() : 0.f;
}

bool WheelCollider::isGrounded() const {
    const WheelModel* m = Model();
    return m && m->isGrounded();
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    const WheelModel* m = Model();
    WheelContact contact;
    // On failure hit is left untouched. Past this point system_ is known to be set, since Model()
    // returns null without it.
    if (!m || !m->GetGroundHit(contact))
        return false;
    hit.point = contact.point;
    hit.normal = contact.normal;
    hit.forwardDir = contact.forwardDir;
    hit.sidewaysDir = contact.sidewaysDir;
    hit.force = contact.force;
    hit.forwardSlip = contact.forwardSlip;
    hit.sidewaysSlip = contact.sidewaysSlip;
    hit.collider = system_->ColliderOf(contact.collider);
    return true;
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    if (const WheelModel* m = Model()) {
        m->GetWorldPose(position, rotation);
        return;
    }
    // Rotation is assigned first because the next line uses it. The wheel is placed at full
    // extension, without steer or spin: unrotated, with its suspension top at y = 1 and 0.3 of
    // travel, its centre is at y = 0.7.
    rotation = transform().rotation();
    position = transform().TransformPoint(center) - rotation * glm::vec3(0.f, suspensionDistance, 0.f);
}

void WheelCollider::OnEnable() {
    PhysicsSystem::Current().Register(*this);
}

void WheelCollider::OnDisable() {
    if (PhysicsSystem* system = PhysicsSystem::Find())
        system->Unregister(*this);
}

}  // namespace engine
