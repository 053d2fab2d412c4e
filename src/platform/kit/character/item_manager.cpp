/*
 * Carries a character's weapons in slots grouped by area and turns attack requests into ammunition
 * use, damage and animation triggers. Equip is the one place that changes the item in hand, which
 * is shared by all areas, and the slot methods lead to it. Attack picks Shoot or MeleeAttack; both
 * pass CanAct and a common attack timer before using the hit tests in combat. Waits are kept as
 * due times on the game clock and compared when needed, so only a reload relies on Update to
 * complete.
 */
#include "platform/kit/character/item_manager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/combat.hpp"
#include "platform/kit/character/lock_on_aim.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/character/world_probe.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace engine {

GANGCITY_DESCRIBE(WeaponItem, Behaviour) {
    t.Field("itemName", &WeaponItem::itemName)
        .Field("gunKind", &WeaponItem::gunKind)
        .Field("isMelee", &WeaponItem::isMelee)
        .Field("damage", &WeaponItem::damage)
        .Field("range", &WeaponItem::range)
        .Field("fireRate", &WeaponItem::fireRate)
        .Field("pellets", &WeaponItem::pellets)
        .Field("spread", &WeaponItem::spread)
        .Field("roundsPerShot", &WeaponItem::roundsPerShot)
        .Field("splashRadius", &WeaponItem::splashRadius)
        .Field("meleeAngle", &WeaponItem::meleeAngle)
        .Field("clipSize", &WeaponItem::clipSize)
        .Field("ammoInClip", &WeaponItem::ammoInClip)
        .Field("reserveAmmo", &WeaponItem::reserveAmmo)
        .Field("infiniteAmmo", &WeaponItem::infiniteAmmo)
        .Field("reloadTime", &WeaponItem::reloadTime)
        .Field("equipTime", &WeaponItem::equipTime)
        .Field("model", &WeaponItem::model)
        .Op("TotalAmmo", &WeaponItem::TotalAmmo);
}

GANGCITY_DESCRIBE(ItemManager, Behaviour) {
    t.Field("owner", &ItemManager::owner)
        .Field("lockOn", &ItemManager::lockOn)
        .Field("startItem", &ItemManager::startItem)
        .Field("aimHeight", &ItemManager::aimHeight)
        .Field("unarmedDamage", &ItemManager::unarmedDamage)
        .Field("unarmedRange", &ItemManager::unarmedRange)
        .Field("unarmedRate", &ItemManager::unarmedRate)
        .Op("EquipSlot", &ItemManager::EquipSlot)
        .Op("UnequipCurrentItem", &ItemManager::UnequipCurrentItem)
        .Op("CurrentSlot", &ItemManager::CurrentSlot)
        .Op("CurrentGunKind", &ItemManager::CurrentGunKind)
        .Op("CurrentAmmoInClip", &ItemManager::CurrentAmmoInClip)
        .Op("IsEquipping", &ItemManager::IsEquipping)
        .Op("IsReloading", &ItemManager::IsReloading)
        .Op("ShotsFired", &ItemManager::ShotsFired)
        .Op("MeleeAttacks", &ItemManager::MeleeAttacks)
        .Op("Shoot", &ItemManager::Shoot)
        .Op("MeleeAttack", &ItemManager::MeleeAttack)
        .Op("Attack", &ItemManager::Attack)
        .Op("Reload", &ItemManager::Reload)
        .Op("AddAmmo", &ItemManager::AddAmmo)
        .Op("SetAimPoint", &ItemManager::SetAimPointXYZ)
        .Op("ClearAimPoint", &ItemManager::ClearAimPoint);
}

namespace {

double Now() {
    return Time::timeAsDouble();
}

// Due times are compared with the engine's tolerance: sums of frame times are not exact.
bool Reached(double due) {
    // Without the tolerance, a time that falls a rounding error short of its due time would cost
    // another frame.
    return Now() + kTimeEpsilon >= due;
}

}  // namespace

