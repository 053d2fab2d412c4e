/*
 * Runs the panel that offers a gun, either for free when the player owns it or for a rewarded ad.
 * weaponParticleid says which gun is on offer and is read afresh at each step. Both routes end in
 * AfterRewAd, which equips the gun and closes the panel. Each way of closing also clears
 * OtherPanelactive, the flag that other panels and triggers share.
 */
#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "economy/player_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"

namespace game {

void GameManager::DescribeWeaponOffer(engine::TypeBuilder<GameManager>& t) {
    using G = GameManager;
    t.Field("GunEquipedPanel", &G::GunEquipedPanel)
        .Field("ARequipedImg", &G::ARequipedImg)
        .Field("ShotgunEqImg", &G::ShotgunEqImg)
        .Field("RPGEqImg", &G::RPGEqImg)
        .Op("EquipweaponByAd", &G::EquipweaponByAd)
        .Op("AfterRewAd", &G::AfterRewAd)
        .Op("CLosePanel", &G::CLosePanel)
        .Op("CloseEquipPanelAfterAd", &G::CloseEquipPanelAfterAd)
        .Op("EquipOwnedWeapon", &G::EquipOwnedWeapon)
        .Op("ShowWeaponOfferButtons", &G::ShowWeaponOfferButtons);
}

namespace {

void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

/// The child of the weapon-offer panel named `name`, or null.
engine::GameObject* OfferButton(const GameManager::GO& panel, const char* name) {
    engine::Transform* t = panel ? panel->transform().Find(name) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

}  // namespace

bool GameManager::OwnsGunKind(int kind) {
    // Kinds outside this range count as not owned, which also keeps the index below valid. Stored
    // entries are numbered one lower than the kinds, so kind 3 reads entry 2, and only a stored 1
    // means owned.
    if (kind < engine::gun_kind::kPistol || kind > engine::gun_kind::kRocketLauncher) return false;
    return engine::Engine::Current().store().GetInt(keys::Indexed(keys::kSelectedWeapon, kind - 1)) == 1;
}

void GameManager::ShowWeaponOfferButtons() {
    // The two buttons get opposite states, so the panel shows one way to take the gun at a time.
    const bool owned = OwnsGunKind(weaponParticleid);
    if (engine::GameObject* equip = OfferButton(EquipPanel, "EquipOwnedWeapon")) equip->SetActive(owned);
    if (engine::GameObject* byAd = OfferButton(EquipPanel, "EquipweaponByAd")) byAd->SetActive(!owned);
}

void GameManager::EquipweaponByAd() {
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::AfterRewAd));
}

void GameManager::EquipOwnedWeapon() {
    // The button is only shown for an owned gun; a stale tap on another gun is refused, never granted.
    if (!OwnsGunKind(weaponParticleid)) {
        engine::Log::Info("GameManager: gun kind {} is not owned; it is offered for an advertisement", weaponParticleid);
        return;
    }
    AfterRewAd();
}

// Each listed gun hides its own particle and leaves only its own equipped image on. Other kinds,
// the pistol among them, leave the images as they were but are still passed to OnEquipItem.
void GameManager::AfterRewAd() {
    switch (weaponParticleid) {
        case engine::gun_kind::kRocketLauncher:
            SetActive(RPGParticle, false);
            SetActive(RPGEqImg, true);
            SetActive(ARequipedImg, false);
            SetActive(ShotgunEqImg, false);
            break;
        case engine::gun_kind::kShotgun:
            SetActive(ShotgunParticle, false);
            SetActive(ShotgunEqImg, true);
            SetActive(ARequipedImg, false);
            SetActive(RPGEqImg, false);
            break;
        case engine::gun_kind::kAssaultRifle:
            SetActive(ARParticle, false);
            SetActive(ARequipedImg, true);
            SetActive(ShotgunEqImg, false);
            SetActive(RPGEqImg, false);
            break;
        default: break;
    }
    if (playerManager) playerManager->OnEquipItem(weaponParticleid);
    SetActive(EquipPanel, false);
    // The panel is closed, so play must not stay blocked behind it.
    OtherPanelactive = false;
    // The pistol has no equipped image in the switch above, so the panel is not opened for it.
    if (weaponParticleid != engine::gun_kind::kPistol) SetActive(GunEquipedPanel, true);
}

void GameManager::CLosePanel() { GatedInterstitial(&GameManager::CloseEquipPanelAfterAd, false, true); }

void GameManager::CloseEquipPanelAfterAd() {
    SetActive(EquipPanel, false);
    OtherPanelactive = false;
}

}  // namespace game
