/*
 * Puts weapons into the character's item slots, counts fired rounds against the stored ammunition
 * and keeps the login time. Awake subscribes to the item manager's shots; Start reads the last
 * login time and schedules delsy, which half a second later puts the character on its fists.
 * OnEquipItem maps a gun kind to a weapon and slot for EquipGun, or hands over to OnEquipPunch.
 * The inventory and this class share the stored equipped kind, which UseAmmo reads to choose the
 * counter to lower.
 */
#include "economy/player_manager.hpp"

#include <algorithm>
#include <limits>

#include "economy/datasaver.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/keys.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/lock_on_aim.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

GANGCITY_DESCRIBE(PlayerManager, engine::Behaviour) {
    using P = PlayerManager;
    t.Field("itemManager", &P::itemManager)
        .Field("Pistol", &P::Pistol)
        .Field("AR", &P::AR)
        .Field("Shotgun", &P::Shotgun)
        .Field("Melee", &P::Melee)
        .Field("RPG", &P::RPG)
        .Field("mybuilding", &P::mybuilding)
        .Field("maprender", &P::maprender)
        .Field("Pm", &P::Pm)
        .Field("Inventory", &P::Inventory)
        .Op("OnEquipItem", &P::OnEquipItem)
        .Op("OnEquipPunch", &P::OnEquipPunch)
        .Op("delsy", &P::delsy)
        .Op("UseAmmo", &P::UseAmmo)
        .Op("LastLoginText", &P::LastLoginText);
}

namespace {

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

const std::string& Culture() { return engine::Engine::Current().device().culture; }

/// `value` lowered by `n`, held inside the int32 range (the counters may go below 0, never wrap).
std::int32_t Lowered(std::int32_t value, int n) {
    // The subtraction runs in 64 bits so it cannot overflow: -2147483640 less 10 gives
    // -2147483650, which is then raised to -2147483648. Only the lower bound is needed, because
    // UseAmmo passes positive rounds.
    const std::int64_t lowered = static_cast<std::int64_t>(value) - n;
    return static_cast<std::int32_t>(std::max<std::int64_t>(lowered, std::numeric_limits<std::int32_t>::min()));
}

}  // namespace

void PlayerManager::Awake() {
    // Every shot of the template's weapons reports here once, whoever equipped the gun.
    if (itemManager && !hooked_) {
        // The callback tests its reference before use, so a shot reported once that reference is
        // empty does nothing. hooked_ keeps a repeated Awake from subscribing again, which would
        // draw the rounds of one shot twice.
        itemManager->onShot.Add(*this, [self = engine::Ref<PlayerManager>(this)](int, int rounds) {
            if (self) self->UseAmmo(rounds);
        });
        hooked_ = true;
    }
}

void PlayerManager::OnEnable() {
    if (maprender) maprender->ShowCamera(gameObject().GetComponentInChildren<engine::MinimapCamera>(true));
}

void PlayerManager::Start() {
    Invoke(&PlayerManager::delsy, 0.5f);
    const engine::DateTime now = engine::Engine::Current().clock().Now();
    // With no stored time, as on a first run, the current time is formatted and then parsed like a
    // stored one, so both cases take the same path.
    const std::string text = Store().GetString(keys::kLastLoginTime, engine::DateTimeText::Format(now, Culture()));
    if (auto parsed = engine::DateTimeText::ParseWithFallback(text, Culture()))
        lastLoginTime = *parsed;
    else
        engine::Log::Error("PlayerManager: the stored login time '{}' cannot be read; it is left unset", text);
}

void PlayerManager::OnApplicationPause(bool paused) {
    if (paused) SaveLoginTime();
}

void PlayerManager::OnApplicationQuit() { SaveLoginTime(); }

// Both values are written before the single flush. A pause saves as well as a quit, since a mobile
// system may end a paused application without a quit call.
void PlayerManager::SaveLoginTime() {
    engine::PrefsStore& store = Store();
    store.SetFloat(keys::kPlayerMoney, static_cast<float>(DATASAVER::instance().Coins()));
    store.SetString(keys::kLastLoginTime,
                    engine::DateTimeText::Format(engine::Engine::Current().clock().Now(), Culture()));
    store.Flush();
}

