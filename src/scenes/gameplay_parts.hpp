#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game_object.hpp"

namespace engine {
class AICharacter;
}

namespace game {
class GameManager;
class OnOffManagerScript;
class TankManager;
class VechicleManager;
struct CityData;
}  // namespace game

namespace game::scenes {

/// What the gameplay scene's part builders share while the scene is being built.
struct GameplayContext {
    GameManager& gm;
    /// The city the scene stands in; null when it could not be loaded.
    const CityData* city = nullptr;
    /// The city's water volumes (trigger boxes, named after the city's water entries), built before the
    /// part builders run.
    std::vector<engine::GameObject*> waterVolumes;
};

/// The city of the gameplay scene: loaded once per process from `file` (the game's own city file when
/// empty); null (with one error line) when it cannot be read.
[[nodiscard]] const CityData* GameplayCity(const std::string& file = {});
/// Builds the city's static colliders under a root "City" and its navigation mesh (cached in the
/// engine's cache folder); fills `ctx.waterVolumes`.
void BuildGameplayCity(GameplayContext& ctx);

/// The player's vehicles: own car, parked cars, bus, police cars, motorbike, helicopter, tank, boats,
/// their cameras, canvases and exit points, and the offered vehicles.
void BuildGameplayVehicles(GameplayContext& ctx);
/// Makes `root` a car of the city (kind "car" or "bus", a model name) that the player can drive.
VechicleManager& BuildCityCar(engine::GameObject& root, std::string_view kind, std::string_view model,
                              const engine::PrefabRef& wreck);
/// The city traffic: its manager and templates, the spawner on the player, the waypoint network and the
/// parked vehicles' zones.
void BuildGameplayTraffic(GameplayContext& ctx);
/// The police: officer and police car templates, star images, street props and gang cars.
void BuildGameplayPolice(GameplayContext& ctx);
/// Makes `root` a drivable city car of `model` ("Sedan", "Van", "SportsCar", ...) on the car physics
/// component, with its handler, health, wreck, exit point and mission parts.
VechicleManager& BuildCityCar(engine::GameObject& root, std::string_view model,
                              const std::shared_ptr<const engine::Prefab>& wreck);
/// Makes `root` a tank of the tank component with its handler; `exitPoint` is where a water exit puts
/// the character (a point beside the tank when null).
TankManager& BuildTankVehicle(engine::GameObject& root, GameManager& gm, engine::GameObject* exitPoint = nullptr);
/// A template of a drivable vehicle named `name`: `kind` "car", "bus", "bike" or "heli", of `model`.
[[nodiscard]] std::shared_ptr<const engine::Prefab> VehicleTemplate(const std::string& name, std::string_view kind,
                                                                   std::string_view model);
/// The delivery points beside the player, the no-room notice, the buildings for sale and their panel.
void BuildGameplayShop(GameplayContext& ctx);
/// The in-play panels with the garage shop, the coin store, the phone and its vehicles, the big map.
void BuildGameplayPhone(GameplayContext& ctx);
/// The garage stage, its cameras, the shop layer `StoreUi` and the coin store, wired to `panels`.
void BuildGarageShop(GameplayContext& ctx, OnOffManagerScript& panels);
/// What every drivable car carries for the missions: the trigger handler marked `Vehicle` and the
/// speed-objective step.
void AddMissionParts(engine::GameObject& car);
/// The story missions: the director and its panels, the 17 levels, the gangster templates, the car to
/// steal, the roaming gangs and their reward.
void BuildGameplayMissions(GameplayContext& ctx);
/// What tells one gang shooter of the missions from another.
struct GangShooter {
    /// Metres within which it spots the player and within which it shoots.
    float detectionRange = 0.f;
    float shootRange = 0.f;
    float health = 0.f;
    /// The gun it holds (an infinite one, 4 damage a shot, one a second): item name, kind, range in metres.
    const char* gunName = "";
    int gunKind = 0;
    float gunRange = 0.f;
};
/// Makes `root` a gang shooter that attacks the player: the AI character with its gun and a trigger
/// capsule by which the areas of the missions notice it. The caller adds the mission's own relay.
engine::AICharacter& BuildGangShooter(engine::GameObject& root, const GangShooter& shooter);
/// The side missions: their manager and its call, description and countdown panels, and the missions of
/// the city's side-mission list with the scene events that end them.
void BuildGameplaySideMissions(GameplayContext& ctx);
/// The driving-control settings on the pause panel, the two driving layouts, the drift switch, the brake
/// pedal's lights and the helicopter's flight buttons.
void BuildGameplayControls(GameplayContext& ctx);
/// The pet dog beside the character, its ball template and the throw button.
void BuildGameplayDog(GameplayContext& ctx);
/// The camera and display behaviours: culling, camera zones, the slow-motion jump, the speed-camera
/// heads, knock-down props and the decorative and timed props.
void BuildGameplayDisplay(GameplayContext& ctx);
/// Everything above: controls, side missions, the dog and the display behaviours.
void BuildGameplaySideParts(GameplayContext& ctx);

/// The daily missions' panel, manager, claims and distance tracker, and the tutorial's triggers.
void BuildGameplayDaily(GameplayContext& ctx);

/// Death and revival: fail and revive panels, water volumes, hospital points; weapons and pickups.
void BuildGameplayRevive(GameplayContext& ctx);
/// The money flows: currency displays, pickups, gold bars, reward and fuel panels, radio, NOS button,
/// speed cameras and ramp challenges.
void BuildGameplayPickups(GameplayContext& ctx);
/// The pickup parts of a car: its trigger handler and a collider tagged "Vehicle" on its `body`.
void AddCarPickupParts(engine::GameObject& root, engine::GameObject& body, glm::vec3 size);
/// Makes `root` a motorbike of the city: tag "Bike", health, fuel tank, trigger handler and the
/// motorbike handler with its parts; `model` names its analytics event.
void AddMotorbikeParts(engine::GameObject& root, const std::string& model, float fuel);

}  // namespace game::scenes
