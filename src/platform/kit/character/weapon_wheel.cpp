/*
 * Turns a stick or pointer direction into a sector of a radial menu and equips the matching slot.
 * Open has to come first, since a closed wheel refuses highlights and selections, and both opening
 * and closing clear the highlight. Highlight then follows the direction, and ConfirmHighlighted
 * passes the marked sector to SelectSlot.
 */
#include "platform/kit/character/weapon_wheel.hpp"

#include <cmath>

#include "platform/game_object.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/log.hpp"

namespace engine {

GANGCITY_DESCRIBE(WeaponWheel, Behaviour) {
    t.Field("itemManager", &WeaponWheel::itemManager)
        .Field("panel", &WeaponWheel::panel)
        .Field("slotCount", &WeaponWheel::slotCount)
        .Field("deadZone", &WeaponWheel::deadZone)
        .Op("Open", &WeaponWheel::Open)
        .Op("Close", &WeaponWheel::Close)
        .Op("Toggle", &WeaponWheel::Toggle)
        .Op("IsOpen", &WeaponWheel::IsOpen)
        .Op("SlotAt", &WeaponWheel::SlotAt)
        .Op("Highlight", &WeaponWheel::Highlight)
        .Op("HighlightedSlot", &WeaponWheel::HighlightedSlot)
        .Op("SelectSlot", &WeaponWheel::SelectSlot)
        .Op("ConfirmHighlighted", &WeaponWheel::ConfirmHighlighted);
}

void WeaponWheel::Open() {
    open_ = true;
    highlighted_ = -1;
    if (GameObject* p = panel.get()) p->SetActive(true);
}

void WeaponWheel::Close() {
    open_ = false;
    highlighted_ = -1;
    if (GameObject* p = panel.get()) p->SetActive(false);
}

void WeaponWheel::Toggle() {
    if (open_)
        Close();
    else
        Open();
}

int WeaponWheel::SlotAt(float x, float y) const {
    // The exact zero test matters when `deadZone` is 0, as a zero vector has no direction.
    if (slotCount <= 0 || std::hypot(x, y) < deadZone || (x == 0.f && y == 0.f)) return -1;
    // Clockwise from the top: 0 degrees up, 90 to the right.
    float angle = glm::degrees(std::atan2(x, y));
    const float sector = 360.f / static_cast<float>(slotCount);
    // Half a sector is added so that sector 0 is centred on the top. With five slots of 72
    // degrees, pointing right gives 90 + 36 = 126, which is slot 1.
    angle = std::fmod(angle + sector * 0.5f + 360.f, 360.f);
    const int slot = static_cast<int>(angle / sector);
    // Rounding at the very end of the circle wraps to sector 0.
    return slot < slotCount ? slot : 0;
}

int WeaponWheel::Highlight(float x, float y) {
    if (!open_) return -1;
    const int slot = SlotAt(x, y);
    // A direction back in the dead zone keeps the last highlight, so letting go of the stick does
    // not lose the choice.
    if (slot >= 0) highlighted_ = slot;
    return highlighted_;
}

bool WeaponWheel::SelectSlot(int slot) {
    if (!open_ || slot < 0 || slot >= slotCount) return false;
    if (ItemManager* items = itemManager.get())
        items->EquipSlot(0, slot, false);
    else
        Log::Error("WeaponWheel on '{}': no item manager to equip slot {}", gameObject().name, slot);
    // Closed before the callbacks run, so a callback may open the wheel again.
    Close();
    onSlotSelected.Invoke(slot);
    return true;
}

bool WeaponWheel::ConfirmHighlighted() {
    return highlighted_ >= 0 && SelectSlot(highlighted_);
}

}  // namespace engine
