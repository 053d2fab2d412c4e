/*
 * Runs the world's fixed tick and holds the settings that reach across bodies: layers, gravity,
 * wheels and diagnostics. Step carries data in one direction: kinematic targets and pending forces
 * become velocities, the wheel solve corrects those velocities and pushes the ground back, Bullet
 * turns them into new poses, and the bounds, followers and wheel poses are then brought after the
 * bodies before events are gathered. Bullet is given no gravity and refreshes bounds just for
 * active objects, so code that moves a sleeping or static object has to update its bounds itself.
 */
#include "platform/physics/physics_world_impl.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace engine {

PhysicsWorld::Impl::Impl(const Settings& s) : settings(s) {
    InstallGlobalCallbacks();
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    // IntegrateBody adds settings.gravity to each awake body that uses it; gravity on Bullet's
    // side as well would count twice.
    world->setGravity(btVector3(0, 0, 0));
    world->setForceUpdateAllAabbs(false);
    // The filter judges layers through this pointer, so it is set before the broadphase can call
    // the filter.
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    layerMasks.fill(kAllLayers);
}

PhysicsWorld::Impl::~Impl() {
    // This covers colliders that are part of a compound too, and RemoveBodyFromWorld passes
    // followers through RemoveStandalone again, so that function must accept a collider that is
    // not in the world.
    for (auto& [id, c] : colliders) RemoveStandalone(*c);
    for (auto& [id, b] : bodies) RemoveBodyFromWorld(*b);
    // The world holds plain pointers to the dispatcher, broadphase, solver and config, so it goes
    // first, while they still exist.
    world.reset();
}

