#include "core/fall_in_water.hpp"

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/third_person_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/store/prefs_store.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

GANGCITY_DESCRIBE(FallInWater, engine::Behaviour) {}

namespace {

/// True when the collider is part of `vehicle` (on it or on one of its children).
bool BelongsTo(const engine::Collider& collider, const GameManager::GO& vehicle) {
    return vehicle && collider.gameObject().transform().IsChildOf(vehicle->transform());
}

/// True when the collider belongs to a car whose handler carries the player.
bool CarCarriesPlayer(const engine::Collider& collider) {
    const VechicleManager* handler = collider.gameObject().GetComponentInParent<VechicleManager>();
    return handler && handler->PlayerIn;
}

/// True when the collider is part of the motorbike the player rides.
bool BikeCarriesPlayer(const GameManager& gm, const engine::Collider& collider) {
    return BelongsTo(collider, gm.CurrentVehicle);
}

}  // namespace

void FallInWater::OnTriggerEnter(engine::Collider& other) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    const bool player = other.CompareTag("Player");

    if (player && engine::Engine::Current().store().GetInt(keys::kTut) != 1) {
        if (gm->CharacterCamMain)
            if (auto* rig = gm->CharacterCamMain->GetComponent<engine::ThirdPersonCamera>()) rig->SetAutoBehind(false);
        if (gm->Joystick) gm->Joystick->SetActive(true);
        if (gm->LookView) gm->LookView->SetActive(true);
    }
    if (player) {
        if (gm->InCar && CarCarriesPlayer(other)) gm->ExitCar(true);
        if (gm->InBike && BikeCarriesPlayer(*gm, other)) gm->ExitBike(true);
    }
    // A helicopter or a tank is thrown out only while the player is in it, and only by its own colliders.
    if (other.CompareTag("Heli") && gm->InHeli && BelongsTo(other, gm->CurrentHeli)) gm->ExitHeli(true);
    if (other.CompareTag("Parachute")) gm->Exitparachute();
    if (other.CompareTag("Tank") && gm->InTank && BelongsTo(other, gm->CurrentTank)) gm->ExitTank(true);
}

}  // namespace game
