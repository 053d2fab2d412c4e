/*
 * Turns Bullet's contact points into trigger and contact events, and supplies the global callbacks
 * that filter compound children and mix materials. Shape and object user pointers lead back to
 * collider records, so ResolvePoint and ColliderOfWrapper can name the collider behind a contact.
 * GatherEvents sorts the points into overlaps and touches, then merges them with the pairs
 * remembered from the tick before. ForceTriggerOverlap and DropPairsOf edit those same remembered
 * pairs, so they shape what the next merge reports. WakeTouching and PokeFollowersTouching instead
 * search the broadphase around one object and rouse what sleeps there. GatherEvents reads the
 * manifolds as they stand, so it has to run after Bullet's collision pass.
 */
#include "platform/physics/physics_world_impl.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <set>

namespace engine {

// Contact callbacks ------------------------------------------------------------------------------------

namespace {

// The tag is tested before the user pointer is read, so a placeholder resolves to null whatever
// its pointer holds.
const ColliderRec* ColliderOfShape(const btCollisionShape* shape) {
    if (!shape || shape->getUserIndex() == kPlaceholderTag)
        return nullptr;
    return static_cast<const ColliderRec*>(shape->getUserPointer());
}

// Child shapes of compounds are filtered by their colliders' layers.
bool ChildShapesMayCollide(const btCollisionShape* a, const btCollisionShape* b) {
    if (a->getUserIndex() == kPlaceholderTag || b->getUserIndex() == kPlaceholderTag)
        return false;
    const ColliderRec* ca = ColliderOfShape(a);
    const ColliderRec* cb = ColliderOfShape(b);
    // A shape without a collider record has no layer to test, so the pair is let through.
    if (!ca || !cb || !ca->world)
        return true;
    return ca->world->LayersCollide(ca->desc.layer, cb->desc.layer);
}

}  // namespace

// For a compound child the wrapper's shape is the child itself, whose user pointer names its
// collider. A shape without one falls back to the object's record, whose collider is null for a
// body's compound.
const ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* w) {
    if (const ColliderRec* c = ColliderOfShape(w->getCollisionShape()))
        return c;
    const auto* r = static_cast<const ObjectRec*>(w->getCollisionObject()->getUserPointer());
    return r ? r->collider : nullptr;
}

namespace {

// Friction and bounciness of two colliders combine by average.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
    // Bullet calls this only where one of the two objects carries CF_CUSTOM_MATERIAL_CALLBACK. A
    // side without a collider counts as friction 0.6 and bounciness 0, so friction 0.2 against
    // such a side gives 0.5 * (0.2 + 0.6) = 0.4.
    const ColliderRec* c0 = ColliderOfWrapper(w0);
    const ColliderRec* c1 = ColliderOfWrapper(w1);
    const float f0 = c0 ? c0->desc.friction : 0.6f;
    const float f1 = c1 ? c1->desc.friction : 0.6f;
    const float b0 = c0 ? c0->desc.bounciness : 0.f;
    const float b1 = c1 ? c1->desc.bounciness : 0.f;
    cp.m_combinedFriction = 0.5f * (f0 + f1);
    cp.m_combinedRestitution = 0.5f * (b0 + b1);
    return true;
}

}  // namespace

// These pointers are process-wide and shared by every physics world, which is why
// ChildShapesMayCollide finds its layer table through the collider's own world pointer. Bullet has
// one hook for a compound against a single shape and another for two compounds, so both are set.
void InstallGlobalCallbacks() {
    gCompoundChildShapePairCallback = &ChildShapesMayCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMayCollide;
    gContactAddedCallback = &CombineMaterials;
}

