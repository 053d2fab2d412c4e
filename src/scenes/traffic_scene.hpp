#pragma once

#include <array>
#include <string>

#include <glm/glm.hpp>

#include "platform/game_object.hpp"

namespace game {
struct CityData;
class TrafficCarControl;
class TrafficVehiclePathHandler;
}  // namespace game

namespace game::scenes {

/// The physics layer of the waypoint triggers, the only layer the traffic spawners search.
inline constexpr int kTrafficNodeLayer = 11;

/// The city's traffic network: `Junctions/<name>` with their ways, phases and light posts (built first,
/// since waypoints read their neighbour's junction), then `Waypoints/<path>/<n>`, path names with '/'
/// written as '_', each waypoint a 0.5 m trigger sphere on the waypoint layer.
void BuildTrafficNetwork(const CityData& city);

/// The traffic driving parts of a car: the path follower (status AI, cruise factor 2.5, rays on Default,
/// Player, Triggers and Vehicle), the driving model on its own four wheel colliders and drawn wheels
/// under `TrafficeWheels` (at `wheelAt`: front right, front left, back right, back left, in the car's
/// frame), its sounds and the sensing point ahead of the bumper at `frontZ`.
TrafficCarControl& AddTrafficDriving(engine::GameObject& root, float frontZ, const std::array<glm::vec3, 4>& wheelAt);

/// A traffic car as the traffic-only bench city drives it: a 1350 kg body on four wheel colliders with
/// the traffic driving parts, tagged "Vehicle".
[[nodiscard]] engine::PrefabRef BenchTrafficCarTemplate();

}  // namespace game::scenes
