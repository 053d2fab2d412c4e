/*
 * Creates, changes and destroys rigid bodies, keeping the caller's values in BodyRec in step with
 * Bullet's rigid body, whose transform sits at the centre of mass rather than at the body's frame.
 * Setters check their input, store it in the record and pass it on: mass, centre and inertia
 * through RecomputeMass, constraints through ApplyBodyFlags, a kinematic switch through
 * RebuildBody. Forces are just summed here and used by the next tick. Solid colliders become
 * children of one compound shape, while triggers and concave meshes on kinematic bodies are
 * followers, separate objects that SyncFollowers must place again after the body moves.
 */
#include "platform/physics/physics_world_impl.hpp"

#include <algorithm>

namespace engine {

// Bodies in the world ---------------------------------------------------------------------------------

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
    // Followers are world objects of their own and would otherwise stay behind when the body
    // leaves.
    for (ColliderRec* f : b.followers) RemoveStandalone(*f);
    if (b.inWorld)
        world->removeRigidBody(b.rb.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyRec& b) {
    if (!b.inWorld) {
        // Group and mask have every bit set, which leaves the choice of pairs to the overlap
        // filter.
        world->addRigidBody(b.rb.get(), -1, -1);
        b.inWorld = true;
    }
    b.rb->setGravity(btVector3(0, 0, 0));
    // This has to follow the adding: Bullet marks a body of zero mass as sleeping when it is
    // added, and kinematic bodies have zero mass there. ApplyBodyFlags forces them active again.
    ApplyBodyFlags(b);
    for (ColliderRec* f : b.followers) AddStandalone(*f);
}

// Brings flags, activation state and frozen axes in line with the record. It can be called at any
// time, but it has a side effect: a sleeping dynamic body wakes up.
void PhysicsWorld::Impl::ApplyBodyFlags(BodyRec& b) {
    int flags = b.rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    b.rb->setCollisionFlags(flags);
    if (b.kinematic) {
        // A kinematic body must stay active, since the tick moves followers and updates bounds
        // just for active bodies.
        b.rb->forceActivationState(DISABLE_DEACTIVATION);
    } else if (b.rb->getActivationState() == DISABLE_DEACTIVATION ||
               b.rb->getActivationState() == ISLAND_SLEEPING) {
        // The forced call is needed because the ordinary setter does not leave
        // DISABLE_DEACTIVATION. The timer restarts too, or time counted earlier could send the
        // body back to sleep at once.
        b.rb->forceActivationState(ACTIVE_TAG);
        b.rb->setDeactivationTime(0);
    }
    const std::uint32_t k = b.constraints;
    // A factor of 0 blocks velocity changes along that axis: freezing position Y alone gives (1,
    // 0, 1).
    b.rb->setLinearFactor(btVector3((k & kFreezePositionX) ? 0 : 1, (k & kFreezePositionY) ? 0 : 1,
                                    (k & kFreezePositionZ) ? 0 : 1));
    b.rb->setAngularFactor(btVector3((k & kFreezeRotationX) ? 0 : 1, (k & kFreezeRotationY) ? 0 : 1,
                                     (k & kFreezeRotationZ) ? 0 : 1));
}

// Derives the centre of mass and inertia from the solid children, applies any overrides, and moves
// the child shapes and the Bullet transform to match. The body's frame stays where it is in the
// world.
void PhysicsWorld::Impl::RecomputeMass(BodyRec& b) {
    // Taken before b.com changes, because the pose of the frame is worked out from Bullet's
    // centre-of-mass transform and b.com together.
    const Pose pose = BodyPose(b);
    glm::vec3 autoCom(0.f);
    float totalVolume = 0.f;
    for (const ColliderRec* c : b.children) {
        const glm::quat r = ToGlm(ToBt(c->desc.pose.rotation));
        // Each shape's centre counts by its volume: volumes 1 and 3 at x = 0 and x = 4 give (0 +
        // 12) / 4 = 3.
        autoCom += (c->desc.pose.position + r * c->shapeOffset) * c->volume;
        totalVolume += c->volume;
    }
    // Without any volume the centre stays at the body's origin and the ball inertia below is kept.
    if (totalVolume > 0.f)
        autoCom /= totalVolume;

    // A solid ball has 2/5 · m · r², which for r = 0.5 m is 0.1 · m.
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
            // Turns the shape's own inertia into body axes, then adds the parallel-axis term for
            // its distance from the centre. A share of 3 kg at d = (2, 0, 0) adds 12 about Y and Z
            // and nothing about X.
            tensor += rot * diag * glm::transpose(rot) +
                      m * (glm::dot(d, d) * glm::mat3(1.f) - glm::outerProduct(d, d));
        }
        // Just the diagonal is kept, so the body's axes are treated as its principal axes. The
        // tensor is taken about the automatic centre, so an overridden centre does not change it.
        inertia = glm::vec3(tensor[0][0], tensor[1][1], tensor[2][2]);
    }
    if (b.inertiaOverride)
        inertia = *b.inertiaOverride;
    // The floor keeps the inverse inertia finite for tiny or flat shapes.
    b.inertia = glm::max(inertia, glm::vec3(1e-6f));

    b.com = b.comOverride ? *b.comOverride : autoCom;
    // Child i of the compound is children[i]; RebuildBody appends to both in the same order.
    // Passing false puts off the bounds, which are recalculated once after the loop.
    for (std::size_t i = 0; i < b.children.size(); ++i)
        b.compound->updateChildTransform(static_cast<int>(i), ChildTransform(*b.children[i], b.com), false);
    b.compound->recalculateLocalAabb();

    // The velocities are carried over as they are, so a centre of mass that moves keeps the linear
    // velocity the old one had.
    const btVector3 lin = b.rb->getLinearVelocity();
    const btVector3 ang = b.rb->getAngularVelocity();
    b.rb->setCenterOfMassTransform(BodyTransform(b, pose));
    if (b.kinematic) {
        // Zero mass means immovable to Bullet. b.mass keeps the caller's value for when the body
        // turns dynamic again.
        b.rb->setMassProps(0, btVector3(0, 0, 0));
    } else {
        b.rb->setMassProps(b.mass, ToBt(b.inertia));
    }
    b.rb->updateInertiaTensor();
    b.rb->setLinearVelocity(lin);
    b.rb->setAngularVelocity(ang);
    // The world does not refresh the bounds of a sleeping body by itself.
    if (b.inWorld)
        world->updateSingleAabb(b.rb.get());
}