void PhysicsWorld::Impl::WakeTouching(const btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    const auto* self = static_cast<const ObjectRec*>(o.getUserPointer());
    // An object outside the broadphase has no proxy and so no bounds to search with.
    if (!proxy || !self)
        return;
    // The broadphase is asked for what lies in the object's bounds now: no pass over every pair, and the
    // bounds need not have been paired since the object moved.
    struct Waker : btBroadphaseAabbCallback {
        const Impl* impl;
        const btBroadphaseProxy* proxy;
        const ObjectRec* self;
        bool process(const btBroadphaseProxy* other) override {
            if (other == proxy)
                return true;
            const auto* object = static_cast<const btCollisionObject*>(other->m_clientObject);
            const auto* r = static_cast<const ObjectRec*>(object->getUserPointer());
            // Static objects have no body, and kinematic or already active bodies need no waking.
            // PairAllowed keeps neighbours asleep that could never interact with this object, for
            // instance because their layers do not meet.
            if (!r || !r->body || r->body->kinematic || r->body->rb->isActive() || !impl->PairAllowed(*self, *r))
                return true;
            if (r->collider) {
                // A sleeping follower looks again; its body sleeps on.
                r->collider->poked = true;
            } else {
                r->body->rb->activate(true);
            }
            // Returning true keeps the search going, so one match does not end it.
            return true;
        }
    } waker;
    waker.impl = this;
    waker.proxy = proxy;
    waker.self = self;
    broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, waker);
}

// The milder form of WakeTouching: it only sets the poked mark on followers of sleeping bodies and
// activates no body. It has no kinematic test, so followers of inactive kinematic bodies are
// marked too.
void PhysicsWorld::Impl::PokeFollowersTouching(const btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    const auto* self = static_cast<const ObjectRec*>(o.getUserPointer());
    if (!proxy || !self)
        return;
    struct Poker : btBroadphaseAabbCallback {
        const Impl* impl;
        const btBroadphaseProxy* proxy;
        const ObjectRec* self;
        bool process(const btBroadphaseProxy* other) override {
            if (other == proxy)
                return true;
            const auto* object = static_cast<const btCollisionObject*>(other->m_clientObject);
            const auto* r = static_cast<const ObjectRec*>(object->getUserPointer());
            if (r && r->collider && r->body && !r->body->rb->isActive() && impl->PairAllowed(*self, *r))
                r->collider->poked = true;
            return true;
        }
    } poker;
    poker.impl = this;
    poker.proxy = proxy;
    poker.self = self;
    broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, poker);
}

// Forgets the collider's pairs without queueing Exit events. A caller that wants those must
// produce them before calling this, since GatherEvents can no longer see the pairs afterwards.
void PhysicsWorld::Impl::DropPairsOf(ColliderId id) {
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();)
        it = (it->first.a == id || it->first.b == id) ? triggerPairs.erase(it) : std::next(it);
    for (auto it = contactPairs.begin(); it != contactPairs.end();)
        it = (it->first.a == id || it->first.b == id) ? contactPairs.erase(it) : std::next(it);
}

// A standalone object has one collider, so the index is ignored. For a body's compound the index
// selects the child, which relies on children being kept in the compound's own order. An index out
// of range gives null, and GatherEvents then skips the point.
const ColliderRec* PhysicsWorld::Impl::ResolvePoint(const btCollisionObject* o, int index) const {
    const auto* r = static_cast<const ObjectRec*>(o->getUserPointer());
    if (!r)
        return nullptr;
    if (r->collider)
        return r->collider;
    if (!r->body || index < 0 || index >= static_cast<int>(r->body->children.size()))
        return nullptr;
    return r->body->children[static_cast<std::size_t>(index)];
}

