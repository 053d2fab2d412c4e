/*
 * Keeps the physics world in step with the scene and carries its results back. Maps lead from
 * world ids to components, and one Link per watched transform queues itself when that transform
 * changes. A fixed step syncs bodies, then colliders, pushes wheel inputs, steps the world, writes
 * poses back and delivers events, in that order; a query syncs only queued links and new static
 * colliders. Bodies and colliders remember what the world was last given and at which transform
 * version, so unchanged ones cost only comparisons. An id of kNoId means the component is not in
 * the world.
 */
#include "platform/physics/physics_system.hpp"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace engine {

namespace {

Pose WorldPose(const Transform& t) {
    return Pose{t.position(), t.rotation()};
}

// The length of each matrix column is the scale along that axis, parents included. A length has no
// sign, so a scale of -2 reads as 2.
glm::vec3 LossyScale(const Transform& t) {
    const glm::mat4 m = t.LocalToWorld();
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

// Gives the pose that, applied inside `frame`, leads back to `world`. With an unturned frame at
// (10, 0, 0), a world position of (12, 0, 0) becomes (2, 0, 0).
Pose Relative(const Pose& frame, const Pose& world) {
    const glm::quat inv = glm::inverse(frame.rotation);
    return Pose{inv * (world.position - frame.position), glm::normalize(inv * world.rotation)};
}

bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
    return a.type == b.type && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.direction == b.direction && a.mesh == b.mesh && a.convex == b.convex;
}

// A quaternion and its negative are the same rotation, so the dot product is compared by size. The
// small tolerances keep rounding noise from counting as movement.
bool SamePose(const Pose& a, const Pose& b) {
    return glm::length(a.position - b.position) < 1e-5f &&
           std::fabs(glm::dot(a.rotation, b.rotation)) > 1.f - 1e-7f;
}

bool Usable(const Behaviour& b) {
    return b.enabled() && !b.IsDestroyRequested() && b.gameObject().activeInHierarchy();
}

/// Every running behaviour of `object`, taken before any is called (callbacks may add or remove some).
std::vector<std::shared_ptr<LifeBlock>> Receivers(const GameObject& object) {
    std::vector<std::shared_ptr<LifeBlock>> lives;
    // The shared life blocks outlive their behaviours, so the list can be walked even after a
    // callback destroys one of them.
    for (const auto& b : object.behaviours()) lives.push_back(b->Life());
    return lives;
}

}  // namespace

// The engine is remembered so that the destructor leaves the same one, whichever is current by
// then.
PhysicsSystem::PhysicsSystem() : engine_(&Engine::Current()) {
    engine_->AddFixedStepSystem(this);
}

PhysicsSystem::~PhysicsSystem() {
    engine_->RemoveFixedStepSystem(this);
    // Components can outlive the system, so each loses its id and its pointer back; a later
    // unregister then has nothing to look up here.
    for (auto& [id, b] : bodies_) {
        b->id_ = kNoId;
        b->system_ = nullptr;
    }
    for (auto& [id, c] : colliders_) {
        c->id_ = kNoId;
        c->body_ = nullptr;
        c->system_ = nullptr;
    }
    for (Collider* c : unplaced_) c->system_ = nullptr;
    for (WheelCollider* w : wheels_) {
        w->id_ = kNoId;
        w->body_ = nullptr;
        w->system_ = nullptr;
    }
    for (auto& [transform, link] : links_)
        if (transform->watcher() == link.get())
            transform->SetWatcher(nullptr);
}

PhysicsSystem& PhysicsSystem::Current() {
    return Engine::Current().Service<PhysicsSystem>();
}

PhysicsSystem* PhysicsSystem::Find() {
    return Engine::HasCurrent() ? Engine::Current().FindService<PhysicsSystem>() : nullptr;
}

Collider* PhysicsSystem::ColliderOf(ColliderId id) const {
    auto it = colliders_.find(id);
    return it == colliders_.end() ? nullptr : it->second;
}

