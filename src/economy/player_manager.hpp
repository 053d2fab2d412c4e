#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/reflect.hpp"
#include "platform/store/date_time.hpp"

namespace game {

class InventoryManager;

/// The player's weapons on top of the character template: which of the five weapons the character holds
/// (fists and four guns, by gun kind: 0 fists, 1 pistol, 2 assault rifle, 3 shotgun, 4 rocket launcher),
/// put into the template's item slots; the per-shot ammunition accounting against the stored extra
/// ammunition; and the login time saved when the application pauses or quits.
class PlayerManager : public engine::Behaviour {
    GANGCITY_TYPE(PlayerManager)
    using GO = engine::Ref<engine::GameObject>;

    engine::Ref<engine::ItemManager> itemManager;
    engine::Ref<engine::WeaponItem> Pistol;
    engine::Ref<engine::WeaponItem> AR;
    engine::Ref<engine::WeaponItem> Shotgun;
    engine::Ref<engine::WeaponItem> Melee;
    engine::Ref<engine::WeaponItem> RPG;
    /// Read from the store before the first frame.
    engine::DateTime lastLoginTime;
    GO mybuilding;
    engine::Ref<engine::Minimap> maprender;
    /// The object that carries the character's lock-on aiming.
    engine::Ref<PlayerManager> Pm;
    /// The in-play weapon inventory, told whenever the fists replace a gun (optional).
    engine::Ref<InventoryManager> Inventory;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    /// Equips gun kind `x` into its slot of area 0; kind 0 puts any gun away and leaves the fists.
    void OnEquipItem(int x);
    /// Equips the fists.
    void OnEquipPunch();
    /// The first equip after start: the character begins with its fists.
    void delsy();
    /// Draws `rounds` used by one shot from the stored extra ammunition of the equipped kind.
    void UseAmmo(int rounds);

    /// The stored login time as text in the device culture (what LastLoginTime holds).
    [[nodiscard]] std::string LastLoginText() const;

private:
    void EquipGun(engine::WeaponItem* gun, int slot, bool withAnimation, bool lockOnEnemies);
    void SetLockOnEnemies(bool on);
    void SaveLoginTime();

    bool hooked_ = false;
};

}  // namespace game