void PhysicsWorld::Impl::RefreshAllPairs() {
    for (auto& [id, b] : bodies) {
        if (!b->inWorld)
            continue;
        // The broadphase asks the filter when a pair is formed, not later. Taking the body out and
        // putting it back drops its old pairs and has them judged by the current layer masks.
        world->removeRigidBody(b->rb.get());
        // AddBodyToWorld skips the Bullet call for a body still marked as in the world.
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
    // A sleeping body without pending input gets no gravity either, so it does not gather speed
    // while it rests.
    if (!rb.isActive() && !input)
        return;
    // The world inverse inertia read below depends on the body's present orientation.
    rb.updateInertiaTensor();
    const glm::vec3 linFactor = ToGlm(rb.getLinearFactor());
    const glm::vec3 angFactor = ToGlm(rb.getAngularFactor());
    const glm::mat3 invInertia = ToGlm(rb.getInvInertiaTensorWorld());
    const glm::vec3 gravity = b.useGravity ? settings.gravity : glm::vec3(0.f);
    if (input) {
        // Forces wake a body (and keep it awake) when they change its speed by more than half the
        // sleeping threshold in this tick; weaker ones act on an awake body without keeping it from
        // sleep, and a sleeping body does not feel them.
        const glm::vec3 dv = linFactor * (b.acceleration * dt + b.velocityChange);
        // Gravity is left out of this test: with 9.81 m/s² and a 0.02 s tick it alone gives 0.196
        // m/s, far above half of a 0.05 m/s threshold, and a resting body would be woken every
        // tick.
        const glm::vec3 dw = angFactor * (invInertia * (b.torque * dt + b.angularImpulse) +
                                          b.angularAcceleration * dt + b.angularVelocityChange);
        if (glm::length(dv) > 0.5f * kSleepLinearSpeed || glm::length(dw) > 0.5f * kSleepAngularSpeed) {
            rb.activate(true);
        } else if (!rb.isActive()) {
            // The weak input is dropped rather than kept, otherwise small pushes would add up over
            // many ticks and wake the body later.
            b.acceleration = b.velocityChange = b.torque = b.angularImpulse = glm::vec3(0.f);
            b.angularAcceleration = b.angularVelocityChange = glm::vec3(0.f);
            return;
        }
    }

    glm::vec3 v = ToGlm(rb.getLinearVelocity());
    glm::vec3 w = ToGlm(rb.getAngularVelocity());
    // Accelerations are scaled by the tick, velocity changes are not. A frozen axis has factor 0
    // and gains nothing. Positions are left to Bullet's step.
    v += linFactor * ((b.acceleration + gravity) * dt + b.velocityChange);
    w += angFactor * (invInertia * (b.torque * dt + b.angularImpulse) + b.angularAcceleration * dt +
                      b.angularVelocityChange);
    // Dividing keeps the direction of motion however large the drag: drag 0.5 over 0.02 s divides
    // by 1.01, so 10 m/s becomes about 9.90 m/s.
    v /= 1.f + std::max(b.drag, 0.f) * dt;
    w /= 1.f + std::max(b.angularDrag, 0.f) * dt;
    rb.setLinearVelocity(ToBt(v));
    rb.setAngularVelocity(ToBt(w));
    // AddForce and AddTorque add to these sums, so they must start the next tick at zero.
    b.acceleration = b.velocityChange = b.torque = b.angularImpulse = glm::vec3(0.f);
    b.angularAcceleration = b.angularVelocityChange = glm::vec3(0.f);
}

// Solves the wheels on a copy of the body's motion and writes the velocities back at the end. What
// the wheels do to the ground is returned in `reactions`, which Step applies.
void PhysicsWorld::Impl::SolveBodyWheels(BodyRec& b, float dt, std::vector<WheelReaction>& reactions) {
    if (b.wheels.empty())
        return;
    std::vector<WheelModel*> models;
    models.reserve(b.wheels.size());
    for (WheelId id : b.wheels) models.push_back(FindWheel(id));

    btRigidBody& rb = *b.rb;
    rb.updateInertiaTensor();
    WheelBodyState state;
    state.pose = BodyPose(b);
    state.centerOfMass = ToGlm(rb.getCenterOfMassPosition());
    state.velocity = ToGlm(rb.getLinearVelocity());
    state.angularVelocity = ToGlm(rb.getAngularVelocity());
    // Zero inverse mass and inertia stand for a body that no wheel impulse can move.
    state.inverseMass = b.kinematic ? 0.f : rb.getInvMass();
    state.inverseInertia = b.kinematic ? glm::mat3(0.f) : ToGlm(rb.getInvInertiaTensorWorld());
    state.linearFactor = ToGlm(rb.getLinearFactor());
    state.angularFactor = ToGlm(rb.getAngularFactor());

    QueryFilter own;
    // The rays start at the body itself and must not hit its own colliders.
    own.ignoreBody = &b;
    // The wheels' rays are cast together: one walk of the broadphase over the box around all of them
    // finds what any of them could hit, and each ray is then tested against that alone.
    glm::vec3 lo(std::numeric_limits<float>::infinity());
    // The box starts inside out, and if no ray is finite it stays so: lo.x <= hi.x then fails and
    // the candidate list remains empty.
    glm::vec3 hi(-std::numeric_limits<float>::infinity());
    own.mask = 0;
    for (const WheelModel* m : models) {
        const WheelSolver::SuspensionRay ray = WheelSolver::RayOf(*m, state.pose);
        const glm::vec3 end = ray.origin + ray.direction * ray.length;
        // One infinite or NaN end would spoil the shared box for the other wheels.
        if (!Finite(ray.origin) || !Finite(end))
            continue;
        lo = glm::min(lo, glm::min(ray.origin, end));
        hi = glm::max(hi, glm::max(ray.origin, end));
        own.mask |= m->settings.layerMask;
    }
    std::vector<const btCollisionObject*> candidates;
    if (lo.x <= hi.x)
        GatherBox(lo - glm::vec3(kRayBoxPadding), hi + glm::vec3(kRayBoxPadding), own, candidates);
    const WheelCast cast = [&](glm::vec3 origin, glm::vec3 dir, float length, std::uint32_t mask,
                               WheelGroundProbe& probe) {
        // Candidates were gathered with the union of the wheels' masks, so each ray has to narrow
        // the filter to its own wheel's layers again.
        own.mask = mask;
        QueryHit hit;
        if (!RayClosestAmong(candidates, origin, dir, length, own, hit))
            return false;
        probe.point = hit.point;
        probe.normal = hit.normal;
        probe.distance = hit.distance;
        probe.collider = hit.collider;
        probe.body = hit.body;
        probe.user = hit.user;
        probe.pointVelocity = glm::vec3(0.f);
        if (hit.body != kNoId) {
            const BodyRec* ground = FindBody(hit.body, nullptr);
            // Bullet wants the point relative to the centre of mass. On a turning or moving body
            // this gives the speed of the surface under the wheel; static ground keeps the zero
            // set above.
            probe.pointVelocity = ToGlm(
                ground->rb->getVelocityInLocalPoint(ToBt(hit.point) - ground->rb->getCenterOfMassPosition()));
        }
        return true;
    };
    WheelSolver::Solve(models, state, dt, cast, settings.wheelIterations, reactions);
    for (WheelModel* m : models) {
        // WheelsWantMotion compares brake and steer with these values to see whether they changed
        // since the last solve.
        m->solvedMotor_ = m->motorTorque;
        m->solvedBrake_ = m->brakeTorque;
        m->solvedSteer_ = m->steerAngle;
    }
    if (!b.kinematic) {
        rb.setLinearVelocity(ToBt(state.velocity));
        rb.setAngularVelocity(ToBt(state.angularVelocity));
    }
}

// Any motor torque counts as motion, but brake and steer count just when they differ from the last
// solved values, so a parked car with its brake held can fall asleep.
bool PhysicsWorld::Impl::WheelsWantMotion(const BodyRec& b) const {
    for (WheelId id : b.wheels) {
        const WheelModel& w = *FindWheel(id);
        if (w.motorTorque != 0.f || w.brakeTorque != w.solvedBrake_ || w.steerAngle != w.solvedSteer_ ||
            std::fabs(w.angularVelocity()) > kWheelSleepSpin)
            return true;
    }
    return false;
}

namespace {

// Fewer objects than this coming or going never rebuild the resting tree.
constexpr int kRestingChurnFloor = 64;

// Counts levels with an explicit stack, so a nearly list-like tree cannot exhaust the call stack.
// An empty tree gives 0, a lone leaf 1, a root with two leaves 2.
int TreeDepth(const btDbvtNode* root) {
    int deepest = 0;
    std::vector<std::pair<const btDbvtNode*, int>> open;
    if (root)
        open.emplace_back(root, 1);
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        deepest = std::max(deepest, depth);
        if (node->isinternal()) {
            open.emplace_back(node->childs[0], depth + 1);
            open.emplace_back(node->childs[1], depth + 1);
        }
    }
    return deepest;
}

}  // namespace

