#pragma once

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// The ramming health of an enemy car: every ram of the player's car costs 25 (at most one every 2 s);
/// below 50 the car smokes, and at exactly 0 it is replaced by its wreck.
class EnemyCarhealth : public engine::Behaviour {
    GANGCITY_TYPE(EnemyCarhealth)
    using GO = engine::Ref<engine::GameObject>;

    /// In hundredths of the bar.
    float health = 100.f;
    engine::Ref<engine::Image> Healthbar;
    GO Smoke;
    /// The wreck: a child kept inactive until the car is wrecked.
    GO DestroyedBody;
    /// A ram was counted within the last 2 s.
    bool Onetime = false;

    void OnCollisionEnter(const engine::Collision& collision) override;

    void OffOnetime();
    void ActiveSmoke();
    void OnHealthZero();
};

}  // namespace game