// Sorts the attached colliders afresh into compound children and followers, then recomputes the
// mass and puts the body back. The body is out of the world meanwhile, because Bullet must not see
// its shapes change and because it files a body as static or moving at the moment it is added.
void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
    // What rests on the body may lose its support.
    if (b.inWorld)
        WakeTouching(*b.rb);
    RemoveBodyFromWorld(b);
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    b.children.clear();
    b.followers.clear();
    // Ordering by id makes the compound, and with it the simulation, independent of the order in
    // which colliders were attached.
    std::sort(b.attached.begin(), b.attached.end(), [](auto* x, auto* y) { return x->id < y->id; });

    b.objectRec.layerBits = 0;
    for (ColliderRec* c : b.attached) {
        // Destroying the object requires that it has left the world. RemoveBodyFromWorld saw to
        // the old followers; a collider that was static until now must have been removed before
        // this call.
        c->object.reset();
        c->inWorld = false;
        const bool concaveMesh = c->desc.shape.type == ShapeType::Mesh && !c->desc.shape.convex;
        if (!BuildShape(*c, b.kinematic || c->desc.isTrigger)) {
            // A collider whose shape cannot be built stays attached but joins neither list, so it
            // has no effect until a later rebuild succeeds.
            c->childIndex = -1;
            continue;
        }
        // Bullet switches contact response off for a whole object, not for one child of a
        // compound, so a trigger needs an object of its own.
        if (c->desc.isTrigger || (concaveMesh && b.kinematic)) {
            c->childIndex = -1;
            PlaceCollider(*c);
            b.followers.push_back(c);
        } else {
            c->childIndex = static_cast<int>(b.children.size());
            b.children.push_back(c);
            // Placed relative to the previous centre of mass for now; RecomputeMass moves the
            // children once the new centre is known.
            b.compound->addChildShape(ChildTransform(*c, b.com), c->shape.get());
            b.objectRec.layerBits |= LayerBit(c->desc.layer);
        }
    }
    // The placeholder is not listed in children, so it adds no volume and the body falls back to
    // the ball inertia.
    if (b.children.empty())
        b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
    RecomputeMass(b);
    AddBodyToWorld(b);
    // The followers were placed before the mass was final; this aligns them with the finished
    // body.
    SyncFollowers(b);
    b.rb->activate(true);
    SetFollowersAwake(b, true);
}

