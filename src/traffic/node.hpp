#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "traffic/traffic_types.hpp"

namespace game {

/// A traffic waypoint. Its neighbours along the path are other waypoints; the end of a path has the
/// junction object as its neighbour on that side.
class Node : public engine::Behaviour {
    GANGCITY_TYPE(Node)
    engine::Ref<engine::GameObject> previousNode;
    engine::Ref<engine::GameObject> nextNode;
    /// Road width here, metres: bounds the lateral lane offset.
    float widthDistance = 5.f;
    /// The light of this way node (only junction ways are ever changed).
    TrafficMode trafficMode = TrafficMode::Go;
    /// "NextPoint" when `nextNode` is a junction, otherwise "PreviousPoint".
    std::string nodeState;
    /// "TwoWay", "OnWay" (one-way, as junctions write it) or "OneWay".
    std::string mode = "OneWay";
    std::string parentPath;
    /// A junction assigned this node a phase.
    bool trafficNode = false;

    void Awake() override;
};

/// A path of waypoints: its children, in order.
class VehiclePath : public engine::Behaviour {
    GANGCITY_TYPE(VehiclePath)
    engine::Ref<engine::GameObject> firstNode;

    void Start() override;
};

}  // namespace game
