#pragma once

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace engine {

/// An on-screen driving control of the car physics component (throttle, brake, steer left or right,
/// hand brake, NOS): the front end sets `pressed` while a finger is on it and the car controller reads it.
/// A press and a release through PointerDown and PointerUp also notify their listeners (the scene binds
/// the operations a pedal or a flight button forwards to).
class TouchControl : public Behaviour {
    GANGCITY_TYPE(TouchControl)
    bool pressed = false;
    /// 0 to 1: how far the control is pushed (1 for a plain button while pressed).
    float input = 0.f;
    /// Run after each PointerDown and each PointerUp, in binding order.
    UIEvent<> onPointerDown;
    UIEvent<> onPointerUp;

    void PointerDown() {
        pressed = true;
        input = 1.f;
        onPointerDown.Invoke();
    }
    void PointerUp() {
        pressed = false;
        input = 0.f;
        onPointerUp.Invoke();
    }
};

}  // namespace engine