// Puts each follower at the body's pose combined with its own. It must run after every move of the
// body, as followers are not part of the compound.
void PhysicsWorld::Impl::SyncFollowers(BodyRec& b) {
    if (b.followers.empty())
        return;
    const btTransform body = ToBt(BodyPose(b));
    for (ColliderRec* f : b.followers) {
        const glm::quat r = ToGlm(ToBt(f->desc.pose.rotation));
        // The Bullet object sits at the shape's centre, so the offset is turned by the collider's
        // rotation first: offset (1, 0, 0) on a collider at (0, 2, 0) turned 90° about Y ends at
        // (0, 2, -1) in the body's frame.
        f->object->setWorldTransform(body *
                                     btTransform(ToBt(r), ToBt(f->desc.pose.position + r * f->shapeOffset)));
        if (f->inWorld)
            world->updateSingleAabb(f->object.get());
    }
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    auto b = std::make_unique<BodyRec>();
    b->id = impl_->nextBody++;
    b->mass = desc.mass;
    // Written as a negation so that NaN is replaced as well.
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
    // Without a motion state the pose lives in the rigid body alone. The inertia of 1 is
    // provisional; RecomputeMass below sets the real one.
    btRigidBody::btRigidBodyConstructionInfo info(b->mass, nullptr, b->compound.get(), btVector3(1, 1, 1));
    // Damping stays off in Bullet because IntegrateBody applies the drag.
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    info.m_friction = 0.6f;
    info.m_linearSleepingThreshold = kSleepLinearSpeed;
    info.m_angularSleepingThreshold = kSleepAngularSpeed;
    info.m_startWorldTransform = ToBt(desc.pose);
    b->rb = std::make_unique<btRigidBody>(info);
    b->objectRec = ObjectRec{b.get(), nullptr, 0, false};
    // This points into the record, whose address stays the same when the unique_ptr is moved into
    // the map.
    b->rb->setUserPointer(&b->objectRec);
    b->inertia = glm::vec3(0.1f * b->mass);
    impl_->RecomputeMass(*b);
    b->rb->setLinearVelocity(ToBt(Finite(desc.velocity) ? desc.velocity : glm::vec3(0.f)));
    b->rb->setAngularVelocity(ToBt(Finite(desc.angularVelocity) ? desc.angularVelocity : glm::vec3(0.f)));
    impl_->AddBodyToWorld(*b);
    const BodyId id = b->id;
    Impl::Index(impl_->bodyIndex, id, b.get());
    // Ids only grow, so appending keeps this list sorted, which the binary search in DestroyBody
    // relies on.
    impl_->bodyOrder.push_back(b.get());
    impl_->bodies.emplace(id, std::move(b));
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    BodyRec* b = impl_->FindBody(id, "DestroyBody");
    if (!b)
        return;
    // Done while the body is still in the world, since its contacts tell which bodies lean on it.
    if (b->inWorld)
        impl_->WakeTouching(*b->rb);
    impl_->RemoveBodyFromWorld(*b);
    const Pose pose = impl_->BodyPose(*b);
    for (ColliderRec* c : b->attached) {
        impl_->RemoveStandalone(*c);
        c->object.reset();
        // Turns the pose from body space into world space: with the body at (10, 0, 0) turned 90°
        // about Y, a collider at (1, 0, 0) lands at (10, 0, -1).
        c->desc.pose.position = pose.position + pose.rotation * c->desc.pose.position;
        c->desc.pose.rotation = pose.rotation * c->desc.pose.rotation;
        c->desc.body = kNoId;
        // A collider without a body is treated as static from here on, for example by
        // RefreshAllPairs.
        c->body = nullptr;
        c->childIndex = -1;
        // If the shape fails, the collider lives on under its id but without an object in the
        // world.
        if (!impl_->BuildShape(*c, true))
            continue;
        impl_->PlaceCollider(*c);
        impl_->AddStandalone(*c);
    }
    // The pairs survive with their colliders, but must no longer name a body that is gone.
    for (auto& [key, bodiesOfPair] : impl_->contactPairs) {
        if (bodiesOfPair.first == id)
            bodiesOfPair.first = kNoId;
        if (bodiesOfPair.second == id)
            bodiesOfPair.second = kNoId;
    }
    // DestroyWheel is not used here because it would erase from b->wheels during this loop.
    for (WheelId w : b->wheels) {
        Impl::Index<WheelModel>(impl_->wheelIndex, w, nullptr);
        impl_->wheels.erase(w);
    }
    Impl::Index<BodyRec>(impl_->bodyIndex, id, nullptr);
    auto& order = impl_->bodyOrder;
    // The search reads the id through the stored pointers, so it has to come before the record is
    // freed below.
    order.erase(std::lower_bound(order.begin(), order.end(), id,
                                 [](const BodyRec* r, BodyId key) { return r->id < key; }));
    impl_->bodies.erase(id);
}

