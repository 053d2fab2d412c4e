/*
 * Passes a component's coroutine and delayed-call requests to the current engine, with the
 * component itself as owner, and turns changes of the enabled flag into activation or
 * deactivation.
 */
#include "platform/behaviour.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace engine {

Transform& Behaviour::transform() const { return gameObject_->transform(); }

const std::string& Behaviour::name() const { return gameObject_->name; }

bool Behaviour::IsRunning() const { return enabledCalled_; }

// The flag is stored even when the object is asleep or inactive; no callback runs then, and
// RunActivation reads the flag once the object becomes active. Setting the same value again
// returns early, so OnEnable and OnDisable are not repeated.
void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Engine& engine = Engine::Current();
    if (!awoken_ || !gameObject_->activeInHierarchy()) return;
    if (enabled) {
        engine.RunActivation(*this);
    } else {
        engine.RunDeactivation(*this);
    }
}

const TypeInfo& Behaviour::Type() const { return TypeInfo::Empty(); }

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    return Engine::Current().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineHandle handle) { Engine::Current().StopRoutine(*this, handle); }

void Behaviour::StopAllCoroutines() { Engine::Current().StopRoutines(*this); }

void Behaviour::ScheduleCall(OpKey key, std::function<void()> call, float delay, float every) {
    Engine::Current().ScheduleCall(*this, key, std::move(call), delay, every);
}

void Behaviour::CancelCalls(const OpKey& key) { Engine::Current().CancelCalls(*this, key); }

bool Behaviour::HasCalls(const OpKey& key) const { return Engine::Current().HasCalls(*this, key); }

}  // namespace engine