void PhysicsWorld::Impl::KeepRestingTreeShallow() {
    // Static colliders and sleeping bodies join Bullet's tree of resting objects one at a time, and a tree
    // grown that way can be dozens of levels deep (a street of waypoints added in order is nearly a list),
    // which every ray and overlap walks. Building it again top-down keeps it logarithmic; its leaves, and
    // so the proxies and pairs, stay as they are.
    btDbvt& resting = broadphase.m_sets[1];
    // This is the net change since the last tick: one object joining while another leaves counts
    // as nothing.
    restingChurn += std::abs(resting.m_leaves - restingLeaves);
    restingLeaves = resting.m_leaves;
    // A rebuild needs at least 64 changes and a quarter of the leaves: 100 leaves wait for 64
    // changes, 1000 leaves for 250. Its cost is thus spread over many changes.
    if (restingChurn < kRestingChurnFloor || restingChurn * 4 < resting.m_leaves)
        return;
    resting.optimizeTopDown();
    restingChurn = 0;
}

void PhysicsWorld::Impl::Step(float dt) {
    triggerEvents.clear();
    contactEvents.clear();

    for (auto& [id, b] : bodies) {
        if (b->kinematic && b->kinematicTarget) {
            // Bullet derives a kinematic body's velocity from how far it moved between steps,
            // which is what pushes the bodies it touches.
            b->rb->setWorldTransform(BodyTransform(*b, *b->kinematicTarget));
            b->kinematicTarget.reset();
        }
        // A driven, braked, steered or spinning wheel keeps its body awake (and wakes a sleeping one).
        if (!b->wheels.empty() && !b->kinematic && WheelsWantMotion(*b))
            b->rb->activate(true);
    }
    // All bodies are integrated before the first wheel is solved, so a wheel standing on another
    // body reads a velocity that includes this tick's forces.
    for (auto& [id, b] : bodies)
        if (!b->kinematic)
            IntegrateBody(*b, dt);

    std::vector<WheelReaction> reactions;
    for (auto& [id, b] : bodies) {
        // A sleeping body's wheels are neither solved nor cast: they keep their last ground contact.
        if (b->wheels.empty() || !b->rb->isActive())
            continue;
        reactions.clear();
        SolveBodyWheels(*b, dt, reactions);
        for (const WheelReaction& r : reactions) {
            BodyRec* ground = FindBody(r.ground, nullptr);
            if (!ground || ground->kinematic)
                continue;
            // An impulse on a sleeping body would not move it. If the ground has wheels of its
            // own, they are solved this tick only when its turn in this loop is still to come.
            ground->rb->activate(true);
            ground->rb->applyImpulse(ToBt(r.impulse), ToBt(r.point) - ground->rb->getCenterOfMassPosition());
        }
    }
    for (auto& [id, b] : bodies) {
        // The contact solve below changes the velocities; this copy keeps the speed at which the
        // body met its contacts.
        b->preSolveVelocity = ToGlm(b->rb->getLinearVelocity());
        if (b->rb->isActive())
            SyncFollowers(*b);
    }

    // Zero substeps makes Bullet take exactly one step of dt, without its own time accumulator or
    // interpolation.
    world->stepSimulation(dt, 0, dt);
    KeepRestingTreeShallow();

    // Only awake bodies moved: their bounds and followers follow them (static and sleeping ones stay).
    for (auto& [id, b] : bodies) {
        if (!b->rb->isActive())
            continue;
        if (b->inWorld)
            world->updateSingleAabb(b->rb.get());
        SyncFollowers(*b);
        if (b->wheels.empty())
            continue;
        const Pose pose = BodyPose(*b);
        for (WheelId w : b->wheels) WheelSolver::UpdatePose(*FindWheel(w), pose);
    }
    GatherEvents();
}