bool PhysicsWorld::HasBody(BodyId id) const {
    return impl_->FindBody(id, nullptr) != nullptr;
}

Pose PhysicsWorld::GetBodyPose(BodyId id) const {
    // The getters hand ReadBody the value to return for an unknown id, so a failed lookup yields
    // something neutral.
    return impl_->ReadBody(id, "GetBodyPose", Pose{}, [&](const BodyRec& r) { return impl_->BodyPose(r); });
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
    // A target still waiting for the next tick would undo the teleport.
    b->kinematicTarget.reset();
    if (b->inWorld)
        impl_->world->updateSingleAabb(b->rb.get());
    impl_->SyncFollowers(*b);
    // Wheel poses are otherwise refreshed at the end of a tick, and until then they would show the
    // old place.
    for (WheelId w : b->wheels) WheelSolver::UpdatePose(*impl_->FindWheel(w), impl_->BodyPose(*b));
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
    // Step uses the target once and clears it. Several calls before one tick leave just the last
    // pose in force.
    b->kinematicTarget = pose;
}

glm::vec3 PhysicsWorld::GetVelocity(BodyId id) const {
    return impl_->ReadBody(id, "GetVelocity", glm::vec3(0.f), [&](const BodyRec& r) { return ToGlm(r.rb->getLinearVelocity()); });
}

void PhysicsWorld::SetVelocity(BodyId id, glm::vec3 velocity) {
    BodyRec* b = impl_->FindBody(id, "SetVelocity");
    // Kinematic bodies take their motion from their targets, so the call has no effect on them and
    // logs nothing.
    if (!b || b->kinematic)
        return;
    if (!Finite(velocity)) {
        Log::Error("PhysicsWorld::SetVelocity: body {} given a non-finite velocity", id);
        return;
    }
    b->rb->setLinearVelocity(ToBt(velocity));
    // As with forces: only a speed the body would not sleep at wakes it (or keeps it awake).
    if (glm::length(velocity) > kSleepLinearSpeed)
        b->rb->activate(true);
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    return impl_->ReadBody(id, "GetAngularVelocity", glm::vec3(0.f), [&](const BodyRec& r) { return ToGlm(r.rb->getAngularVelocity()); });
}