Rigidbody* PhysicsSystem::BodyOf(BodyId id) const {
    auto it = bodies_.find(id);
    return it == bodies_.end() ? nullptr : it->second;
}

// The dirty list -------------------------------------------------------------------------------------------

void PhysicsSystem::Link::OnTransformChanged(Transform& changed) {
    // One entry is enough for many changes, because the sync reads the transform as it is at that
    // time.
    if (queued)
        return;
    PhysicsSystem& s = *system;
    if (s.writingBack_) {
        // A body's pose written back moves its children; colliders on that body keep their place on it.
        bool needed = body && body != s.writingBack_;
        for (Collider* c : colliders) {
            // The collider moved together with its body, so its pose on the body is unchanged.
            // Taking the new version makes the next sync see it as unmoved.
            if (c->body_ == s.writingBack_) {
                c->version_ = changed.Version();
            } else {
                needed = true;
            }
        }
        if (!needed)
            return;
    }
    s.Queue(*this);
}

PhysicsSystem::Link& PhysicsSystem::LinkOf(Transform& transform) {
    auto& slot = links_[&transform];
    if (!slot) {
        // Allocated on its own so that its address stays fixed while links_ grows; the transform's
        // watcher and the queue both hold that address.
        slot = std::make_unique<Link>();
        slot->system = this;
        slot->transform = &transform;
        transform.SetWatcher(slot.get());
    }
    return *slot;
}

// A link lives while its transform has a registered body or collider. Callers must not use `link`
// afterwards, since it may be gone.
void PhysicsSystem::DropLink(Link& link) {
    if (link.body || !link.colliders.empty())
        return;
    // The queue holds plain pointers, so the link has to leave it before it is destroyed.
    if (link.queued)
        std::erase(queued_, &link);
    // Read before the erase below, which destroys `link`.
    Transform* transform = link.transform;
    if (transform->watcher() == &link)
        transform->SetWatcher(nullptr);
    links_.erase(transform);
}

void PhysicsSystem::Queue(Link& link) {
    if (link.queued)
        return;
    link.queued = true;
    queued_.push_back(&link);
}

// Keeps onBodies_ equal to the set of colliders that have a body, sorted by id. The collider needs
// its world id before it is attached: with ids 2, 5 and 9 present, 7 goes in before 9.
void PhysicsSystem::SetBody(Collider& c, Rigidbody* body) {
    if (c.body_ == body)
        return;
    if (c.body_)
        std::erase(onBodies_, &c);
    c.body_ = body;
    if (body) {
        const auto at = std::lower_bound(onBodies_.begin(), onBodies_.end(), &c,
                                         [](const Collider* x, const Collider* y) { return x->id_ < y->id_; });
        onBodies_.insert(at, &c);
    }
}

void PhysicsSystem::SyncQueued(bool withBodies) {
    if (queued_.empty() && fresh_.empty())
        return;
    std::vector<Link*> links;
    // Emptying the queue first lets links that are queued during this sync wait for the next one.
    links.swap(queued_);
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    for (Link* link : links) {
        link->queued = false;
        if (withBodies && link->body)
            bodies.push_back(link->body);
        // The pointers are copied because unregistering a body or collider below can destroy the
        // link they came from.
        colliders.insert(colliders.end(), link->colliders.begin(), link->colliders.end());
    }
    std::sort(bodies.begin(), bodies.end(), [](const Rigidbody* a, const Rigidbody* b) { return a->id_ < b->id_; });
    for (Rigidbody* rb : bodies) {
        if (rb->id_ == kNoId)
            continue;
        if (!Usable(*rb)) {
            Unregister(*rb);
            continue;
        }
        SyncBody(*rb);
    }
    // A field change queues no link, so new static colliders are checked one by one. They stay in
    // fresh_ for later queries until SyncTransforms clears it.
    for (Collider* c : fresh_)
        if (FieldsChanged(*c))
            colliders.push_back(c);
    SyncColliders(colliders);
}

