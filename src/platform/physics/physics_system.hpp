#pragma once

#include <functional>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/physics/physics_world.hpp"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;

/// The scene-wide physics of one engine: a PhysicsWorld and the components that feed it. It is an
/// engine service, made on first use, and the engine's fixed-step system: every physics tick (after the
/// behaviours' FixedUpdate) it takes changed transforms and fields into the world, steps the world,
/// writes awake dynamic bodies back to their transforms and calls the trigger and collision callbacks.
///
/// Changes reach the world through a dirty list: the transforms of registered components are watched,
/// and a transform that changes queues its object, so a sync touches only what moved. Every tick also
/// looks at the bodies' settings and at the fields of colliders on bodies. A static collider is placed
/// at its first tick (fields set right after it was made count) and synced again only when its
/// transform changes, when it is re-enabled, or on Refresh (later field changes of static colliders
/// wait for one of these). Queries sync the queued objects first.
///
/// Callbacks go to the running behaviours of both colliders' objects, and of each side's body object
/// when the collider sits on a child of it. Components register themselves when they are enabled and
/// leave when disabled; a collider that leaves sends no exit callbacks.
class PhysicsSystem final : public FixedStepSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;  // the engine and the components hold its address
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    /// The current engine's physics, made on first use.
    static PhysicsSystem& Current();
    /// The current engine's physics if it has been made (for teardown paths), else null.
    static PhysicsSystem* Find();

    [[nodiscard]] PhysicsWorld& world() { return world_; }

    /// One physics tick of `dt` seconds (called by the engine).
    void FixedStep(float dt) override;
    /// Takes the changed transforms, the bodies' settings and the fields of colliders on bodies into
    /// the world.
    void SyncTransforms();
    /// Takes the transforms changed since the last sync into the world; queries call it so they see
    /// objects where their transforms are now.
    void SyncForQuery();

    /// Declares `other` inside or outside the trigger volume `trigger` without moving either, and calls
    /// the enter or exit callbacks at once. Either argument may be the trigger. False (with a log line)
    /// when neither is a trigger or one is not in the world; false without a line when nothing changed.
    bool SimulateTrigger(Collider& other, Collider& trigger, bool enter);

    /// Applies a collider's changed fields to the world now.
    void Refresh(Collider& collider);

    /// The component behind a world id, or null.
    [[nodiscard]] Collider* ColliderOf(ColliderId id) const;
    [[nodiscard]] Rigidbody* BodyOf(BodyId id) const;

    // Registration, called by the components.
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(WheelCollider& wheel);
    void Unregister(WheelCollider& wheel);

private:
    /// The watcher of one transform with registered components: queues it when it changes.
    struct Link final : TransformWatcher {
        PhysicsSystem* system = nullptr;
        Transform* transform = nullptr;
        Rigidbody* body = nullptr;
        std::vector<Collider*> colliders;
        bool queued = false;
        void OnTransformChanged(Transform& changed) override;
    };
    Link& LinkOf(Transform& transform);
    void DropLink(Link& link);
    void Queue(Link& link);
    void SetBody(Collider& collider, Rigidbody* body);
    /// Syncs the queued objects: bodies first, then colliders, each in id order.
    void SyncQueued(bool bodies);
    /// Whether a collider's fields (or usability) differ from what the world was given.
    [[nodiscard]] static bool FieldsChanged(const Collider& collider);
    /// Syncs `colliders` in id order (once each).
    void SyncColliders(std::vector<Collider*>& colliders);

    [[nodiscard]] Rigidbody* NearestBody(const Collider& collider);
    [[nodiscard]] ColliderDesc DescribeCollider(Collider& collider, Rigidbody* body);
    void SyncBody(Rigidbody& body);
    void SyncCollider(Collider& collider);
    void RehomeColliders();
    void AttachWheel(WheelCollider& wheel);
    void PushWheel(WheelCollider& wheel);
    void WriteBack();
    void Dispatch();
    /// Calls `call` on every running behaviour that hears `self`'s pair events (its object, and its
    /// body's object), stopping when a callback takes either collider out of the world.
    void ForEachReceiver(Collider& self, Collider& other, const std::function<void(Behaviour&)>& call);
    /// Whether a behaviour on the collider's object (or its body's) has its own stay callback.
    [[nodiscard]] bool WantsStay(const Collider& self, bool collision) const;
    void DeliverTrigger(PairPhase phase, Collider& self, Collider& other);
    void DeliverCollision(PairPhase phase, Collider& self, Collider& other, const ContactEvent& e,
                          bool selfIsA);

    PhysicsWorld world_;
    Engine* engine_;
    std::map<BodyId, Rigidbody*> bodies_;
    std::map<ColliderId, Collider*> colliders_;
    std::vector<Collider*> onBodies_;  // registered colliders that move with a body, by id
    std::vector<Collider*> fresh_;     // static colliders registered since the last tick
    std::vector<Collider*> unplaced_;  // enabled colliders the world refused (bad shape)
    std::vector<WheelCollider*> wheels_;
    std::unordered_map<Transform*, std::unique_ptr<Link>> links_;
    std::vector<Link*> queued_;
    const Rigidbody* writingBack_ = nullptr;  // the body whose pose WriteBack is writing
};

}  // namespace engine