void ItemManager::Awake() {
    // References that are already set are kept; only empty ones are searched for.
    if (!owner) owner = gameObject().GetComponentInParent<ThirdPersonController>();
    if (!lockOn) lockOn = gameObject().GetComponent<LockOnAim>();
}

void ItemManager::Start() {
    // The starting item is in hand at once, with no equip wait or animation.
    if (WeaponItem* item = startItem.get()) EquipItemToCurrentSlot(*item, 0, true);
}

void ItemManager::Update() {
    if (reloading_ && Reached(reloadDoneAt_)) FinishReload();
}

// Shots and blows start from this object, and its whole character is spared by them. Without an
// owner the manager's own object takes the part.
GameObject& ItemManager::OwnerObject() const {
    if (ThirdPersonController* o = owner.get()) return o->gameObject();
    return gameObject();
}

// The operation's name is passed in so that the log line tells which call had the bad area.
bool ItemManager::ValidArea(int area, const char* op) const {
    if (area >= 0 && area < kAreaCount) return true;
    Log::Error("ItemManager.{} on '{}': no equip area {}", op, gameObject().name, area);
    return false;
}

bool ItemManager::AddItemToSlot(WeaponItem& item, int area, int slot, bool autoEquip, bool immediate) {
    if (!ValidArea(area, "AddItemToSlot")) return false;
    if (slot < 0 || slot >= kSlotCount) {
        Log::Error("ItemManager.AddItemToSlot on '{}': no slot {} (0 to {})", gameObject().name, slot, kSlotCount - 1);
        return false;
    }
    Area& a = areas_[area];
    // An item holds one slot per area, so putting it in a new slot first empties its old one.
    // Other areas are not searched.
    for (auto& s : a.slots)
        if (s.get() == &item) s.reset();
    // The item being pushed out may be the one in hand. It is put away at once, or the character
    // would go on using a weapon that has just lost its slot.
    if (WeaponItem* old = a.slots[slot].get(); old && old != &item && old == equipped_.get()) Equip(nullptr, true);
    a.slots[slot] = &item;
    if (autoEquip) return EquipSlot(area, slot, immediate);
    return true;
}

bool ItemManager::EquipItemToCurrentSlot(WeaponItem& item, int area, bool immediate) {
    if (!ValidArea(area, "EquipItemToCurrentSlot")) return false;
    Area& a = areas_[area];
    // An item already in the area makes its own slot current; otherwise it takes over the current
    // slot, replacing what was there.
    auto it = std::find_if(a.slots.begin(), a.slots.end(), [&](const Ref<WeaponItem>& s) { return s.get() == &item; });
    if (it != a.slots.end())
        a.current = static_cast<int>(it - a.slots.begin());
    else
        a.slots[a.current] = &item;
    Equip(&item, immediate);
    return true;
}

bool ItemManager::EquipSlot(int area, int slot, bool immediate) {
    if (!ValidArea(area, "EquipSlot")) return false;
    if (slot < 0 || slot >= kSlotCount) {
        Log::Error("ItemManager.EquipSlot on '{}': no slot {} (0 to {})", gameObject().name, slot, kSlotCount - 1);
        return false;
    }
    Area& a = areas_[area];
    a.current = slot;
    // An empty slot passes null, so choosing it puts the present item away and still returns true.
    Equip(a.slots[slot].get(), immediate);
    return true;
}

void ItemManager::UnequipCurrentItem(int area, bool immediate) {
    if (!ValidArea(area, "UnequipCurrentItem")) return;
    // The item keeps its slot and the current slot does not change, so EquipSlot can bring it
    // back.
    Equip(nullptr, immediate);
}

WeaponItem* ItemManager::ItemInSlot(int area, int slot) const {
    // Queries answer a bad index quietly with null, unlike the operations, which log an error.
    if (area < 0 || area >= kAreaCount || slot < 0 || slot >= kSlotCount) return nullptr;
    return areas_[area].slots[slot].get();
}

int ItemManager::CurrentSlot(int area) const {
    return area >= 0 && area < kAreaCount ? areas_[area].current : -1;
}