void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 angularVelocity) {
    BodyRec* b = impl_->FindBody(id, "SetAngularVelocity");
    if (!b || b->kinematic)
        return;
    if (!Finite(angularVelocity)) {
        Log::Error("PhysicsWorld::SetAngularVelocity: body {} given a non-finite value", id);
        return;
    }
    // The factor removes spin about frozen axes, which Bullet would otherwise keep.
    b->rb->setAngularVelocity(ToBt(angularVelocity * ToGlm(b->rb->getAngularFactor())));
    if (glm::length(angularVelocity) > kSleepAngularSpeed)
        b->rb->activate(true);
}

glm::vec3 PhysicsWorld::GetPointVelocity(BodyId id, glm::vec3 worldPoint) const {
    const BodyRec* b = impl_->FindBody(id, "GetPointVelocity");
    if (!b)
        return glm::vec3(0.f);
    // Adds the spin's share to the linear velocity: 2 rad/s about Y at an arm of (1, 0, 0)
    // contributes (0, 0, -2) m/s.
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
    // Four modes feed two sums: acceleration is multiplied by dt in the tick, velocityChange is
    // not. For 1000 kg, a Force of 5000 N adds 5 m/s², or 0.1 m/s over 0.02 s, while an Impulse of
    // 5000 N·s adds 5 m/s. The mass is divided out now, so a later SetMass does not alter pushes
    // already added.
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
}

void PhysicsWorld::AddTorque(BodyId id, glm::vec3 torque, ForceMode mode) {
    BodyRec* b = impl_->FindBody(id, "AddTorque");
    if (!b || b->kinematic)
        return;
    if (!Finite(torque)) {
        Log::Error("PhysicsWorld::AddTorque: body {} given a non-finite torque", id);
        return;
    }
    // Unlike forces, torques and angular impulses are stored undivided. IntegrateBody applies the
    // inverse inertia, which depends on the orientation at the tick; the other two modes skip it.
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
}

void PhysicsWorld::AddForceAtPosition(BodyId id, glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
    BodyRec* b = impl_->FindBody(id, "AddForceAtPosition");
    if (!b || b->kinematic)
        return;
    // Both values are checked before anything is added, so a bad point cannot leave the push
    // without its turning part.
    if (!Finite(force) || !Finite(worldPoint)) {
        Log::Error("PhysicsWorld::AddForceAtPosition: body {} given a non-finite force or point", id);
        return;
    }
    AddForce(id, force, mode);
    const glm::vec3 arm = worldPoint - ToGlm(b->rb->getCenterOfMassPosition());
    glm::vec3 torque = glm::cross(arm, force);
    // Acceleration and VelocityChange ignore mass, so their turning part is scaled to match a real force.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // The arm crossed with an acceleration, times the mass, is the torque of the equal force:
        // 2 m/s² on 1000 kg acts as 2000 N. Passed on as Force or Impulse, it then goes through
        // the body's inertia.
        torque *= b->mass;
        AddTorque(id, torque, mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse);
    } else {
        AddTorque(id, torque, mode);
    }
}

float PhysicsWorld::GetMass(BodyId id) const {
    return impl_->ReadBody(id, "GetMass", 0.f, [&](const BodyRec& r) { return r.mass; });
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
    // The automatic inertia scales with the new mass, while an inertia set by hand stays as it is.
    impl_->RecomputeMass(*b);
}

