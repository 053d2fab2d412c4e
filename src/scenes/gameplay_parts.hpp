#pragma once

#include <string_view>
#include <vector>

#include "platform/game_object.hpp"

namespace game {
class GameManager;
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

/// The city of the gameplay scene: loaded once per process from the game's city file; null (with one
/// error line) when it cannot be read.
[[nodiscard]] const CityData* GameplayCity();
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
/// Death and revival: fail and revive panels, water volumes, hospital points; weapons and pickups.
void BuildGameplayRevive(GameplayContext& ctx);

}  // namespace game::scenes
