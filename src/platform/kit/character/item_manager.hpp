#pragma once

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/kit/character/callback_list.hpp"
#include "platform/reflect.hpp"

namespace engine {

class CharacterHealth;
class LockOnAim;
class ThirdPersonController;

/// Gun kinds of the template's weapons (the kinds the game stores and passes around).
namespace gun_kind {
inline constexpr int kFists = 0;
inline constexpr int kPistol = 1;
inline constexpr int kAssaultRifle = 2;
inline constexpr int kShotgun = 3;
inline constexpr int kRocketLauncher = 4;
}  // namespace gun_kind

/// One weapon of the template (fists, a bat, a gun): the record an item manager carries in its slots,
/// with the ammunition it holds. Lengths in metres, times in seconds of scaled game time.
class WeaponItem : public Behaviour {
    GANGCITY_TYPE(WeaponItem)
    std::string itemName;
    /// 0 fists, 1 pistol, 2 assault rifle, 3 shotgun, 4 rocket launcher (see gun_kind).
    int gunKind = gun_kind::kFists;
    /// A weapon that strikes (fists, bats) rather than shoots.
    bool isMelee = false;
    /// Per bullet (or pellet, or blow); a rocket's damage to everyone within `splashRadius`.
    float damage = 10.f;
    /// Reach of a shot, or of a blow.
    float range = 60.f;
    /// Shots (or blows) per second at most.
    float fireRate = 4.f;
    /// Bullets per shot (a shotgun's pellets), each aimed with `spread`.
    int pellets = 1;
    /// Half-angle of the scatter of each bullet, degrees.
    float spread = 0.f;
    /// Rounds of ammunition one shot uses.
    int roundsPerShot = 1;
    /// A rocket's blast: damage to every character within this distance of the impact (0: a bullet).
    float splashRadius = 0.f;
    /// Half-angle of a blow's arc in front of the character, degrees.
    float meleeAngle = 60.f;
    int clipSize = 12;
    int ammoInClip = 12;
    int reserveAmmo = 48;
    /// Never runs out (AI weapons): shots use no ammunition, reloads need no reserve.
    bool infiniteAmmo = false;
    float reloadTime = 1.5f;
    /// How long equipping or putting it away takes when done with its animation.
    float equipTime = 0.4f;
    /// The weapon's model, shown while equipped (optional).
    Ref<GameObject> model;

    /// Rounds in the clip and the reserve together.
    [[nodiscard]] int TotalAmmo() const { return ammoInClip + reserveAmmo; }
};

/// The character's inventory: equip areas of slots holding weapon items, the one item equipped, shooting
/// and striking with it, ammunition and reloading. The game uses area 0, whose slots 0 to 4 hold the
/// fists, pistol, shotgun, assault rifle and rocket launcher.
///
/// Shots are hit tests from `aimHeight` above the character's feet towards the lock-on target when
/// lock-on aiming has one, else towards the aim point when set, else straight ahead; each bullet damages
/// the first character it meets within the weapon's range (a rocket damages everyone within its splash
/// radius of where it meets a character or the ground). After every shot `onShot` is called with the gun
/// kind and the rounds the shot used: that is where the game's ammunition accounting hooks in.
///
/// Nothing fires or strikes while the character is dead or out of control, while an item is being
/// equipped with its animation, or while reloading; a gun fires at most `fireRate` times a second.
class ItemManager : public Behaviour {
    GANGCITY_TYPE(ItemManager)
    static constexpr int kAreaCount = 1;
    static constexpr int kSlotCount = 5;

    /// The character that holds the items; the controller on this object or above it when unset.
    Ref<ThirdPersonController> owner;
    /// Lock-on aiming whose target shots go to; the one on this object when unset.
    Ref<LockOnAim> lockOn;
    /// Equipped at once at start (AI characters' weapons).
    Ref<WeaponItem> startItem;
    /// Shots leave from this height above the character's feet, metres.
    float aimHeight = 1.4f;
    /// Bare-handed blows (nothing equipped).
    float unarmedDamage = 10.f;
    float unarmedRange = 1.2f;
    float unarmedRate = 2.f;

    /// Called after every shot with (gun kind, rounds used). Callbacks belong to their owner object and
    /// are skipped once it is destroyed.
    CallbackList<int, int> onShot;

