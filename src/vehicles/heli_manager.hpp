#pragma once

#include "platform/game_object.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The helicopter's handler: entry after an ungated interstitial, the exit (normal or into water), the
/// smoke at low health and the wreck, which kills the player only in the helicopter the player flies.
class HeliManager : public engine::Behaviour {
    GANGCITY_TYPE(HeliManager)
    using GO = engine::Ref<engine::GameObject>;

    /// The last helicopter handler that woke; empty once it is destroyed.
    static engine::Ref<HeliManager> instance;

    GO PlayerOutPosition;
    engine::Ref<engine::CharacterHealth> health;
    GO Smoke;
    GO Parent;
    engine::PrefabRef DestroyedBody;
    GO myBody;
    GO HeliHud;
    engine::Ref<engine::CharacterHealth> HealthController;

    void Awake() override;
    void OnDestroy() override;

    void OnEnter();
    void EnterAfterAd();
    void OnExit();
    void OnOut();
    void OnEnterWaterExit();
    void OffOnetime();
    void HeliHealthCheckForSmoke();
    void Dead();
    void Dead2();
    void DeathCar();
    void OnCarDeath();
    void OFFBody();
    void OFFBody2();
    [[nodiscard]] float ReturnCurrentHealth() const;
    /// The player is out of this helicopter (set by the exit, cleared on entry).
    [[nodiscard]] bool IsOut() const { return OneTime; }

private:
    [[nodiscard]] engine::HelicopterController* Controller() const;
    /// The player flies this very helicopter.
    [[nodiscard]] bool PlayerFliesThis() const;
    void Wreck();

    bool OneTime = false;
    bool entryPending_ = false;
};

}  // namespace game
