#pragma once

#include <string>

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

/// The traffic driving parts added to a car whose four wheel colliders are the children `WheelFR`,
/// `WheelFL`, `WheelRR` and `WheelRL` of `root`: the path follower (status AI, cruise factor 2.5, rays
/// on Default, Player, Triggers and Vehicle) and the driving model with drawn wheels, sounds and the
/// sensing point ahead of the bumper at `frontZ`.
TrafficCarControl& AddTrafficDriving(engine::GameObject& root, float frontZ);

/// A traffic car as the traffic-only bench city drives it: a 1350 kg body on four wheel colliders with
/// the traffic driving parts, tagged "Vehicle".
[[nodiscard]] engine::PrefabRef BenchTrafficCarTemplate();

}  // namespace game::scenes
