#pragma once

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace engine {
class Collider;
}

namespace game {

/// A speed camera's trigger volume: photographs the player's car or motorbike passing through it, then
/// reports the capture (fast enough) or the required speed (too slow) to the gameplay controller, and
/// stays disarmed for 3 s.
class CheckSpeed : public engine::Behaviour {
    GANGCITY_TYPE(CheckSpeed)
    /// The required speed, as the capture panel shows it.
    int ReqSpeed = 0;
    /// Coins paid for a capture at or above the required speed.
    int Reward = 0;

    void OnTriggerEnter(engine::Collider& other) override;
    void Callpanel();
    void SpeedLowCall();
    void AllowAgain();

    /// The captured speed, rounded (read by tests and the capture panel).
    [[nodiscard]] int CapturedSpeed() const { return a; }
    [[nodiscard]] bool Armed() const { return !Onetime; }

private:
    bool Onetime = false;
    int a = 0;
};

/// The start volume of a ramp challenge: offers challenge `RampNo` to the player's vehicle that drives
/// in, braking it behind the start panel; driving out withdraws the offer.
class StartRampLevel : public engine::Behaviour {
    GANGCITY_TYPE(StartRampLevel)
    int RampNo = 0;
    /// The start panel was offered and the vehicle has not left the volume.
    bool Onetime = false;
    /// The start line the vehicle is put on.
    engine::Ref<engine::GameObject> SP;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    engine::Ref<engine::GameObject> Other;
};

/// The end volume of a ramp challenge: 2.5 s after the player's vehicle reaches it, the challenge is won.
class EndRampLevel : public engine::Behaviour {
    GANGCITY_TYPE(EndRampLevel)
    int RampNo = 0;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void ActivePanel();

    /// Arms the trigger again (a new challenge starts).
    void ResetOnetime() { Onetime = false; }

private:
    bool Onetime = false;
    engine::Ref<engine::GameObject> Other;
};

/// Holds the ramp challenges' cash object; it has no behaviour of its own.
class RampLevelManager : public engine::Behaviour {
    GANGCITY_TYPE(RampLevelManager)
    engine::Ref<engine::GameObject> Cash;
};

/// A gold bar: the player who drives or walks into it is stopped and offered 2500 coins for an
/// advertisement.
class TriggerGold : public engine::Behaviour {
    GANGCITY_TYPE(TriggerGold)
    /// Its entry in the controller's `Gold`.
    int Index = 0;

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