int ItemManager::CurrentGunKind() const {
    const WeaponItem* item = equipped_.get();
    return item ? item->gunKind : gun_kind::kFists;
}

int ItemManager::CurrentAmmoInClip() const {
    const WeaponItem* item = equipped_.get();
    // Reads 0 for a melee item and for empty hands, whatever the item's own field says.
    return item && !item->isMelee ? item->ammoInClip : 0;
}

bool ItemManager::IsEquipping() const {
    return !Reached(busyUntil_);
}

void ItemManager::Equip(WeaponItem* item, bool immediate) {
    WeaponItem* previous = equipped_.get();
    // Equipping the same item again neither restarts its wait nor cancels a reload. With immediate
    // set, it ends a wait still running.
    if (previous == item) {
        if (immediate) busyUntil_ = 0;
        return;
    }
    // Must come before the change: FinishReload fills whatever is in hand, so a reload left
    // running would load the new weapon.
    CancelReload();
    // Hiding comes before showing, so two items that share one model end with it visible.
    ShowModel(previous, false);
    equipped_ = item;
    ShowModel(item, true);
    // Putting an item away takes that item's own equipTime, since there is no new one to ask.
    const WeaponItem* timed = item ? item : previous;
    busyUntil_ = immediate || !timed ? 0 : Now() + std::max(0.f, timed->equipTime);
    if (!immediate) Trigger(item ? "Equip" : "Unequip");
    // Set after equipped_ has changed, because CurrentGunKind reads it. Immediate changes set it
    // as well, though they fire no trigger.
    if (Animator* a = OwnerObject().GetComponentInChildren<Animator>(true)) a->SetInteger("ItemID", CurrentGunKind());
}

void ItemManager::ShowModel(WeaponItem* item, bool shown) const {
    if (!item) return;
    if (GameObject* m = item->model.get()) m->SetActive(shown);
}

// The rules common to shooting and melee: a living owner under control and no equip wait. Without
// an owner only the wait counts.
bool ItemManager::CanAct() const {
    if (const ThirdPersonController* o = owner.get())
        if (o->IsDead() || !o->controlEnabled) return false;
    return !IsEquipping();
}

glm::vec3 ItemManager::Origin() const {
    return OwnerObject().transform().position() + glm::vec3(0.f, aimHeight, 0.f);
}

// A locked target comes first, then a set aim point, then the flat heading. Besides returning a
// unit direction, the locked case turns the character towards its target.
glm::vec3 ItemManager::AimDirection(const glm::vec3& origin) {
    LockOnAim* aim = lockOn.get();
    glm::vec3 at;
    if (aim && aim->lockOn && aim->HasTarget()) {
        at = aim->AimPoint();
        if (ThirdPersonController* o = owner.get()) o->FaceTowards(at);
    } else if (hasAimPoint_) {
        at = aimPoint_;
    } else {
        const glm::vec3 f = OwnerObject().transform().forward();
        const glm::vec3 flat(f.x, 0.f, f.z);
        // A character facing straight up or down has no flat heading, so +z stands in and
        // normalising a zero vector is avoided.
        return glm::length(flat) > 1e-4f ? glm::normalize(flat) : glm::vec3(0.f, 0.f, 1.f);
    }
    const glm::vec3 d = at - origin;
    // An aim point on top of the origin gives no direction, so the forward vector is used.
    return glm::length(d) > 1e-4f ? glm::normalize(d) : OwnerObject().transform().forward();
}