std::string PlayerManager::LastLoginText() const { return engine::DateTimeText::Format(lastLoginTime, Culture()); }

void PlayerManager::OnEquipItem(int x) {
    // Kind and slot are different numbers: the shotgun is kind 3 in slot 2, the assault rifle kind
    // 2 in slot 3. The rifle alone is equipped with animation and locks on to enemies; the other
    // guns clear the target tags. An unknown kind changes nothing.
    switch (x) {
        case engine::gun_kind::kFists: OnEquipPunch(); break;
        case engine::gun_kind::kPistol: EquipGun(Pistol.get(), 1, false, false); break;
        case engine::gun_kind::kShotgun: EquipGun(Shotgun.get(), 2, false, false); break;
        case engine::gun_kind::kRocketLauncher: EquipGun(RPG.get(), 4, false, false); break;
        case engine::gun_kind::kAssaultRifle: EquipGun(AR.get(), 3, true, true); break;
        default: break;
    }
}

void PlayerManager::EquipGun(engine::WeaponItem* gun, int slot, bool withAnimation, bool lockOnEnemies) {
    engine::ItemManager* items = itemManager.get();
    // Tested before anything is unequipped, so a failure leaves the current weapon in hand.
    if (!items || !gun) {
        engine::Log::Error("PlayerManager on '{}': no item manager or no weapon for slot {}; nothing equipped",
                           gameObject().name, slot);
        return;
    }
    items->UnequipCurrentItem(0, true);
    items->AddItemToSlot(*gun, 0, slot, false, false);
    items->EquipItemToCurrentSlot(*gun, 0, !withAnimation);
    SetLockOnEnemies(lockOnEnemies);
}

void PlayerManager::SetLockOnEnemies(bool on) {
    if (!Pm) return;
    engine::LockOnAim* aim = Pm->gameObject().GetComponentInChildren<engine::LockOnAim>(true);
    if (!aim) return;
    if (on)
        aim->SetTargetTags("Enemy");
    else
        aim->ClearTargetTags();
}

void PlayerManager::OnEquipPunch() {
    engine::ItemManager* items = itemManager.get();
    if (!items || !Melee) {
        engine::Log::Error("PlayerManager on '{}': no item manager or no fists; nothing equipped", gameObject().name);
        return;
    }
    items->UnequipCurrentItem(0, true);
    items->AddItemToSlot(*Melee, 0, 0, false, false);
    items->EquipItemToCurrentSlot(*Melee, 0, true);
    // With the fists in hand, choosing the gun of before in the inventory is a new choice again.
    if (Inventory) Inventory->ForgetChoice();
}

// The stored kind may still name a gun from the last session; setting it to 0 keeps it in step
// with the fists, so UseAmmo draws nothing until a gun kind is stored again.
void PlayerManager::delsy() {
    Store().SetInt(keys::kSelectedWeapon, 0);
    if (itemManager && Melee) itemManager->EquipItemToCurrentSlot(*Melee, 0, true);
    if (Inventory) Inventory->ForgetChoice();
}

void PlayerManager::UseAmmo(int rounds) {
    // A negative count would raise the stored ammunition when subtracted.
    if (rounds <= 0) return;
    switch (Store().GetInt(keys::kSelectedWeapon)) {
        case engine::gun_kind::kPistol: PrefsManager::SetExtraAmmoPistol(Lowered(PrefsManager::ExtraAmmoPistol(), rounds)); break;
        case engine::gun_kind::kAssaultRifle: PrefsManager::SetExtraAmmoRifle(Lowered(PrefsManager::ExtraAmmoRifle(), rounds)); break;
        case engine::gun_kind::kShotgun: PrefsManager::SetExtraAmmoShotgun(Lowered(PrefsManager::ExtraAmmoShotgun(), rounds)); break;
        case engine::gun_kind::kRocketLauncher: PrefsManager::SetExtraAmmoRPG(Lowered(PrefsManager::ExtraAmmoRPG(), rounds)); break;
        default: break;
    }
}

}  // namespace game
