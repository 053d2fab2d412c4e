#pragma once

#include <functional>
#include <string>

#include "platform/object.hpp"
#include "platform/routine.hpp"

namespace engine {

class GameObject;
class Transform;
class TypeInfo;
class Collider;
struct Collision;

/// A component on one game object. The engine calls the overridable callbacks below; a behaviour runs
/// (frame, tick, contacts) only while it is enabled and its object is active in hierarchy.
///
/// Order: `Awake` then `OnEnable` when the object first becomes active in hierarchy (before the call that
/// created or activated it returns; for a scene or a template, after the whole builder has run);
/// `Start` once, at the start of the first frame in which the behaviour runs; then every frame `Update`
/// and `LateUpdate`, every physics tick `FixedUpdate`. `OnDisable` when it stops running, `OnDestroy`
/// when it is destroyed (after `OnDisable`).
class Behaviour : public Object {
public:
    Behaviour() = default;
    ~Behaviour() override = default;

    [[nodiscard]] GameObject& gameObject() const { return *gameObject_; }
    [[nodiscard]] Transform& transform() const;
    [[nodiscard]] const std::string& name() const;

    /// The enabled flag. Disabling stops frame callbacks but not routines or delayed calls.
    [[nodiscard]] bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    /// True while the behaviour receives its callbacks (enabled, awake, object active in hierarchy).
    [[nodiscard]] bool IsRunning() const;

    /// The reflected description of the most derived class (fields and operations by name).
    [[nodiscard]] virtual const TypeInfo& Type() const;
    static const TypeInfo& StaticType();

    // Delayed calls: count scaled game time, fire on the first frame at or after their due time (never
    // inside the call that scheduled them), survive deactivation, die with this behaviour.

    /// Calls `op` once after `delay` seconds of scaled time.
    template <typename C>
    void Invoke(void (C::*op)(), float delay) {
        ScheduleCall(OpKey::Of(op), Bound(op), delay, -1.f);
    }
    /// Calls `op` after `first` seconds and then every `every` seconds of scaled time.
    template <typename C>
    void InvokeRepeating(void (C::*op)(), float first, float every) {
        ScheduleCall(OpKey::Of(op), Bound(op), first, every);
    }
    /// Removes every pending call of `op` on this behaviour.
    template <typename C>
    void CancelInvoke(void (C::*op)()) {
        CancelCalls(OpKey::Of(op));
    }
    /// Removes every pending call on this behaviour.
    void CancelInvoke() { CancelCalls(OpKey{}); }
    /// True while a call of `op` is pending on this behaviour.
    template <typename C>
    [[nodiscard]] bool IsInvoking(void (C::*op)()) const {
        return HasCalls(OpKey::Of(op));
    }
    [[nodiscard]] bool IsInvoking() const { return HasCalls(OpKey{}); }

    // Routines: run at once to their first wait; resumed by the engine after the delayed calls of a frame.
    // Stopped by StopCoroutine/StopAllCoroutines, by deactivating the object and by destruction.

    /// Starts `routine` on this behaviour. Refused (with a log line) while the object is inactive.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Callbacks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { wantsUpdate_ = false; }
    virtual void FixedUpdate() { wantsFixedUpdate_ = false; }
    virtual void LateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) { wantsTriggerStay_ = false; }
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) { wantsCollisionStay_ = false; }
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class Engine;
    friend class PhysicsSystem;

    template <typename C>
    std::function<void()> Bound(void (C::*op)()) {
        C* self = static_cast<C*>(this);
        return [self, op] { (self->*op)(); };
    }
    void ScheduleCall(OpKey key, std::function<void()> call, float delay, float every);
    void CancelCalls(const OpKey& key);
    [[nodiscard]] bool HasCalls(const OpKey& key) const;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool constructing_ = false;  // added inside a construction batch that has not closed yet
    bool wantsUpdate_ = true;
    bool wantsFixedUpdate_ = true;
    bool wantsLateUpdate_ = true;
    bool wantsTriggerStay_ = true;    // cleared by the empty OnTriggerStay: the physics skips it then
    bool wantsCollisionStay_ = true;  // likewise for OnCollisionStay
    int liveRoutines_ = 0;
    std::size_t engineSlot_ = 0;  // index in the engine's behaviour list (valid until the list is compacted)
};

}  // namespace engine