// An unusable collider counts as changed, which brings it to SyncColliders to be removed. The
// layer is compared with the raw one: layer 40 is applied as 0, and comparing with 0 would report
// a change every time.
bool PhysicsSystem::FieldsChanged(const Collider& c) {
    const ColliderDesc& was = c.applied_;
    return !Usable(c) || !c.ShapeMatches(was.shape) || c.isTrigger != was.isTrigger ||
           c.friction != was.friction || c.bounciness != was.bounciness || c.gameObject().layer != c.rawLayer_;
}

void PhysicsSystem::SyncColliders(std::vector<Collider*>& colliders) {
    // Ids are unique among registered colliders, so sorting by id puts duplicates side by side for
    // the erase below and makes the order of updates independent of how they were queued.
    std::sort(colliders.begin(), colliders.end(), [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
    colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
    for (Collider* c : colliders) {
        if (c->id_ == kNoId)
            continue;
        if (!Usable(*c)) {
            Unregister(*c);
            continue;
        }
        SyncCollider(*c);
    }
}

// Registration ---------------------------------------------------------------------------------------------

void PhysicsSystem::Register(Rigidbody& rb) {
    // NearestBody and AttachWheel register a body on demand, so a later call can find the work
    // done.
    if (rb.id_ != kNoId)
        return;
    BodyDesc d;
    d.pose = WorldPose(rb.transform());
    d.mass = rb.mass;
    d.drag = rb.drag;
    d.angularDrag = rb.angularDrag;
    d.useGravity = rb.useGravity;
    d.isKinematic = rb.isKinematic;
    d.constraints = rb.constraints;
    d.velocity = rb.pendingVelocity_;
    d.angularVelocity = rb.pendingAngularVelocity_;
    d.user = &rb;
    rb.id_ = world_.CreateBody(d);
    // These velocities went in with the description; clearing them keeps a later registration from
    // applying them again.
    rb.pendingVelocity_ = rb.pendingAngularVelocity_ = glm::vec3(0.f);
    // Settings, version and pose are recorded as the world now has them, so the next SyncBody
    // sends nothing unless something changes.
    rb.applied_ = rb.Settings();
    rb.version_ = rb.transform().Version();
    rb.written_ = d.pose;
    rb.system_ = this;
    bodies_[rb.id_] = &rb;
    LinkOf(rb.transform()).body = &rb;
    if (rb.centerOfMass_)
        world_.SetCenterOfMass(rb.id_, *rb.centerOfMass_);
    // Colliders below may belong to this body now; move them at once so queries this frame agree.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true)) {
        if (c->id_ == kNoId)
            continue;
        // This value stands for "never synced". It differs from the transform's version, which
        // makes SyncCollider search for the nearest body again.
        c->version_ = ~0ull;
        SyncCollider(*c);
    }
    // Wheels registered before any usable body was above them get another try.
    for (WheelCollider* w : wheels_)
        if (w->id_ == kNoId)
            AttachWheel(*w);
}

void PhysicsSystem::Unregister(Rigidbody& rb) {
    if (rb.id_ == kNoId)
        return;
    const BodyId id = rb.id_;
    // The world keeps the body's colliders as static ones; then each finds its new place.
    world_.DestroyBody(id);
    bodies_.erase(id);
    rb.id_ = kNoId;
    rb.system_ = nullptr;
    if (auto it = links_.find(&rb.transform()); it != links_.end()) {
        it->second->body = nullptr;
        DropLink(*it->second);
    }
    // The wheels stay in wheels_, so PushWheel looks for another body for them at the next tick.
    for (WheelCollider* w : wheels_) {
        if (w->body_ != &rb)
            continue;
        w->id_ = kNoId;
        w->body_ = nullptr;
        w->system_ = nullptr;
    }
    // Its colliders became static where they stood; each finds its place again at the next sync.
    for (Collider* c : std::vector<Collider*>(onBodies_)) {
        if (c->body_ != &rb)
            continue;
        // SetBody edits onBodies_, which is why the loop walks a copy.
        SetBody(*c, nullptr);
        // Read back from the world so that later comparisons are made against the static collider
        // it holds now, and not against the old pose on the body.
        if (const ColliderDesc* now = world_.GetColliderDesc(c->id_))
            c->applied_ = *now;
        c->version_ = ~0ull;
        Queue(LinkOf(c->transform()));
    }
}

void PhysicsSystem::Register(Collider& c) {
    if (c.id_ != kNoId)
        return;
    std::erase(unplaced_, &c);
    // Comes before the description, because it may register the body and the description needs the
    // body's id.
    Rigidbody* rb = NearestBody(c);
    const ColliderDesc d = DescribeCollider(c, rb);
    c.applied_ = d;
    c.version_ = c.transform().Version();
    c.system_ = this;
    c.id_ = world_.CreateCollider(d);
    // A refused collider keeps its description in applied_; SyncTransforms compares against it to
    // decide when to try again.
    if (c.id_ == kNoId) {
        c.failed_ = true;
        SetBody(c, nullptr);
        unplaced_.push_back(&c);
        return;
    }
    c.failed_ = false;
    // Follows the id assignment, since SetBody sorts by id.
    SetBody(c, rb);
    colliders_[c.id_] = &c;
    LinkOf(c.transform()).colliders.push_back(&c);
    // Colliders on bodies have their fields checked at each tick through onBodies_. Static ones
    // get that check only while they are new; afterwards a transform change or Refresh has to
    // bring them in.
    if (!rb)
        fresh_.push_back(&c);
}

void PhysicsSystem::Unregister(Collider& c) {
    std::erase(unplaced_, &c);
    if (c.id_ == kNoId) {
        c.system_ = nullptr;
        return;
    }
    world_.DestroyCollider(c.id_);
    colliders_.erase(c.id_);
    std::erase(fresh_, &c);
    SetBody(c, nullptr);
    c.id_ = kNoId;
    c.system_ = nullptr;
    if (auto it = links_.find(&c.transform()); it != links_.end()) {
        std::erase(it->second->colliders, &c);
        DropLink(*it->second);
    }
}

void PhysicsSystem::Register(WheelCollider& w) {
    if (std::find(wheels_.begin(), wheels_.end(), &w) != wheels_.end())
        return;
    // Kept even when no body is found, so that the wheel can be attached later.
    wheels_.push_back(&w);
    AttachWheel(w);
}

void PhysicsSystem::Unregister(WheelCollider& w) {
    // The world may have dropped the wheel already, so it is looked up before it is destroyed.
    if (w.id_ != kNoId && world_.Wheel(w.id_))
        world_.DestroyWheel(w.id_);
    w.id_ = kNoId;
    w.body_ = nullptr;
    w.system_ = nullptr;
    std::erase(wheels_, &w);
}

// Walks from the collider's own object to the root and takes the first usable body. With one body
// nested under another, a collider below the inner one belongs to the inner one; disabled bodies
// are passed over.
Rigidbody* PhysicsSystem::NearestBody(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>()) {
            if (!Usable(*rb))
                continue;
            // A body whose own activation has not run yet (same construction batch) joins now.
            if (rb->id_ == kNoId)
                Register(*rb);
            return rb;
        }
    }
    return nullptr;
}

