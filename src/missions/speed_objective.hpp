#pragma once

#include "platform/behaviour.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The game's step at the end of a car physics controller's frame for the speed mission: on a frame in
/// which the speed objective is set and not yet met, the mission countdown runs and the player drives
/// this car, a speed of 200 on the mission's gauge (the controller's km/h times 1.645, about 121.6 km/h)
/// completes the objective.
class SpeedObjective : public engine::Behaviour {
    GANGCITY_TYPE(SpeedObjective)
    /// The car's controller; the one on this object when unset.
    engine::Ref<engine::CarController> controller;

    /// The gauge reading the objective asks for, and the factor from km/h to it.
    static constexpr float kTargetReading = 200.f;
    static constexpr float kGaugeFactor = 1.645f;

    void Awake() override;
    void LateUpdate() override;

    /// True when `kmh` reads as the target or more.
    [[nodiscard]] static bool Reached(float kmh) { return kmh * kGaugeFactor >= kTargetReading; }
};

}  // namespace game
