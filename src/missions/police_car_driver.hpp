#pragma once

#include "platform/kit/vehicles/car_ai_driver.hpp"

namespace game {

/// The AI driver of a police car: it chases the player and, once the player has been almost still
/// within its stop-follow distance (checked from 3 s after the car appeared), pulls up, lets its two
/// officers out and stands there. A police car the player takes over is no longer driven by it.
class PoliceCarDriver : public engine::CarAIDriver {
    GANGCITY_TYPE(PoliceCarDriver)

    void Awake() override;
    void FixedUpdate() override;

    /// Arms the stop check.
    void Activebool();
    /// Pulls up next to the player and lets the officers out.
    void SpawnAIPolice();

protected:
    void OnStoppedNearTarget() override;
};

}  // namespace game
