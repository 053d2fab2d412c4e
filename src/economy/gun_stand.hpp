#pragma once

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// A gun stand in the city: the player walking (or riding a motorbike or a boat) into it is offered the
/// stand's gun on the controller's weapon-offer panel; the pistol stand hands its gun over at once. A
/// stand fires at most once per 3 s.
class CollectGunFromGarage : public engine::Behaviour {
    GANGCITY_TYPE(CollectGunFromGarage)
    bool Pistol = false;
    bool AR = false;
    bool Shotgun = false;
    bool RPG = false;
    /// The stand has just fired.
    bool onetime = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void offOnetime();
};

/// A tutorial trigger: the player entering it reveals the path hint and the trigger goes away.
class EquipWeaponINTut : public engine::Behaviour {
    GANGCITY_TYPE(EquipWeaponINTut)
    engine::Ref<engine::GameObject> PathShow;

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
