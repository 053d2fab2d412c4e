/*
 * Wears down a rival car as the player rams it with an occupied vehicle. The collision callback
 * takes off health, updates the bar and the smoke, and at zero swaps the car for its wreck. A flag
 * raised after a counted hit and lowered by a delayed call keeps several contacts of one crash
 * from counting separately.
 */
#include "missions/enemy_carhealth.hpp"

#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

namespace {

constexpr float kRamDamage = 25.f;
constexpr float kSmokeBelow = 50.f;
constexpr float kRamCooldown = 2.f;

/// The object a collision came from: the other body's object (a car's root), else the collider's.
engine::GameObject* Rammer(const engine::Collision& collision) {
    if (collision.rigidbody) return &collision.rigidbody->gameObject();
    return collision.gameObject();
}

}  // namespace

GANGCITY_DESCRIBE(EnemyCarhealth, engine::Behaviour) {
    t.Field("health", &EnemyCarhealth::health)
        .Field("Healthbar", &EnemyCarhealth::Healthbar)
        .Field("Smoke", &EnemyCarhealth::Smoke)
        .Field("DestroyedBody", &EnemyCarhealth::DestroyedBody)
        .Field("Onetime", &EnemyCarhealth::Onetime)
        .Op("OffOnetime", &EnemyCarhealth::OffOnetime)
        .Op("ActiveSmoke", &EnemyCarhealth::ActiveSmoke)
        .Op("OnHealthZero", &EnemyCarhealth::OnHealthZero);
}

void EnemyCarhealth::OnCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = Rammer(collision);
    if (!other || !other->CompareTag("Player") || Onetime) return;
    const auto* car = other->GetComponent<VechicleManager>();
    if (!car || !car->PlayerIn) return;
    health -= kRamDamage;
    if (Healthbar) Healthbar->fillAmount = health / 100.f;
    if (health < kSmokeBelow) ActiveSmoke();
    // Four rams take 100 through 75, 50 and 25 to exactly 0. The equality relies on the starting
    // health being a multiple of 25.
    if (health == 0.f) OnHealthZero();
    Onetime = true;
    Invoke(&EnemyCarhealth::OffOnetime, kRamCooldown);
}

void EnemyCarhealth::OffOnetime() { Onetime = false; }

void EnemyCarhealth::ActiveSmoke() {
    if (Smoke) Smoke->SetActive(true);
}

void EnemyCarhealth::OnHealthZero() {
    // The wreck is detached first: as a child of the car it would be hidden along with it on the
    // next line.
    if (DestroyedBody) DestroyedBody->transform().SetParent(nullptr);
    gameObject().SetActive(false);
    if (DestroyedBody) DestroyedBody->SetActive(true);
}

}  // namespace game