ColliderDesc PhysicsSystem::DescribeCollider(Collider& c, Rigidbody* body) {
    ColliderDesc d;
    d.shape = c.Shape();
    d.scale = LossyScale(c.transform());
    d.layer = c.gameObject().layer;
    // Stored before the range check, so that FieldsChanged compares like with like.
    c.rawLayer_ = d.layer;
    if (d.layer < 0 || d.layer >= kLayerCount) {
        if (!c.warnedLayer_)
            Log::Error("Collider on {}: layer {} is outside 0..31; using 0", c.gameObject().name, d.layer);
        c.warnedLayer_ = true;
        d.layer = 0;
    }
    d.isTrigger = c.isTrigger;
    d.friction = c.friction;
    d.bounciness = c.bounciness;
    d.user = &c;
    const Pose world = WorldPose(c.transform());
    if (body) {
        d.body = body->id_;
        // On a body the pose is relative to the body, so the collider needs no update when the
        // body moves it along.
        d.pose = Relative(WorldPose(body->transform()), world);
    } else {
        d.pose = world;
    }
    return d;
}

// Synchronisation ------------------------------------------------------------------------------------------

void PhysicsSystem::SyncBody(Rigidbody& rb) {
    const BodyId id = rb.id_;
    const Rigidbody::Applied now = rb.Settings();
    // A reference, so the assignment after the comparisons records the new settings in the body
    // itself.
    Rigidbody::Applied& was = rb.applied_;
    if (now.mass != was.mass)
        world_.SetMass(id, now.mass);
    if (now.drag != was.drag)
        world_.SetDrag(id, now.drag);
    if (now.angularDrag != was.angularDrag)
        world_.SetAngularDrag(id, now.angularDrag);
    if (now.useGravity != was.useGravity)
        world_.SetUseGravity(id, now.useGravity);
    if (now.isKinematic != was.isKinematic)
        world_.SetKinematic(id, now.isKinematic);
    if (now.constraints != was.constraints)
        world_.SetConstraints(id, now.constraints);
    was = now;

    // WriteBack stores the version after its own move, so a different version here means that
    // something other than the simulation moved the body.
    const std::uint64_t v = rb.transform().Version();
    if (v == rb.version_)
        return;
    const Pose pose = WorldPose(rb.transform());
    if (rb.isKinematic) {
        world_.MoveKinematic(id, pose);
    } else {
        world_.SetBodyPose(id, pose);
    }
    rb.version_ = v;
    rb.written_ = pose;
}

