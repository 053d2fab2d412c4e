/*
 * Turns each awaited wait into a RoutineWait stored in the promise, then suspends the coroutine,
 * even for a wait of zero seconds.
 */
#include "platform/routine.hpp"

#include "platform/engine.hpp"

namespace engine {

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    const Engine& e = Engine::Current();
    // The deadline is absolute, fixed when the wait begins: 2 seconds awaited at time 10 gives
    // until = 12.
    wait = {RoutineWait::Kind::ScaledUntil, e.time() + w.seconds, e.frameCount(), {}};
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    const Engine& e = Engine::Current();
    wait = {RoutineWait::Kind::RealUntil, e.realtimeSinceStartup() + w.seconds, e.frameCount(), {}};
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = {RoutineWait::Kind::NextFrame, 0, Engine::Current().frameCount(), {}};
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = {RoutineWait::Kind::Condition, 0, Engine::Current().frameCount(), std::move(w.condition)};
    return {};
}

}  // namespace engine
