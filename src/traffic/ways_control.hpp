#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "traffic/traffic_types.hpp"

namespace game {

class Node;

/// A junction: up to four ways (the end nodes of the paths that meet here), the choice of the way a car
/// takes next, and, with `TCActive`, the fixed-time light phases of those ways.
class WaysControl : public engine::Behaviour {
    GANGCITY_TYPE(WaysControl)
    using GO = engine::Ref<engine::GameObject>;

    int ways = 1;
    GO way1, way2, way3, way4;
    /// 1 = that way's road is two-way, anything else one-way.
    int way1Mode = 0, way2Mode = 0, way3Mode = 0, way4Mode = 1;
    bool TCActive = false;
    /// The current phase, counted from 1.
    int TrafficNumber = 1;
    /// One bit mask of `waysConnected` slots per phase.
    std::vector<int> trafficNumbers{0, 0, 0};
    int TrafficWays = 2;
    /// Seconds of a green period.
    float TrafficTime = 0.f;
    /// Only its length is read: the number of mask bits examined.
    std::vector<std::string> trafficMode{"Way1", "Way2", "Way3", "Way4"};
    float TrafficTimer = 0.f;
    float TrafficWaitTimer = 3.f;
    std::array<engine::Ref<Node>, 4> waysConnected{};
    /// Metres from the player within which the phases run (beyond it they stay as they are).
    float cycleReach = 300.f;

    void Awake() override;
    void Start() override;
    void Update() override;

    /// Writes the phase of every listed way node from the timers.
    void ApplyPhases();
    /// Way `k` (1 to 4) and its mode.
    [[nodiscard]] engine::GameObject* Way(int k) const;
    [[nodiscard]] int WayMode(int k) const;
};

/// A light post showing the phase of one junction way with three lamps.
class TrafficLight : public engine::Behaviour {
    GANGCITY_TYPE(TrafficLight)
    using GO = engine::Ref<engine::GameObject>;

    GO currentNode;
    GO redLight, yellowLight, greenLight;
    engine::Ref<Node> nodeComponent;
    /// Metres from the player beyond which all lamps are off.
    float lampReach = 200.f;

    void Start() override;
    void Update() override;
};

/// The player's position as the junctions and light posts see it: the traffic manager's player; false
/// when there is none.
bool TrafficPlayerPosition(glm::vec3& at);

}  // namespace game
