/*
 * Turns the player's entry into a trigger volume into a weapon offer or a tutorial hint. A gun
 * stand writes its kind to the controller's weaponParticleid, opens the offer panel with the
 * matching picture, then ignores further entries for 3 s; a pistol stand equips through the player
 * manager instead and closes the panel again. The tutorial trigger shows its path object and
 * switches itself off.
 */
#include "economy/gun_stand.hpp"

#include "core/game_manager.hpp"
#include "economy/player_manager.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"

namespace game {

GANGCITY_DESCRIBE(CollectGunFromGarage, engine::Behaviour) {
    using C = CollectGunFromGarage;
    t.Field("Pistol", &C::Pistol)
        .Field("AR", &C::AR)
        .Field("Shotgun", &C::Shotgun)
        .Field("RPG", &C::RPG)
        .Field("onetime", &C::onetime)
        .Op("offOnetime", &C::offOnetime);
}

GANGCITY_DESCRIBE(EquipWeaponINTut, engine::Behaviour) { t.Field("PathShow", &EquipWeaponINTut::PathShow); }

namespace {

void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

/// Shows the one gun picture of the weapon-offer panel that belongs to `kind`.
void ShowOnlyPicture(GameManager& gm, int kind) {
    SetActive(gm.RPGImage, kind == engine::gun_kind::kRocketLauncher);
    SetActive(gm.ARImage, kind == engine::gun_kind::kAssaultRifle);
    SetActive(gm.ShotgunImage, kind == engine::gun_kind::kShotgun);
}

}  // namespace

void CollectGunFromGarage::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player") || onetime) return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // Nothing has been changed up to here, so a player turned away in a vehicle can trigger the
    // stand again at once, without the 3 s wait.
    if (gm->InCar || gm->InHeli || gm->InTank) return;

    SetActive(gm->EquipPanel, true);
    gm->OtherPanelactive = true;
    // The flags are tested in a fixed order, so a stand with both RPG and AR set offers only the
    // rocket launcher.
    if (RPG) {
        gm->weaponParticleid = engine::gun_kind::kRocketLauncher;
        ShowOnlyPicture(*gm, gm->weaponParticleid);
    } else if (AR) {
        gm->weaponParticleid = engine::gun_kind::kAssaultRifle;
        ShowOnlyPicture(*gm, gm->weaponParticleid);
    } else if (Shotgun) {
        gm->weaponParticleid = engine::gun_kind::kShotgun;
        ShowOnlyPicture(*gm, gm->weaponParticleid);
    } else if (Pistol) {
        // The pistol needs no advertisement: it is handed over at once and the offer panel closes again,
        // so nothing is left covering play.
        gm->weaponParticleid = engine::gun_kind::kPistol;
        if (gm->playerManager)
            gm->playerManager->OnEquipItem(gm->weaponParticleid);
        else
            engine::Log::Error("CollectGunFromGarage: the controller has no player weapon manager");
        SetActive(gm->EquipPanel, false);
        gm->OtherPanelactive = false;
    }
    // The pistol branch has closed the panel by now, so this check keeps the offer buttons from
    // appearing for a gun already handed over.
    if (gm->EquipPanel && gm->EquipPanel->activeInHierarchy()) gm->ShowWeaponOfferButtons();
    onetime = true;
    Invoke(&CollectGunFromGarage::offOnetime, 3.f);
}

void CollectGunFromGarage::offOnetime() { onetime = false; }

void EquipWeaponINTut::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (PathShow) PathShow->SetActive(true);
    gameObject().SetActive(false);
}

}  // namespace game