void PhysicsSystem::SyncCollider(Collider& c) {
    if (c.id_ == kNoId)
        return;
    const std::uint64_t v = c.transform().Version();
    Rigidbody* body = c.body_;
    // The walk up the parents is made only after a transform change; an unmoved collider keeps the
    // body it has.
    if (v != c.version_)
        body = NearestBody(c);

    const ColliderDesc& was = c.applied_;
    if (v == c.version_ && body == c.body_) {
        // Unmoved: only fields can have changed.
        const bool changed = !SameShape(c.Shape(), was.shape) || c.isTrigger != was.isTrigger ||
                             c.friction != was.friction || c.bounciness != was.bounciness ||
                             c.gameObject().layer != c.rawLayer_;
        if (!changed)
            return;
    }
    const ColliderDesc d = DescribeCollider(c, body);
    if (body != c.body_ || !SameShape(d.shape, was.shape) || d.scale != was.scale ||
        d.isTrigger != was.isTrigger || d.friction != was.friction || d.bounciness != was.bounciness) {
        world_.UpdateCollider(c.id_, d);
    } else {
        // Only the pose or layer can differ here, so each is sent by itself and the full
        // UpdateCollider is avoided.
        if (!SamePose(d.pose, was.pose))
            world_.SetColliderPose(c.id_, d.pose);
        if (d.layer != was.layer)
            world_.SetColliderLayer(c.id_, d.layer);
    }
    // `was` refers to applied_, so this must come after the last comparison.
    c.applied_ = d;
    SetBody(c, body);
    c.version_ = v;
}

void PhysicsSystem::Refresh(Collider& c) {
    if (c.id_ == kNoId) {
        // A refused collider has no id to sync, so it goes through registration again.
        if (c.failed_ && Usable(c))
            Register(c);
        return;
    }
    SyncCollider(c);
}

