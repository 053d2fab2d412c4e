#pragma once

#include <string_view>

#include "platform/behaviour.hpp"
#include "platform/event.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/physics/collider.hpp"
#include "platform/reflect.hpp"
#include "platform/routine.hpp"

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

/// From this speed (km/h) a driven car or ridden motorbike carries its hit trigger.
inline constexpr float kHitDamageSpeed = 25.f;
/// Seconds after a hit before the vehicle deals the next one.
inline constexpr float kHitCooldown = 2.f;
/// Leaving faster than this (km/h), the character is let out only after `kRestoreDelay` seconds.
inline constexpr float kSlowExitSpeed = 15.f;
inline constexpr float kRestoreDelay = 1.f;
/// Seconds a vehicle that drove into the water lasts before it is destroyed.
inline constexpr float kSinkDelay = 3.f;
/// Rigid-body drag of a car or motorbike once left (it brakes hard) and while driven.
inline constexpr float kStopDrag = 10.f;
inline constexpr float kDrivingDrag = 0.01f;
/// Seconds between a driven vehicle's death and the player's.
inline constexpr float kDeathDelay = 0.1f;

/// The hit of a driven car or ridden motorbike (`handler`, with its `PlayerIn`, `OneTime`, `damage` and
/// `OffOnetime`): the first health holder it touches that is not part of it takes the damage, and the
/// next hit waits `kHitCooldown` seconds.
template <typename Handler>
void DealHit(Handler& handler, engine::Collider& other) {
    if (!handler.PlayerIn || handler.OneTime) return;
    if (other.transform().IsChildOf(handler.transform())) return;
    auto* health = other.gameObject().template GetComponent<engine::CharacterHealth>();
    if (!health) return;
    handler.OneTime = true;
    health->Damage(handler.damage.damageValue);
    handler.Invoke(&Handler::OffOnetime, kHitCooldown);
}

/// The interstitial before a car or motorbike entry: when the gameplay controller has its ad façade
/// and the ad timer lets an ad play, sets `pending`, shows the ad with `enter` as its close and returns
/// true; otherwise returns false and the entry goes on at once.
bool ShowEntryAd(bool& pending, engine::Delegate enter);

/// The character's way out of a car or motorbike that was left fast: it waits `kRestoreDelay` seconds
/// in a routine of the vehicle's handler, unless the player gets back in or the vehicle goes first.
class DelayedRestore {
public:
    /// Starts `routine` (which ends in `Finish`) on `owner`.
    void Start(engine::Behaviour& owner, engine::Routine routine);
    /// Stops a waiting restore (the player got back in).
    void Cancel(engine::Behaviour& owner);
    /// True, once, when a restore was waiting: the caller lets the character out now.
    [[nodiscard]] bool Take();
    /// The routine's end.
    void Finish() { pending_ = false; }

private:
    bool pending_ = false;
    engine::RoutineHandle routine_ = 0;
};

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
void SetActive(const engine::Ref<engine::GameObject>& object, bool active);
/// Sets the drag of the rigid body on `object` or its parents (nothing without one).
void SetDrag(const engine::GameObject* object, float drag);
/// True when `vehicle`'s trigger handler marks it as the story's mission vehicle.
[[nodiscard]] bool IsMissionVehicle(const engine::GameObject& vehicle);
/// Leaves `wreck` where `body` stands (nothing without either).
void LeaveWreck(const engine::PrefabRef& wreck, const engine::GameObject* body);
/// A parked vehicle's wreck: its top object `parent` goes and `wreck` is left where `body` stands.
void Wreck(engine::GameObject* parent, const engine::PrefabRef& wreck, const engine::GameObject* body);
/// The death of a vehicle with the player in it: the player dies, `wreck` is left where `body` stands
/// and `vehicle` is switched off.
void DieWithPlayer(engine::GameObject& vehicle, const engine::PrefabRef& wreck, const engine::GameObject* body);
/// The character is shown on foot again beside `vehicle`, with its own camera and minimap.
void ShowCharacterOnFoot(engine::GameObject& vehicle);
/// Closes the fuel-end panel when it is open.
void CloseFuelEndPanel();

}  // namespace vehicle

}  // namespace game
