#pragma once

namespace game {
class GameManager;
struct CityData;
}  // namespace game

namespace game::scenes {

/// What the gameplay scene's part builders share while the scene is being built.
struct GameplayContext {
    GameManager& gm;
    /// The city the scene stands in; null when it could not be loaded.
    const CityData* city = nullptr;
};

/// The player's vehicles: own car, parked cars, bus, police cars, motorbike, helicopter, tank, boats,
/// their cameras, canvases and exit points, and the offered vehicles.
void BuildGameplayVehicles(GameplayContext& ctx);
/// The police: officer and police car templates, star images, traffic nodes for police cars.
void BuildGameplayPolice(GameplayContext& ctx);
/// Death and revival: fail and revive panels, water volumes, hospital points; weapons and pickups.
void BuildGameplayRevive(GameplayContext& ctx);

}  // namespace game::scenes