void PhysicsSystem::SyncTransforms() {
    // Bodies first (settings and moves, in id order): colliders and wheels are placed relative to them.
    std::vector<Rigidbody*> bodies;
    // Unregister erases from bodies_, so the loop below runs over a copy.
    bodies.reserve(bodies_.size());
    for (auto& [id, rb] : bodies_) bodies.push_back(rb);
    for (Rigidbody* rb : bodies) {
        if (rb->id_ == kNoId)
            continue;
        if (!Usable(*rb)) {
            Unregister(*rb);
            continue;
        }
        SyncBody(*rb);
    }
    // Then colliders, in id order: those whose transforms changed, and those on bodies whose fields did.
    std::vector<Collider*> colliders;
    std::vector<Link*> links;
    // Taken after the bodies, so colliders that an unregistered body has just queued find their
    // new place in this same pass.
    links.swap(queued_);
    for (Link* link : links) {
        link->queued = false;
        colliders.insert(colliders.end(), link->colliders.begin(), link->colliders.end());
    }
    for (Collider* c : onBodies_)
        if (FieldsChanged(*c))
            colliders.push_back(c);
    // Static colliders made since the last tick are still being set up (a layer set after creation).
    for (Collider* c : fresh_)
        if (FieldsChanged(*c))
            colliders.push_back(c);
    fresh_.clear();
    SyncColliders(colliders);
    // Colliders the world refused get another chance when their fields change.
    for (Collider* c : std::vector<Collider*>(unplaced_)) {
        if (!Usable(*c)) {
            std::erase(unplaced_, c);
            continue;
        }
        // Only a new shape or trigger flag leads to another attempt; a change of scale, layer or
        // friction alone does not.
        if (!SameShape(c->Shape(), c->applied_.shape) || c->isTrigger != c->applied_.isTrigger)
            Register(*c);
    }
}

void PhysicsSystem::SyncForQuery() {
    // Covers what was queued since the last sync plus new static colliders. Checking the fields of
    // every collider on a body is left to SyncTransforms, which keeps frequent queries cheap.
    SyncQueued(true);
}

// Wheels ---------------------------------------------------------------------------------------------------

namespace {

// The same walk as NearestBody, but it registers nothing.
Rigidbody* WheelBody(const WheelCollider& w) {
    for (const Transform* t = &w.transform(); t; t = t->parent())
        for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
            if (Usable(*rb))
                return rb;
    return nullptr;
}

WheelSettings WheelSettingsOf(const WheelCollider& w, const Rigidbody& rb) {
    WheelSettings s;
    const Pose frame = WorldPose(rb.transform());
    const glm::quat inv = glm::inverse(frame.rotation);
    // TransformPoint applies the wheel object's scale to the centre, and the result is then turned
    // into the body's frame.
    s.localPosition = inv * (w.transform().TransformPoint(w.center) - frame.position);
    s.localRotation = glm::normalize(inv * w.transform().rotation());
    s.radius = w.radius;
    s.mass = w.mass;
    s.suspensionDistance = w.suspensionDistance;
    s.spring = w.suspensionSpring.spring;
    s.damper = w.suspensionSpring.damper;
    s.targetPosition = w.suspensionSpring.targetPosition;
    s.wheelDampingRate = w.wheelDampingRate;
    s.forwardFriction = w.forwardFriction;
    s.sidewaysFriction = w.sidewaysFriction;
    return s;
}

}  // namespace

void PhysicsSystem::AttachWheel(WheelCollider& w) {
    if (w.id_ != kNoId || !Usable(w))
        return;
    Rigidbody* rb = WheelBody(w);
    if (!rb) {
        // PushWheel retries at each tick, so the flag limits the message to one per wheel.
        if (!w.warned_) {
            Log::Error("WheelCollider on {} has no Rigidbody on its object or above it", w.gameObject().name);
            w.warned_ = true;
        }
        return;
    }
    if (rb->id_ == kNoId)
        Register(*rb);
    if (rb->id_ == kNoId)
        return;
    w.id_ = world_.CreateWheel(rb->id_, WheelSettingsOf(w, *rb));
    w.body_ = w.id_ != kNoId ? rb : nullptr;
    w.system_ = w.id_ != kNoId ? this : nullptr;
}