float PhysicsWorld::GetDrag(BodyId id) const {
    return impl_->ReadBody(id, "GetDrag", 0.f, [&](const BodyRec& r) { return r.drag; });
}
void PhysicsWorld::SetDrag(BodyId id, float drag) {
    // Negative drag would speed the body up, so it becomes 0, as do NaN and infinity.
    if (BodyRec* b = impl_->FindBody(id, "SetDrag"))
        b->drag = std::isfinite(drag) ? std::max(drag, 0.f) : 0.f;
}
float PhysicsWorld::GetAngularDrag(BodyId id) const {
    return impl_->ReadBody(id, "GetAngularDrag", 0.f, [&](const BodyRec& r) { return r.angularDrag; });
}
void PhysicsWorld::SetAngularDrag(BodyId id, float drag) {
    if (BodyRec* b = impl_->FindBody(id, "SetAngularDrag"))
        b->angularDrag = std::isfinite(drag) ? std::max(drag, 0.f) : 0.f;
}
bool PhysicsWorld::GetUseGravity(BodyId id) const {
    return impl_->ReadBody(id, "GetUseGravity", false, [&](const BodyRec& r) { return r.useGravity; });
}
void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    BodyRec* b = impl_->FindBody(id, "SetUseGravity");
    if (!b)
        return;
    b->useGravity = useGravity;
    // A body asleep in mid-air would otherwise go on hanging there after gravity is turned on.
    b->rb->activate(true);
}
bool PhysicsWorld::IsKinematic(BodyId id) const {
    return impl_->ReadBody(id, "IsKinematic", false, [&](const BodyRec& r) { return r.kinematic; });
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
    // A full rebuild is needed because the switch decides whether concave meshes are followers,
    // and Bullet must add the body anew with its changed mass.
    impl_->RebuildBody(*b);
}

std::uint32_t PhysicsWorld::GetConstraints(BodyId id) const {
    return impl_->ReadBody(id, "GetConstraints", 0u, [&](const BodyRec& r) { return r.constraints; });
}
void PhysicsWorld::SetConstraints(BodyId id, std::uint32_t constraints) {
    BodyRec* b = impl_->FindBody(id, "SetConstraints");
    if (!b)
        return;
    b->constraints = constraints;
    impl_->ApplyBodyFlags(*b);
    // The factors just block changes in velocity, so speed the body already has along a newly
    // frozen axis is cleared here. They are read after ApplyBodyFlags has updated them.
    const glm::vec3 lf = ToGlm(b->rb->getLinearFactor());
    const glm::vec3 af = ToGlm(b->rb->getAngularFactor());
    b->rb->setLinearVelocity(ToBt(ToGlm(b->rb->getLinearVelocity()) * lf));
    b->rb->setAngularVelocity(ToBt(ToGlm(b->rb->getAngularVelocity()) * af));
}

glm::vec3 PhysicsWorld::GetCenterOfMass(BodyId id) const {
    return impl_->ReadBody(id, "GetCenterOfMass", glm::vec3(0.f), [&](const BodyRec& r) { return r.com; });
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
    // The override lasts through later mass changes and rebuilds until ResetCenterOfMass clears
    // it.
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
    return impl_->ReadBody(id, "GetWorldCenterOfMass", glm::vec3(0.f), [&](const BodyRec& r) { return ToGlm(r.rb->getCenterOfMassPosition()); });
}
glm::vec3 PhysicsWorld::GetInertiaTensor(BodyId id) const {
    return impl_->ReadBody(id, "GetInertiaTensor", glm::vec3(0.f), [&](const BodyRec& r) { return r.inertia; });
}
void PhysicsWorld::SetInertiaTensor(BodyId id, glm::vec3 inertia) {
    BodyRec* b = impl_->FindBody(id, "SetInertiaTensor");
    if (!b)
        return;
    // Each moment is inverted for the solver, so zero and negative values are refused and the
    // previous tensor stays.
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
    // Kinematic bodies report false, since their state of disabled deactivation counts as active.
    return impl_->ReadBody(id, "IsSleeping", false, [&](const BodyRec& r) { return !r.rb->isActive(); });
}
void PhysicsWorld::WakeUp(BodyId id) {
    if (BodyRec* b = impl_->FindBody(id, "WakeUp"))
        b->rb->activate(true);
}
void PhysicsWorld::Sleep(BodyId id) {
    BodyRec* b = impl_->FindBody(id, "Sleep");
    if (!b || b->kinematic)
        return;
    // Cleared so that the body does not resume its old motion when it wakes. Forces added before
    // this call remain pending and can still wake it at the next tick.
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->setActivationState(ISLAND_SLEEPING);
}
void* PhysicsWorld::GetBodyUser(BodyId id) const {
    return impl_->ReadBody(id, "GetBodyUser", static_cast<void*>(nullptr), [&](const BodyRec& r) { return r.user; });
}

}  // namespace engine
