/*
 * Turns the state of the on-screen controls into one CarInputs value. Enabling the component
 * records it in the shared car settings and shows the layout for the stored mode, and Read then
 * samples the controls on demand. The mode is looked up at each Read, so a layout change takes
 * effect on the next one.
 */
#include "platform/kit/vehicles/car_touch_controls.hpp"

#include <algorithm>

#include "platform/game_object.hpp"

namespace engine {

namespace {

// A control that is unassigned or not pressed counts as 0, so a layout may leave some of them out.
float Held(const Ref<TouchControl>& control) {
    const TouchControl* c = control.get();
    return c && c->pressed ? std::clamp(c->input, 0.f, 1.f) : 0.f;
}

}  // namespace

GANGCITY_DESCRIBE(CarTouchControls, Behaviour) {
    t.Field("gasPedal", &CarTouchControls::gasPedal)
        .Field("brakePedal", &CarTouchControls::brakePedal)
        .Field("leftArrow", &CarTouchControls::leftArrow)
        .Field("rightArrow", &CarTouchControls::rightArrow)
        .Field("handbrakeButton", &CarTouchControls::handbrakeButton)
        .Field("nosButton", &CarTouchControls::nosButton)
        .Field("steeringWheel", &CarTouchControls::steeringWheel)
        .Field("arrowControls", &CarTouchControls::arrowControls)
        .Field("steeringWheelControls", &CarTouchControls::steeringWheelControls)
        .Op("ReleaseAll", &CarTouchControls::ReleaseAll);
}

CarInputs CarTouchControls::Read() const {
    CarInputs in;
    in.throttle = Held(gasPedal);
    in.brake = Held(brakePedal);
    in.handbrake = Held(handbrakeButton);
    in.boost = Held(nosButton) > 0.f;
    if (CarPhysics::Settings().mobileController == CarControllerMode::SteeringWheel) {
        const SteeringWheelControl* wheel = steeringWheel.get();
        in.steer = wheel ? wheel->steerInput() : 0.f;
    } else {
        // Opposite arrows cancel: both fully held give 1 - 1 = 0, and the left one alone gives -1.
        in.steer = Held(rightArrow) - Held(leftArrow);
    }
    return in;
}

// Either group may be unset; the other is still switched.
void CarTouchControls::ApplyMode(CarControllerMode mode) {
    const bool wheel = mode == CarControllerMode::SteeringWheel;
    if (GameObject* arrows = arrowControls.get())
        arrows->SetActive(!wheel);
    if (GameObject* group = steeringWheelControls.get())
        group->SetActive(wheel);
}

void CarTouchControls::ReleaseAll() {
    for (const Ref<TouchControl>* c :
         {&gasPedal, &brakePedal, &leftArrow, &rightArrow, &handbrakeButton, &nosButton})
        if (TouchControl* control = c->get())
            control->PointerUp();
    if (SteeringWheelControl* wheel = steeringWheel.get()) {
        wheel->PointerUp();
        // Set after PointerUp, so the wheel ends at angle 0 whatever PointerUp left there.
        wheel->angle = 0.f;
    }
}

void CarTouchControls::OnEnable() {
    CarPhysics::Settings().touchControls = this;
    ApplyMode(CarPhysics::Settings().mobileController);
}

void CarTouchControls::OnDisable() {
    CarPhysicsSettings& settings = CarPhysics::Settings();
    // Another set of controls may have been enabled since and taken the slot; it must stay
    // registered when this one goes.
    if (settings.touchControls.get() == this)
        settings.touchControls.reset();
}

}  // namespace engine
