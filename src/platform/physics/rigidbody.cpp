/*
 * Gives game code access to one simulated body, whether or not that body currently exists in the
 * physics world. OnEnable and OnDisable register and unregister the component with the physics
 * system, and nearly every other method first asks World() for the world. With a world, calls go
 * straight to the body by id; without one, settings and velocities are kept in members, poses come
 * from the transform, and forces are dropped.
 */
#include "platform/physics/rigidbody.hpp"

#include "platform/game_object.hpp"
#include "platform/physics/physics_system.hpp"

namespace engine {

// These bind the plain members, so a write through them bypasses the setters and waits for the
// next physics tick. The constraints are not among them.
GANGCITY_DESCRIBE(Rigidbody, Behaviour) {
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag);
    t.Field("useGravity", &Rigidbody::useGravity).Field("isKinematic", &Rigidbody::isKinematic);
    t.Op("IsSleeping", &Rigidbody::IsSleeping)
        .Op("WakeUp", &Rigidbody::WakeUp)
        .Op("Sleep", &Rigidbody::Sleep);
}

// Null unless both the id and the system are set, which is how the other methods tell that there
// is no body to act on.
PhysicsWorld* Rigidbody::World() const {
    return id_ != kNoId && system_ ? &system_->world() : nullptr;
}

// The member is written first so the value survives without a body. With one, the world is updated
// at once and applied_ records what it was given; the other setting setters follow the same
// pattern.
void Rigidbody::SetMass(float kg) {
    mass = kg;
    if (PhysicsWorld* w = World()) {
        w->SetMass(id_, kg);
        applied_.mass = kg;
    }
}

void Rigidbody::SetDrag(float value) {
    drag = value;
    if (PhysicsWorld* w = World()) {
        w->SetDrag(id_, value);
        applied_.drag = value;
    }
}

void Rigidbody::SetAngularDrag(float value) {
    angularDrag = value;
    if (PhysicsWorld* w = World()) {
        w->SetAngularDrag(id_, value);
        applied_.angularDrag = value;
    }
}

void Rigidbody::SetUseGravity(bool value) {
    useGravity = value;
    if (PhysicsWorld* w = World()) {
        w->SetUseGravity(id_, value);
        applied_.useGravity = value;
    }
}

void Rigidbody::SetKinematic(bool value) {
    isKinematic = value;
    if (PhysicsWorld* w = World()) {
        w->SetKinematic(id_, value);
        applied_.isKinematic = value;
    }
}

void Rigidbody::SetConstraints(std::uint32_t bits) {
    constraints = bits;
    if (PhysicsWorld* w = World()) {
        w->SetConstraints(id_, bits);
        applied_.constraints = bits;
    }
}

// Unfreezing clears the whole rotation mask, including a single axis that was frozen separately
// through SetConstraints; bits outside the mask are kept.
void Rigidbody::SetFreezeRotation(bool freeze) {
    SetConstraints(freeze ? (constraints | kFreezeRotation) : (constraints & ~kFreezeRotation));
}

glm::vec3 Rigidbody::velocity() const {
    const PhysicsWorld* w = World();
    // Without a body this returns the value held by SetVelocity, so a set followed by a get agrees
    // in both states.
    return w ? w->GetVelocity(id_) : pendingVelocity_;
}

