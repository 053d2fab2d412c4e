#pragma once

#include "platform/reflect.hpp"

namespace engine {
class Collider;
}

namespace game {

/// A tutorial marker: vanishes when the player reaches it.
class TutCmplt : public engine::Behaviour {
    GANGCITY_TYPE(TutCmplt)
    void OnTriggerEnter(engine::Collider& other) override;
};

/// Stops game time while its object is shown; hiding it restores normal speed.
class handleTime : public engine::Behaviour {
    GANGCITY_TYPE(handleTime)
    void OnEnable() override;
    void OnDisable() override;
};

/// The one-time parachute prompt: stops the falling player in mid-air and asks for the parachute. When
/// the parachute closes or is left afterwards, the walking controls come back.
class StopTimePlease : public engine::Behaviour {
    GANGCITY_TYPE(StopTimePlease)
    void OnTriggerEnter(engine::Collider& other) override;
    void OnDestroy() override;
    /// The parachute closed or was left after the prompt: the on-foot controls return.
    void RestoreControls();
    [[nodiscard]] bool Fired() const { return Onetime; }

private:
    bool Onetime = false;
    bool listening_ = false;
};

}  // namespace game
