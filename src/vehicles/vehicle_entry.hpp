#pragma once

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The entry interaction of the city's vehicles: a HUD button that can be pressed while the player,
/// on foot and alive, stands within `reach` metres of a vehicle's body. Pressing it enters the nearest
/// such vehicle through its handler (a car's `EnterCar`, a motorbike's `EnterBike`, the helicopter's
/// `OnEnter`, the tank's `Entertank`, a boat's `EnterBoat`). The button on `EnterCarBtn` serves cars,
/// motorbikes, helicopters and boats;
/// the one on `TankEnterBtn` (`tanks` set) serves the tank. Others may show or hide the button's object;
/// this behaviour only makes its button pressable or not.
class VehicleEntryButton : public engine::Behaviour {
    GANGCITY_TYPE(VehicleEntryButton)
    /// Serves the tank (true) or every other vehicle (false).
    bool tanks = false;
    /// Metres between the character and the vehicle's body within which it can get in; a boat is boarded
    /// from the pier, across the water between them.
    float reach = 3.f;
    float boatReach = 10.f;

    void Awake() override;
    void Update() override;
    /// The button's click: enters the vehicle in reach, if there still is one.
    void EnterNearest();
    /// The vehicle the button would enter now (null when none is in reach).
    [[nodiscard]] engine::GameObject* InReach() const;

private:
    void Refresh();
};

}  // namespace game
