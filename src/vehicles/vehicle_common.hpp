#pragma once

#include <string_view>

#include "platform/event.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/reflect.hpp"

namespace engine {
class GameObject;
}

namespace game {

/// The physics layers the vehicles move between: a parked or traffic vehicle's top object is on
/// "Triggers" (tagged "Vehicle") and its body on "Vehicle"; the vehicle the player drives is on
/// "Player" (tagged "Player").
namespace layers {
inline constexpr int kDefault = 0;
inline constexpr int kPlayer = 8;
inline constexpr int kTriggers = 9;
inline constexpr int kVehicle = 10;
}  // namespace layers

/// What a vehicle deals to what it hits (a health holder takes `damageValue`).
struct Damage {
    float damageValue = 15.f;
};

/// The health of a vehicle: a health holder that tells its vehicle when it was damaged (`onDamaged`, in
/// the frame after the health dropped) and when it died (`onDead`, once, when the health reached 0).
class VehicleHealth : public engine::CharacterHealth {
    GANGCITY_TYPE(VehicleHealth)
    engine::Event onDamaged;
    engine::Event onDead;

    void Awake() override;
    void Update() override;
    void OnDeath() override;

private:
    float lastHealth_ = 0.f;
};

/// The steps every vehicle handler shares when the player gets in and out.
namespace vehicle {

/// Enables the vehicle's minimap camera and item, disables the character's, and lets the controller's
/// minimap renderer show the vehicle's camera.
void MinimapToVehicle(engine::GameObject& vehicle);
/// The reverse: the renderer shows the character's minimap camera again.
void MinimapToCharacter(engine::GameObject& vehicle);
/// Unparents the character from whatever carries it, keeping where it stands; with `vehicle`, only when
/// that vehicle carries it.
void DetachCharacter(const engine::GameObject* vehicle = nullptr);
/// Unparents the character, moves it to `exitPoint` (where it stands when that is null) and turns it
/// upright: zero pitch and roll, its current heading kept.
void PlaceCharacter(const engine::GameObject* exitPoint);
/// Turns the character upright in place (zero pitch and roll, its heading kept).
void UprightCharacter();
/// Sets the layer of `top` and `body` and the tag of `top`.
void SetLayers(engine::GameObject* top, engine::GameObject* body, int topLayer, int bodyLayer, std::string_view tag);
/// Shows or hides an optional object.
void SetActive(engine::GameObject* object, bool active);
/// Sets the drag of the rigid body on `object` or its parents (nothing without one).
void SetDrag(const engine::GameObject* object, float drag);

}  // namespace vehicle

}  // namespace game
