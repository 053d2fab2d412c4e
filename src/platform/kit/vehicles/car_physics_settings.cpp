/*
 * Builds the default handling presets and carries out the global car operations on one settings
 * record, fetched from the current engine's services. The selected preset, the override flag, the
 * touch layout and the player vehicle all live in that record, so a change made through one
 * function shows in the next lookup through another. EffectiveHandling picks between a car's own
 * handling and the selected preset at the moment it is asked.
 */
#include "platform/kit/vehicles/car_physics_settings.hpp"

#include "platform/engine.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/log.hpp"

namespace engine {

// The position in the returned list is the index SetBehavior takes, so reordering it changes what
// a stored index means. Fields not assigned here keep the CarHandling defaults: Arcade still
// steers 40 degrees at standstill.
std::vector<CarHandling> CarPhysicsSettings::DefaultBehaviorTypes() {
    CarHandling normal;

    CarHandling sport;
    sport.name = "Sport";
    sport.steerAngle = 36.f;
    sport.highSpeedSteerAngle = 8.f;
    sport.steeringHelper = 0.15f;
    sport.tractionHelper = 0.2f;
    sport.frontSidewaysGrip = 1.1f;
    sport.rearSidewaysGrip = 1.1f;
    sport.forwardGrip = 1.1f;

    // Drift: a loose rear that the front steers into the slide, with the aids mostly off.
    CarHandling drift;
    drift.name = "Drift";
    drift.steerAngle = 45.f;
    drift.highSpeedSteerAngle = 25.f;
    drift.steeringHelper = 0.05f;
    drift.tractionHelper = 0.05f;
    drift.counterSteering = 0.5f;
    drift.frontSidewaysGrip = 1.f;
    drift.rearSidewaysGrip = 0.55f;
    drift.handbrakeRearGrip = 0.35f;
    drift.tractionControl = false;

    CarHandling arcade;
    arcade.name = "Arcade";
    arcade.steeringHelper = 0.8f;
    arcade.tractionHelper = 0.8f;
    arcade.frontSidewaysGrip = 1.3f;
    arcade.rearSidewaysGrip = 1.3f;
    arcade.forwardGrip = 1.2f;

    return {normal, sport, drift, arcade};
}

CarPhysicsSettings& CarPhysics::Settings() {
    return Engine::Current().Service<CarPhysicsSettings>();
}

// With the four default presets, 0 to 3 are accepted, while -1 or 4 leaves the selection as it
// was. Selecting a preset has no effect on handling until the override flag is set.
void CarPhysics::SetBehavior(int index) {
    CarPhysicsSettings& s = Settings();
    if (index < 0 || index >= static_cast<int>(s.behaviorTypes.size())) {
        Log::Error("CarPhysics: behaviour preset {} does not exist ({} presets); keeping preset {}", index,
                   s.behaviorTypes.size(), s.behaviorSelectedIndex);
        return;
    }
    s.behaviorSelectedIndex = index;
}

void CarPhysics::SetOverrideBehavior(bool overrideBehavior) {
    Settings().overrideBehavior = overrideBehavior;
}

const CarHandling& CarPhysics::EffectiveHandling(const CarHandling& own) {
    return EffectiveHandling(Settings(), own);
}

// The result refers either to `own` or to an element of `behaviorTypes`, so it must not be kept
// past the life of `own` or a change to that list.
const CarHandling& CarPhysics::EffectiveHandling(const CarPhysicsSettings& s, const CarHandling& own) {
    if (!s.overrideBehavior)
        return own;
    // The range is tested again because the index and the list are public and can be changed
    // without SetBehavior; an index out of range falls back to the car's own handling.
    if (s.behaviorSelectedIndex < 0 || s.behaviorSelectedIndex >= static_cast<int>(s.behaviorTypes.size()))
        return own;
    return s.behaviorTypes[static_cast<std::size_t>(s.behaviorSelectedIndex)];
}

void CarPhysics::SetMobileController(CarControllerMode mode) {
    CarPhysicsSettings& s = Settings();
    // The mode is stored even when no controls are registered; CarTouchControls::OnEnable applies
    // it later.
    s.mobileController = mode;
    if (CarTouchControls* controls = s.touchControls.get())
        controls->ApplyMode(mode);
}

void CarPhysics::RegisterPlayerVehicle(CarController& car, bool canControl) {
    CarPhysicsSettings& s = Settings();
    // Registering the same car again leaves its inputs alone, so only a different car is released.
    if (CarController* previous = s.playerVehicle.get(); previous && previous != &car)
        previous->ReleaseInputs();
    s.playerVehicle = &car;
    car.canControl = canControl;
    car.externalController = false;
}

void CarPhysics::DeRegisterPlayerVehicle() {
    CarPhysicsSettings& s = Settings();
    if (CarController* previous = s.playerVehicle.get())
        previous->ReleaseInputs();
    s.playerVehicle.reset();
}

CarController* CarPhysics::PlayerVehicle() {
    return Settings().playerVehicle.get();
}

}  // namespace engine