void PhysicsSystem::PushWheel(WheelCollider& w) {
    if (w.id_ == kNoId)
        AttachWheel(w);
    if (w.id_ == kNoId)
        return;
    WheelModel* m = world_.Wheel(w.id_);
    if (!m) {
        w.id_ = kNoId;
        w.body_ = nullptr;
        return;
    }
    // On a sleeping body only new inputs count (they wake it); its settings wait until it is awake.
    if (w.motorTorque == 0.f && m->motorTorque == 0.f && m->brakeTorque == w.brakeTorque &&
        m->steerAngle == w.steerAngle && world_.IsSleeping(w.body_->id_))
        return;
    // Rebuilt at each push, so a changed radius, spring or wheel position reaches the world
    // without a comparison of its own.
    m->settings = WheelSettingsOf(w, *w.body_);
    m->motorTorque = w.motorTorque;
    m->brakeTorque = w.brakeTorque;
    m->steerAngle = w.steerAngle;
}

// The tick
// ---------------------------------------------------------------------------------------------------

void PhysicsSystem::FixedStep(float dt) {
    // Scene changes go in before the step, and poses are written back before events are delivered,
    // so callbacks read transforms that match the contacts they are told about.
    SyncTransforms();
    for (WheelCollider* w : std::vector<WheelCollider*>(wheels_)) PushWheel(*w);
    world_.Step(dt);
    WriteBack();
    Dispatch();
}

void PhysicsSystem::WriteBack() {
    for (auto& [id, rb] : bodies_) {
        if (world_.IsSleeping(id))
            continue;
        const Pose pose = world_.GetBodyPose(id);
        // Compared with the last written pose and not the last tick's, so slow drift adds up. At
        // 0.000004 a tick, the third tick passes the 0.00001 tolerance and is written.
        if (SamePose(pose, rb->written_))
            continue;
        // While this is set, OnTransformChanged does not queue the body or the colliders that ride
        // on it, which would send the world its own result back.
        writingBack_ = rb;
        rb->transform().SetPositionAndRotation(pose.position, pose.rotation);
        writingBack_ = nullptr;
        rb->written_ = pose;
        rb->version_ = rb->transform().Version();
    }
}

void PhysicsSystem::Dispatch() {
    // A copy, so callbacks that change the world cannot disturb the list being walked.
    const std::vector<TriggerEvent> triggers = world_.TriggerEvents();
    for (const TriggerEvent& e : triggers) {
        Collider* trigger = ColliderOf(e.trigger);
        Collider* other = ColliderOf(e.other);
        if (!trigger || !other)
            continue;
        DeliverTrigger(e.phase, *trigger, *other);
        // The first side's callbacks may have removed either collider; the second side then hears
        // nothing of this event.
        if (ColliderOf(e.trigger) != trigger || ColliderOf(e.other) != other)
            continue;
        DeliverTrigger(e.phase, *other, *trigger);
    }
    const std::vector<ContactEvent> contacts = world_.ContactEvents();
    for (const ContactEvent& e : contacts) {
        Collider* a = ColliderOf(e.a);
        Collider* b = ColliderOf(e.b);
        if (!a || !b)
            continue;
        DeliverCollision(e.phase, *a, *b, e, true);
        if (ColliderOf(e.a) != a || ColliderOf(e.b) != b)
            continue;
        DeliverCollision(e.phase, *b, *a, e, false);
    }
}

void PhysicsSystem::ForEachReceiver(Collider& self, Collider& other, const std::function<void(Behaviour&)>& call) {
    // Copied because a callback can unregister a collider, which resets its id.
    const ColliderId selfId = self.id_;
    const ColliderId otherId = other.id_;
    std::vector<GameObject*> targets{&self.gameObject()};
    // The body's object is told as well, but only once when the collider sits on that same object.
    if (self.body_ && &self.body_->gameObject() != &self.gameObject())
        targets.push_back(&self.body_->gameObject());
    for (GameObject* target : targets) {
        for (const auto& life : Receivers(*target)) {
            // A callback may have taken either collider out of the world: the event ends there.
            if (ColliderOf(selfId) != &self || ColliderOf(otherId) != &other)
                return;
            // Looked up at the time of the call, since an earlier receiver may have destroyed or
            // stopped this behaviour.
            auto* b = static_cast<Behaviour*>(life->object);
            if (b && b->IsRunning())
                call(*b);
        }
    }
}