void Rigidbody::SetVelocity(glm::vec3 v) {
    if (PhysicsWorld* w = World()) {
        w->SetVelocity(id_, v);
    } else {
        pendingVelocity_ = v;
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    const PhysicsWorld* w = World();
    return w ? w->GetAngularVelocity(id_) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(glm::vec3 v) {
    if (PhysicsWorld* w = World()) {
        w->SetAngularVelocity(id_, v);
    } else {
        pendingAngularVelocity_ = v;
    }
}

glm::vec3 Rigidbody::centerOfMass() const {
    const PhysicsWorld* w = World();
    // Zero stands in for the automatic centre while there is no body to compute it from.
    return w ? w->GetCenterOfMass(id_) : centerOfMass_.value_or(glm::vec3(0.f));
}

void Rigidbody::SetCenterOfMass(glm::vec3 local) {
    // Stored even when a body exists, unlike the velocities: an empty optional is what marks the
    // centre as automatic.
    centerOfMass_ = local;
    if (PhysicsWorld* w = World())
        w->SetCenterOfMass(id_, local);
}

void Rigidbody::ResetCenterOfMass() {
    centerOfMass_.reset();
    if (PhysicsWorld* w = World())
        w->ResetCenterOfMass(id_);
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    const PhysicsWorld* w = World();
    // Without a body the local centre is carried through the transform, so an unset one gives the
    // object's own origin.
    return w ? w->GetWorldCenterOfMass(id_) : transform().TransformPoint(centerOfMass());
}

glm::vec3 Rigidbody::inertiaTensor() const {
    const PhysicsWorld* w = World();
    // Zero here means there is no body, so check before dividing by a component.
    return w ? w->GetInertiaTensor(id_) : glm::vec3(0.f);
}

glm::vec3 Rigidbody::position() const {
    const PhysicsWorld* w = World();
    return w ? w->GetBodyPose(id_).position : transform().position();
}

glm::quat Rigidbody::rotation() const {
    const PhysicsWorld* w = World();
    return w ? w->GetBodyPose(id_).rotation : transform().rotation();
}

void Rigidbody::MovePosition(glm::vec3 p) {
    if (PhysicsWorld* w = World()) {
        // MoveKinematic takes a whole pose, so the current one is read first to keep the rotation;
        // MoveRotation keeps the position in the same way.
        Pose pose = w->GetBodyPose(id_);
        pose.position = p;
        w->MoveKinematic(id_, pose);
    } else {
        transform().SetPosition(p);
    }
}

void Rigidbody::MoveRotation(glm::quat r) {
    if (PhysicsWorld* w = World()) {
        Pose pose = w->GetBodyPose(id_);
        pose.rotation = r;
        w->MoveKinematic(id_, pose);
    } else {
        transform().SetRotation(r);
    }
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    if (PhysicsWorld* w = World())
        w->AddForce(id_, force, mode);
}

// Turns the force by the body's rotation, not the transform's, before passing it on as a world
// force. With the body turned 90 degrees about +y, a force along +z acts along +x; its size is
// unchanged.
void Rigidbody::AddRelativeForce(glm::vec3 force, ForceMode mode) {
    if (PhysicsWorld* w = World())
        w->AddForce(id_, w->GetBodyPose(id_).rotation * force, mode);
}

void Rigidbody::AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
    if (PhysicsWorld* w = World())
        w->AddForceAtPosition(id_, force, worldPoint, mode);
}

void Rigidbody::AddTorque(glm::vec3 torque, ForceMode mode) {
    if (PhysicsWorld* w = World())
        w->AddTorque(id_, torque, mode);
}

void Rigidbody::AddRelativeTorque(glm::vec3 torque, ForceMode mode) {
    if (PhysicsWorld* w = World())
        w->AddTorque(id_, w->GetBodyPose(id_).rotation * torque, mode);
}

glm::vec3 Rigidbody::GetPointVelocity(glm::vec3 worldPoint) const {
    const PhysicsWorld* w = World();
    // Without a body every point gets the held linear velocity; the held spin adds nothing.
    return w ? w->GetPointVelocity(id_, worldPoint) : pendingVelocity_;
}

bool Rigidbody::IsSleeping() const {
    const PhysicsWorld* w = World();
    return w && w->IsSleeping(id_);
}

void Rigidbody::WakeUp() {
    if (PhysicsWorld* w = World())
        w->WakeUp(id_);
}

void Rigidbody::Sleep() {
    if (PhysicsWorld* w = World())
        w->Sleep(id_);
}

void Rigidbody::OnEnable() {
    PhysicsSystem::Current().Register(*this);
}

// Find can return null, so disabling still works when there is no physics system left to
// unregister from.
void Rigidbody::OnDisable() {
    if (PhysicsSystem* system = PhysicsSystem::Find())
        system->Unregister(*this);
}

}  // namespace engine
