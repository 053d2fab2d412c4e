/*
 * Registers the health fields and operations for reflection and applies damage, calling OnDeath
 * once when a hit takes health to zero.
 */
#include "platform/kit/character_health.hpp"

#include <algorithm>

namespace engine {

GANGCITY_DESCRIBE(CharacterHealth, Behaviour) {
    t.Field("maxHealth", &CharacterHealth::maxHealth)
        .Field("health", &CharacterHealth::health)
        .Field("immortal", &CharacterHealth::immortal)
        .Op("IsDead", &CharacterHealth::IsDead)
        .Op("Damage", &CharacterHealth::Damage)
        .Op("ResetHealth", &CharacterHealth::ResetHealth);
}

void CharacterHealth::Damage(float amount) {
    if (immortal || IsDead() || amount <= 0.f) return;
    // Clamped at 0: health 10 hit for 25 ends at 0.
    health = std::max(0.f, health - amount);
    if (IsDead()) OnDeath();
}

}  // namespace engine
