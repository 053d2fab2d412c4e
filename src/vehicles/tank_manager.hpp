#pragma once

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "vehicles/vehicle_common.hpp"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

/// The tank's handler: entry after an ungated interstitial, the exit (the character stays where the tank
/// carried it), the exit into water (the tank is put back at its start point 3 s later), and the crush
/// damage the driven tank deals to what it touches.
class TankManager : public engine::Behaviour {
    GANGCITY_TYPE(TankManager)
    using GO = engine::Ref<engine::GameObject>;

    GO Parent;
    GO myBody;
    /// Carries the tank component's on-screen joystick.
    GO Joystick;
    /// Where the character stands after a water exit.
    GO ExitPstn;
    Damage damage;

    void OnTriggerEnter(engine::Collider& other) override;

    void Entertank();
    void EnterAfterAd();
    void ExitTank();
    void OnEnterWaterExit();
    void OnOut();
    void OffTank();
    void ChangeLayer();
    void RevertLayer();
    /// The player has been put out by a water exit (never cleared).
    [[nodiscard]] bool WasPutOut() const { return OneTime; }

private:
    [[nodiscard]] engine::Rigidbody* Body() const;
    /// The player drives this very tank.
    [[nodiscard]] bool DrivenByPlayer() const;
    /// The player is on foot again: minimap back, the flag cleared, layers restored.
    void LeaveTank();

    bool OneTime = false;
    bool entryPending_ = false;
};

}  // namespace game