void ItemManager::FireBullet(const WeaponItem& item, glm::vec3 origin, glm::vec3 direction,
                             const std::vector<CharacterHealth*>& targets) {
    const GameObject& shooter = OwnerObject();
    const ShotTrace trace = combat::TraceShot(origin, direction, item.range, &shooter, &targets);
    if (item.splashRadius <= 0.f) {
        // A plain bullet gives its full damage to the single character it met. Its wall distance
        // is not used.
        if (trace.hit) trace.hit->health->Damage(item.damage);
        return;
    }
    // A rocket bursts where it meets a character, a wall or the ground, whichever comes first.
    float impactDistance = trace.hit ? trace.hit->distance : trace.wall;
    // Without physics there are no walls, so a downward shot is tested against a level plane at
    // groundHeight. From 1.4 m above it with direction.y at -0.1, it lands after -1.4 / -0.1 = 14
    // m.
    if (!world_probe::Available() && direction.y < -1e-4f) {
        float ground = 0.f;
        if (const ThirdPersonController* o = owner.get()) ground = o->groundHeight;
        const float toGround = (ground - origin.y) / direction.y;
        if (toGround >= 0.f && toGround <= item.range) impactDistance = std::min(impactDistance, toGround);
    }
    // Infinity means nothing was met, so the rocket flies off without a burst.
    if (!std::isfinite(impactDistance) || impactDistance > item.range) return;
    const glm::vec3 impact = origin + direction * impactDistance;
    // The character met directly has no separate damage; it is struck as part of the burst, so
    // nobody is hurt twice. Damage does not fall with distance, and the shooter's own character is
    // left out.
    for (CharacterHealth* h : combat::OverlapSphere(impact, item.splashRadius, &shooter)) h->Damage(item.damage);
}

bool ItemManager::Shoot() {
    WeaponItem* item = equipped_.get();
    // A running reload blocks shooting; the trigger does not cancel it.
    if (!item || item->isMelee || !CanAct() || reloading_ || !Reached(nextAttackTime_)) return false;
    const int rounds = std::max(1, item->roundsPerShot);
    if (!item->infiniteAmmo && item->ammoInClip < rounds) {
        // A clip too low for one shot starts a reload if there is a reserve. The call still
        // returns false, since nothing was fired.
        if (item->reserveAmmo > 0) Reload();
        return false;
    }
    // Charged once per shot, however many pellets fly.
    if (!item->infiniteAmmo) item->ammoInClip -= rounds;
    // fireRate is attacks per second: 4 gives a wait of 0.25 s. The lower bound limits the wait to
    // 100 s and avoids dividing by zero.
    nextAttackTime_ = Now() + 1.0 / std::max(0.01f, item->fireRate);

    const glm::vec3 origin = Origin();
    const glm::vec3 aim = AimDirection(origin);
    // The sideways axis about which pitch turns. Aiming straight up or down makes the cross
    // product vanish, so x is used instead.
    const glm::vec3 side = glm::length(glm::cross(aim, glm::vec3(0.f, 1.f, 0.f))) > 1e-4f
                               ? glm::normalize(glm::cross(aim, glm::vec3(0.f, 1.f, 0.f)))
                               : glm::vec3(1.f, 0.f, 0.f);
    Random& random = Engine::Current().random();
    // Collected once for all pellets; TraceShot skips those that earlier pellets killed.
    const std::vector<CharacterHealth*> targets = combat::Targets(&OwnerObject());
    for (int i = 0; i < std::max(1, item->pellets); ++i) {
        glm::vec3 dir = aim;
        // Yaw and pitch are drawn separately, so a spread of 5 allows up to 5 degrees each way on
        // both. With no spread no random numbers are drawn.
        if (item->spread > 0.f) {
            const float yaw = glm::radians(random.Range(-item->spread, item->spread));
            const float pitch = glm::radians(random.Range(-item->spread, item->spread));
            dir = glm::angleAxis(yaw, glm::vec3(0.f, 1.f, 0.f)) * (glm::angleAxis(pitch, side) * aim);
        }
        FireBullet(*item, origin, dir, targets);
    }
    ++shotsFired_;
    Trigger("Shoot");
    // Copied before the callbacks run, as they may change the equipped item. For the same reason
    // equipped_ is read afresh afterwards.
    const int kind = item->gunKind;
    onShot.Invoke(kind, rounds);
    // Reloads on its own only when the clip is empty. With 5 rounds and 2 per shot the clip goes
    // 5, 3, 1, and the reload waits for the next pull of the trigger.
    if (WeaponItem* still = equipped_.get(); still && !still->infiniteAmmo && still->ammoInClip <= 0 && still->reserveAmmo > 0)
        Reload();
    return true;
}