void PhysicsWorld::Impl::GatherEvents() {
    // Both containers are ordered by PairKey, as are the remembered pairs, and the merges below
    // depend on that shared order. They also join points of one pair that are spread over several
    // manifolds.
    std::set<PairKey> overlaps;
    std::map<PairKey, ContactEvent> touching;

    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0)
            continue;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            const ColliderRec* c0 = ResolvePoint(m->getBody0(), pt.m_index0);
            const ColliderRec* c1 = ResolvePoint(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1)
                continue;
            const PairKey key = MakeKey(c0->id, c1->id);
            if (c0->desc.isTrigger || c1->desc.isTrigger) {
                // A trigger needs real penetration, while solid contacts allow a gap of
                // kContactSlop. At a separation of 0.005 two solids touch, but a trigger does not
                // yet overlap.
                if (pt.getDistance() < 0.f)
                    overlaps.insert(key);
                continue;
            }
            if (pt.getDistance() > kContactSlop)
                continue;
            // Bullet's body order need not follow the ids, while an event lists the lower id as a.
            // With c0 as id 7 and c1 as id 3, the key is (3, 7) and swapped is true.
            const bool swapped = c0->id != key.a;
            ContactEvent& e = touching[key];
            // Only the pair's first point fills in ids, bodies and velocity; later points just add
            // to points and impulse. The velocity is the one stored before the solver, because the
            // solver has already changed the bodies' current velocities.
            if (e.a == kNoId) {
                e.a = key.a;
                e.b = key.b;
                const ColliderRec* ca = swapped ? c1 : c0;
                const ColliderRec* cb = swapped ? c0 : c1;
                e.bodyA = ca->body ? ca->body->id : kNoId;
                e.bodyB = cb->body ? cb->body->id : kNoId;
                const glm::vec3 va = ca->body ? ca->body->preSolveVelocity : glm::vec3(0.f);
                const glm::vec3 vb = cb->body ? cb->body->preSolveVelocity : glm::vec3(0.f);
                e.relativeVelocity = va - vb;
            }
            // Bullet's normal points from body 1 towards body 0.
            const glm::vec3 normal = ToGlm(pt.m_normalWorldOnB) * (swapped ? -1.f : 1.f);
            e.points.push_back({ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), normal,
                                pt.getDistance()});
            // Sums the normal impulses of the points as vectors; friction impulses are not
            // included.
            e.impulse += normal * pt.getAppliedImpulse();
        }
    }

    // Trigger pairs: union of last tick's states and this tick's overlaps, in key order.
    {
        auto cur = overlaps.begin();
        auto prev = triggerPairs.begin();
        // Walks both sorted sequences side by side. With overlaps {(1,2), (3,4)} and remembered
        // physical pairs {(1,2), (2,5)}, the result is Stay for (1,2), Exit for (2,5) and Enter
        // for (3,4).
        while (cur != overlaps.end() || prev != triggerPairs.end()) {
            PairKey key;
            bool nowPhysical;
            if (prev == triggerPairs.end() || (cur != overlaps.end() && *cur < prev->first)) {
                key = *cur;
                nowPhysical = true;
                const ColliderRec* a = colliders.at(key.a).get();
                TriggerPairState fresh;
                // When both colliders are triggers, the lower id takes the trigger's role.
                fresh.trigger = a->desc.isTrigger ? key.a : key.b;
                // Inserting into a map leaves its other iterators valid. The new key sorts just
                // before the old prev, so the ++prev below returns to where the walk stood.
                prev = triggerPairs.emplace(key, fresh).first;
                ++cur;
            } else {
                key = prev->first;
                nowPhysical = cur != overlaps.end() && *cur == key;
                if (nowPhysical)
                    ++cur;
            }
            TriggerPairState& st = prev->second;
            // Must be read before the flags change, since the event comes from comparing the state
            // before and after.
            const bool was = st.Inside();
            // A suppression lasts until the shapes part, and a forced overlap until they really
            // meet. A forced pair that becomes physical therefore reports Stay rather than a
            // second Enter.
            if (st.suppressed && !nowPhysical)
                st.suppressed = false;
            if (st.forced && nowPhysical)
                st.forced = false;
            st.physical = nowPhysical;
            const bool now = st.Inside();
            const ColliderId other = st.trigger == key.a ? key.b : key.a;
            if (!was && now) {
                triggerEvents.push_back({PairPhase::Enter, st.trigger, other});
            } else if (was && now) {
                triggerEvents.push_back({PairPhase::Stay, st.trigger, other});
            } else if (was && !now) {
                triggerEvents.push_back({PairPhase::Exit, st.trigger, other});
            }
            // A record with no flag left says nothing more. A forced or suppressed one is kept, or
            // the declaration would be lost by the next tick.
            if (!st.physical && !st.forced && !st.suppressed) {
                prev = triggerPairs.erase(prev);
            } else {
                ++prev;
            }
        }
    }

    // Contact pairs.
    {
        auto cur = touching.begin();
        auto prev = contactPairs.begin();
        while (cur != touching.end() || prev != contactPairs.end()) {
            if (prev == contactPairs.end() || (cur != touching.end() && cur->first < prev->first)) {
                cur->second.phase = PairPhase::Enter;
                // The body ids are copied before the event is moved out, and kept so that a later
                // Exit can still name them.
                contactPairs.emplace(cur->first, std::make_pair(cur->second.bodyA, cur->second.bodyB));
                contactEvents.push_back(std::move(cur->second));
                ++cur;
            } else if (cur == touching.end() || prev->first < cur->first) {
                // The pair no longer touches, so the Exit event carries only remembered ids and
                // gets no points.
                ContactEvent e;
                e.phase = PairPhase::Exit;
                e.a = prev->first.a;
                e.b = prev->first.b;
                e.bodyA = prev->second.first;
                e.bodyB = prev->second.second;
                contactEvents.push_back(std::move(e));
                prev = contactPairs.erase(prev);
            } else {
                cur->second.phase = PairPhase::Stay;
                // Refreshed each tick, so an Exit reports the bodies the colliders belonged to
                // when they last touched.
                prev->second = {cur->second.bodyA, cur->second.bodyB};
                contactEvents.push_back(std::move(cur->second));
                ++cur;
                ++prev;
            }
        }
    }
}

