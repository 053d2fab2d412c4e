#pragma once

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// The health holder of a character of the third-person template: the player's controller and every AI
/// character carry one (the character controller derives from it).
class CharacterHealth : public Behaviour {
    GANGCITY_TYPE(CharacterHealth)
    float maxHealth = 100.f;
    float health = 100.f;
    /// While set, damage is ignored.
    bool immortal = false;

    [[nodiscard]] bool IsDead() const { return health <= 0.f; }
    /// Subtracts `amount` (ignored while immortal or already dead); reaching 0 kills.
    void Damage(float amount);
    /// Back to full health.
    void ResetHealth() { health = maxHealth; }
    /// Called once when health reaches 0.
    virtual void OnDeath() {}
};

}  // namespace engine
