#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

/// Waits `seconds` of scaled game time (stands still while the time scale is 0).
struct WaitForSeconds {
    float seconds;
};
/// Waits `seconds` of real time (goes on while the game is paused).
struct WaitForSecondsRealtime {
    float seconds;
};
/// Waits until the next frame's routine pass.
struct NextFrame {};
/// Waits until `condition` returns true; checked once per frame.
struct WaitUntil {
    std::function<bool()> condition;
};

/// What a suspended routine waits for; the engine tests it every frame.
struct RoutineWait {
    enum class Kind { None, ScaledUntil, RealUntil, NextFrame, Condition };
    Kind kind = Kind::None;
    double until = 0;
    std::uint64_t frame = 0;
    std::function<bool()> condition;
};

/// Identifies a started routine for StopCoroutine; 0 is no routine.
using RoutineHandle = std::uint64_t;

/// A timed routine: a C++20 coroutine returning `Routine` that `co_await`s the waits above.
/// Written as a member function of a behaviour and started with `StartCoroutine(Flash())`.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitUntil w);
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    /// Hands the coroutine over to the engine (which destroys it when it ends or is stopped).
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

private:
    std::coroutine_handle<promise_type> handle_;
};

}  // namespace engine