// The reference is to the world's own list, which later calls of GatherEvents append to; copy
// whatever has to stay unchanged.
const std::vector<TriggerEvent>& PhysicsWorld::TriggerEvents() const {
    return impl_->triggerEvents;
}
const std::vector<ContactEvent>& PhysicsWorld::ContactEvents() const {
    return impl_->contactEvents;
}

// Declares a collider inside or outside a trigger without waiting for a tick. The result is true
// only if the pair's inside state changed, and the change goes to the caller through event, not
// into TriggerEvents. Unknown ids, a collider that is no trigger and a pair with itself all give
// false.
bool PhysicsWorld::ForceTriggerOverlap(ColliderId other, ColliderId trigger, bool inside,
                                       TriggerEvent* event) {
    const ColliderRec* t = impl_->FindCollider(trigger, "ForceTriggerOverlap");
    const ColliderRec* o = impl_->FindCollider(other, "ForceTriggerOverlap");
    if (!t || !o)
        return false;
    if (!t->desc.isTrigger) {
        Log::Error("PhysicsWorld::ForceTriggerOverlap: collider {} is not a trigger", trigger);
        return false;
    }
    if (trigger == other)
        return false;
    const PairKey key = MakeKey(trigger, other);
    auto it = impl_->triggerPairs.find(key);
    if (it == impl_->triggerPairs.end()) {
        if (!inside)
            return false;
        it = impl_->triggerPairs.emplace(key, TriggerPairState{trigger, false, false, false}).first;
    }
    TriggerPairState& st = it->second;
    const bool was = st.Inside();
    if (inside) {
        st.forced = true;
        st.suppressed = false;
    } else {
        st.forced = false;
        // While the shapes still overlap, the next tick would report them inside again, so the
        // exit is recorded as a suppression. Without physical overlap, clearing forced is enough.
        if (st.physical)
            st.suppressed = true;
    }
    const bool now = st.Inside();
    // st refers into the erased entry, so only the copies was and now may be used after this.
    if (!st.physical && !st.forced && !st.suppressed)
        impl_->triggerPairs.erase(it);
    if (was == now)
        return false;
    if (event)
        *event = TriggerEvent{now ? PairPhase::Enter : PairPhase::Exit, trigger, other};
    return true;
}

// The ids may come in either order. The answer reflects the last gathered tick plus whatever
// ForceTriggerOverlap has declared since.
bool PhysicsWorld::IsTriggerOverlapping(ColliderId a, ColliderId b) const {
    auto it = impl_->triggerPairs.find(MakeKey(a, b));
    return it != impl_->triggerPairs.end() && it->second.Inside();
}

}  // namespace engine
