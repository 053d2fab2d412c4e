#pragma once

#include "platform/behaviour.hpp"
#include "platform/kit/character/callback_list.hpp"
#include "platform/reflect.hpp"

namespace engine {

class ItemManager;

/// The radial weapon wheel: `slotCount` sectors around a centre, sector 0 at the top and the others
/// following clockwise. While open, a pointer or stick direction highlights a sector; selecting one
/// equips that slot of equip area 0 of the item manager (with its animation) and closes the wheel.
class WeaponWheel : public Behaviour {
    GANGCITY_TYPE(WeaponWheel)
    Ref<ItemManager> itemManager;
    /// Shown while the wheel is open (optional).
    Ref<GameObject> panel;
    int slotCount = 5;
    /// Directions shorter than this (of a unit stick) highlight nothing.
    float deadZone = 0.25f;

    /// Called with the slot after every selection. Callbacks belong to their owner object.
    CallbackList<int> onSlotSelected;

    /// Opens the wheel (showing `panel`) with nothing highlighted; Close hides it again.
    void Open();
    void Close();
    void Toggle();
    [[nodiscard]] bool IsOpen() const { return open_; }
    /// The sector a direction points at (x right, y up); -1 inside the dead zone or with no sectors.
    [[nodiscard]] int SlotAt(float x, float y) const;
    /// Highlights the sector the direction points at (nothing inside the dead zone); returns it.
    int Highlight(float x, float y);
    /// The highlighted sector; -1 when none.
    [[nodiscard]] int HighlightedSlot() const { return highlighted_; }
    /// Equips `slot` and closes. False (nothing happens) while closed or for a slot outside the wheel.
    bool SelectSlot(int slot);
    /// Selects the highlighted sector; false when none is.
    bool ConfirmHighlighted();

private:
    bool open_ = false;
    int highlighted_ = -1;
};

}  // namespace engine