// Looks at the same objects that ForEachReceiver calls, the collider's own and its body's. The two
// must agree, or a Stay listener would be skipped.
bool PhysicsSystem::WantsStay(const Collider& self, bool collision) const {
    const auto wants = [collision](const GameObject& target) {
        for (const auto& b : target.behaviours())
            if (collision ? b->wantsCollisionStay_ : b->wantsTriggerStay_)
                return true;
        return false;
    };
    if (wants(self.gameObject()))
        return true;
    return self.body_ && &self.body_->gameObject() != &self.gameObject() && wants(self.body_->gameObject());
}

void PhysicsSystem::DeliverTrigger(PairPhase phase, Collider& self, Collider& other) {
    // A pair staying inside costs nothing where no behaviour listens for it.
    if (phase == PairPhase::Stay && !WantsStay(self, false))
        return;
    ForEachReceiver(self, other, [&](Behaviour& b) {
        switch (phase) {
            case PairPhase::Enter:
                b.OnTriggerEnter(other);
                break;
            case PairPhase::Stay:
                b.OnTriggerStay(other);
                break;
            case PairPhase::Exit:
                b.OnTriggerExit(other);
                break;
        }
    });
}

void PhysicsSystem::DeliverCollision(PairPhase phase, Collider& self, Collider& other, const ContactEvent& e,
                                     bool selfIsA) {
    if (phase == PairPhase::Stay && !WantsStay(self, true))
        return;
    Collision collision;
    collision.collider = &other;
    collision.rigidbody = other.body_;
    collision.thisCollider = &self;
    // The event is told from a's side, so b gets velocity, impulse and normals reversed: (0, 1, 0)
    // becomes (0, -1, 0). The separation is the same for both.
    const float sign = selfIsA ? 1.f : -1.f;
    collision.relativeVelocity = e.relativeVelocity * sign;
    collision.impulse = e.impulse * sign;
    collision.contacts.reserve(e.points.size());
    for (const ContactSample& p : e.points)
        collision.contacts.push_back({p.point, p.normal * sign, p.separation, &self, &other});

    ForEachReceiver(self, other, [&](Behaviour& b) {
        switch (phase) {
            case PairPhase::Enter:
                b.OnCollisionEnter(collision);
                break;
            case PairPhase::Stay:
                b.OnCollisionStay(collision);
                break;
            case PairPhase::Exit:
                b.OnCollisionExit(collision);
                break;
        }
    });
}

bool PhysicsSystem::SimulateTrigger(Collider& a, Collider& b, bool enter) {
    // Brings in pending changes first, so the checks below use the current ids and trigger flags.
    SyncForQuery();
    if (a.id_ == kNoId || b.id_ == kNoId) {
        Log::Error("Physics: {} is not in the physics world (inactive or disabled)",
                   a.id_ == kNoId ? a.gameObject().name : b.gameObject().name);
        return false;
    }
    Collider* trigger = &b;
    Collider* other = &a;
    // Either argument may be the trigger; when both are, `b` keeps that role. The flag is read
    // from applied_, which is what the world was given.
    if (!trigger->applied_.isTrigger)
        std::swap(trigger, other);
    if (!trigger->applied_.isTrigger) {
        Log::Error("Physics: neither {} nor {} is a trigger", a.gameObject().name, b.gameObject().name);
        return false;
    }
    TriggerEvent e;
    // False means that the overlap state did not change, so no callback runs.
    if (!world_.ForceTriggerOverlap(other->id_, trigger->id_, enter, &e))
        return false;
    DeliverTrigger(e.phase, *trigger, *other);
    // The first callbacks may have disabled one of the two, so the other side is told only while
    // both have ids.
    if (trigger->id_ != kNoId && other->id_ != kNoId)
        DeliverTrigger(e.phase, *other, *trigger);
    return true;
}

}  // namespace engine