// PhysicsWorld -------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : PhysicsWorld(Settings{}) {}
PhysicsWorld::PhysicsWorld(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}
// Defined here because deleting Impl needs its full type, which the public header just declares.
PhysicsWorld::~PhysicsWorld() = default;

// Layers -------------------------------------------------------------------------------------------------

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        Log::Error("PhysicsWorld::SetLayerCollision: layers {} and {} must be within 0..31", a, b);
        return;
    }
    // An unchanged setting returns early, since a change takes every body out of the world and
    // back in.
    if (GetLayerCollision(a, b) == collide)
        return;
    auto& m = impl_->layerMasks;
    if (collide) {
        // Both rows are written so that the table stays symmetric.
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
    // IntegrateBody skips sleeping bodies, so without this they would stay at rest under the old
    // gravity.
    for (auto& [id, b] : impl_->bodies)
        if (!b->kinematic && b->useGravity)
            b->rb->activate(true);
}

// Time ---------------------------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    // The negated comparison also rejects NaN, which compares false with everything; infinity is
    // caught by the second test.
    if (!(dt > 0.f) || !std::isfinite(dt)) {
        Log::Error("PhysicsWorld::Step: tick of {} s ignored", dt);
        return;
    }
    impl_->Step(dt);
}

// Wheels -------------------------------------------------------------------------------------------------

WheelId PhysicsWorld::CreateWheel(BodyId body, const WheelSettings& settings) {
    BodyRec* b = impl_->FindBody(body, "CreateWheel");
    if (!b)
        return kNoId;
    std::unique_ptr<WheelModel> wheel(new WheelModel(body));
    wheel->settings = settings;
    // The wheel starts at full suspension travel until a solve finds the ground; a negative
    // distance counts as 0.
    wheel->centerDrop_ = std::max(settings.suspensionDistance, 0.f);
    WheelSolver::UpdatePose(*wheel, impl_->BodyPose(*b));
    const WheelId id = impl_->nextWheel++;
    Impl::Index(impl_->wheelIndex, id, wheel.get());
    impl_->wheels.emplace(id, std::move(wheel));
    b->wheels.push_back(id);
    // Besides the flags, this wakes a sleeping dynamic body, so the new wheel is solved in the
    // next tick.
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
    // The index holds a plain pointer, so its entry is cleared before the wheel is freed.
    Impl::Index<WheelModel>(impl_->wheelIndex, id, nullptr);
    impl_->wheels.erase(it);
}

WheelModel* PhysicsWorld::Wheel(WheelId id) {
    return impl_->FindWheel(id);
}

const WheelModel* PhysicsWorld::Wheel(WheelId id) const {
    return impl_->FindWheel(id);
}

// Diagnostics --------------------------------------------------------------------------------------------

std::uint64_t PhysicsWorld::StateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        // Mixes the bit pattern in the manner of FNV-1a, lowest byte first: 1.0f is 0x3F800000 and
        // enters as 00, 00, 80, 3F. A difference in the last bit of a float, or between 0 and -0,
        // therefore changes the input.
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
int PhysicsWorld::BroadphaseDepth() const {
    return std::max(TreeDepth(impl_->broadphase.m_sets[0].m_root), TreeDepth(impl_->broadphase.m_sets[1].m_root));
}

}  // namespace engine