bool ItemManager::MeleeAttack() {
    WeaponItem* item = equipped_.get();
    if ((item && !item->isMelee) || !CanAct() || !Reached(nextAttackTime_)) return false;
    // Empty hands fight with the manager's unarmed values and a fixed 60 degrees to either side.
    const float damage = item ? item->damage : unarmedDamage;
    const float reach = item ? item->range : unarmedRange;
    const float angle = item ? item->meleeAngle : 60.f;
    const float rate = item ? item->fireRate : unarmedRate;
    // The same timer as for guns, and Equip does not reset it, so changing weapons does not
    // shorten the wait.
    nextAttackTime_ = Now() + 1.0 / std::max(0.01f, rate);
    ++meleeAttacks_;
    Trigger("Attack");
    const GameObject& attacker = OwnerObject();
    const Transform& t = attacker.transform();
    // Blows are struck at waist height.
    const glm::vec3 origin = t.position() + glm::vec3(0.f, 1.f, 0.f);
    if (CharacterHealth* target = combat::FindMeleeTarget(origin, t.forward(), reach, angle, &attacker))
        target->Damage(damage);
    // A swing that meets nobody still counts, plays its animation and uses up the wait.
    return true;
}

bool ItemManager::Attack() {
    const WeaponItem* item = equipped_.get();
    // Empty hands go to MeleeAttack.
    return item && !item->isMelee ? Shoot() : MeleeAttack();
}

bool ItemManager::Reload() {
    WeaponItem* item = equipped_.get();
    if (!item || item->isMelee || reloading_) return false;
    if (item->ammoInClip >= item->clipSize) return false;
    if (!item->infiniteAmmo && item->reserveAmmo <= 0) return false;
    if (const ThirdPersonController* o = owner.get(); o && o->IsDead()) return false;
    // Only the timer starts here. The rounds move in FinishReload, so a cancelled reload loses
    // none.
    reloading_ = true;
    reloadDoneAt_ = Now() + std::max(0.f, item->reloadTime);
    Trigger("Reload");
    return true;
}

void ItemManager::CancelReload() {
    reloading_ = false;
}

void ItemManager::FinishReload() {
    reloading_ = false;
    WeaponItem* item = equipped_.get();
    if (!item) return;
    // With a clip of 12 holding 5 there is room for 7; a reserve of 4 gives 4, leaving 9 in the
    // clip and 0 in reserve. An overfull clip has room 0 and is left alone.
    const int room = std::max(0, item->clipSize - item->ammoInClip);
    const int take = item->infiniteAmmo ? room : std::min(room, std::max(0, item->reserveAmmo));
    item->ammoInClip += take;
    if (!item->infiniteAmmo) item->reserveAmmo -= take;
}

// All the rounds go to the first matching gun in area and slot order, even if another of that kind
// is in hand. The equipped gun is tried last, for when no slot holds a match. Negative rounds take
// ammunition away, down to 0.
void ItemManager::AddAmmo(int gunKind, int rounds) {
    for (const Area& a : areas_)
        for (const auto& s : a.slots)
            if (WeaponItem* item = s.get(); item && item->gunKind == gunKind && !item->isMelee) {
                item->reserveAmmo = std::max(0, item->reserveAmmo + rounds);
                return;
            }
    if (WeaponItem* item = equipped_.get(); item && item->gunKind == gunKind && !item->isMelee)
        item->reserveAmmo = std::max(0, item->reserveAmmo + rounds);
}

void ItemManager::SetAimPoint(glm::vec3 point) {
    // The point serves every later shot while hasAimPoint_ is set, but a locked target still goes
    // before it.
    aimPoint_ = point;
    hasAimPoint_ = true;
}

void ItemManager::Trigger(const char* name) const {
    // The animator is looked up on each call, so a character without one simply plays nothing.
    if (Animator* a = OwnerObject().GetComponentInChildren<Animator>(true)) a->SetTrigger(name);
}

}  // namespace engine
