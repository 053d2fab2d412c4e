#pragma once

#include "platform/behaviour.hpp"
#include "platform/event.hpp"
#include "platform/reflect.hpp"

namespace engine {
class Collider;
}

namespace game {

/// A trigger volume that announces that something reached it.
class Checkpoint : public engine::Behaviour {
    GANGCITY_TYPE(Checkpoint)
    /// Raised when a collider enters the volume.
    engine::Event CheckpointActivated;

    void OnTriggerEnter(engine::Collider& other) override;
};

/// A destination marker that grows and rises with the player character's distance: from `minScale` at
/// ground height `minYPosition` within `minDistance`, to `maxScale` at `maxYPosition` from `maxDistance`.
class CheckpointScaler : public engine::Behaviour {
    GANGCITY_TYPE(CheckpointScaler)
    float minDistance = 1.f;
    float maxDistance = 10.f;
    float minScale = 0.5f;
    float maxScale = 2.f;
    float minYPosition = 0.f;
    float maxYPosition = 5.f;

    void Update() override;
};

}  // namespace game