    /// Puts `item` into `slot` of `area` (taking it out of any other slot; replacing what was there). With
    /// `autoEquip` it is equipped too (at once when `immediate`, else with its animation). False with a
    /// log line for a bad area or slot.
    bool AddItemToSlot(WeaponItem& item, int area, int slot, bool autoEquip, bool immediate);
    /// Equips `item` in the area's current slot: the slot it already sits in becomes current, otherwise it
    /// is put into the current slot. At once when `immediate`, else with its animation.
    bool EquipItemToCurrentSlot(WeaponItem& item, int area, bool immediate);
    /// Makes `slot` current and equips what it holds (an empty slot leaves the hands bare).
    bool EquipSlot(int area, int slot, bool immediate);
    /// Puts the equipped item of `area` away (at once when `immediate`, else with its animation).
    void UnequipCurrentItem(int area, bool immediate);

    /// What `slot` of `area` holds; null when empty or out of range.
    [[nodiscard]] WeaponItem* ItemInSlot(int area, int slot) const;
    /// The current slot of `area`; -1 for an area that does not exist.
    [[nodiscard]] int CurrentSlot(int area) const;
    /// The item in the hands; null when they are bare.
    [[nodiscard]] WeaponItem* EquippedItem() const { return equipped_.get(); }
    /// The gun kind of the equipped item; 0 (fists) when the hands are bare.
    [[nodiscard]] int CurrentGunKind() const;
    /// Rounds in the equipped item's clip (0 when none or a melee weapon).
    [[nodiscard]] int CurrentAmmoInClip() const;
    /// True while an equip or put-away animation runs.
    [[nodiscard]] bool IsEquipping() const;
    [[nodiscard]] bool IsReloading() const { return reloading_; }
    /// Shots and blows made since the manager was created.
    [[nodiscard]] int ShotsFired() const { return shotsFired_; }
    [[nodiscard]] int MeleeAttacks() const { return meleeAttacks_; }

    /// Fires the equipped gun once. False when it cannot fire now (no gun, too soon, empty clip: which
    /// starts a reload when there is a reserve).
    bool Shoot();
    /// Strikes with the equipped melee weapon, or bare-handed when nothing is equipped. True when the blow
    /// was made (hit or miss); false with a gun equipped or too soon.
    bool MeleeAttack();
    /// Shoots with a gun, strikes otherwise.
    bool Attack();
    /// Starts refilling the equipped gun's clip from its reserve (takes its reload time). False when
    /// there is nothing to reload.
    bool Reload();
    /// Adds `rounds` to the reserve of the first carried item of `gunKind`.
    void AddAmmo(int gunKind, int rounds);
    /// Shots go towards this world point while no lock-on target is held (AI aim).
    void SetAimPoint(glm::vec3 point);
    /// SetAimPoint for scripts.
    void SetAimPointXYZ(float x, float y, float z) { SetAimPoint({x, y, z}); }
    /// Shots go straight ahead again (unless locked on).
    void ClearAimPoint() { hasAimPoint_ = false; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    struct Area {
        std::array<Ref<WeaponItem>, kSlotCount> slots;
        int current = 0;
    };

    [[nodiscard]] bool ValidArea(int area, const char* op) const;
    [[nodiscard]] bool CanAct() const;
    void Equip(WeaponItem* item, bool immediate);
    void ShowModel(WeaponItem* item, bool shown) const;
    void CancelReload();
    void FinishReload();
    [[nodiscard]] glm::vec3 Origin() const;
    [[nodiscard]] glm::vec3 AimDirection(const glm::vec3& origin);
    void FireBullet(const WeaponItem& item, glm::vec3 origin, glm::vec3 direction,
                    const std::vector<CharacterHealth*>& targets);
    void Trigger(const char* name) const;
    [[nodiscard]] GameObject& OwnerObject() const;

    std::array<Area, kAreaCount> areas_;
    Ref<WeaponItem> equipped_;
    double busyUntil_ = 0;
    double nextAttackTime_ = 0;
    bool reloading_ = false;
    double reloadDoneAt_ = 0;
    bool hasAimPoint_ = false;
    glm::vec3 aimPoint_{0.f};
    int shotsFired_ = 0;
    int meleeAttacks_ = 0;
};

}  // namespace engine
