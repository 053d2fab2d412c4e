#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/audio.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "traffic/traffic_types.hpp"

namespace game {

class Node;

/// The path follower of a traffic car: each frame it senses the road ahead with six rays, decides
/// whether to cruise, brake, wait or back off, steers towards its lane beside the next waypoint, stops
/// at red and amber way nodes, queues behind cars stopped at lights and stops near the player. Its
/// commands `AIAccel`, `AISteer` and `AIBrake` are read by the car's driving model every physics tick.
class TrafficVehiclePathHandler : public engine::Behaviour {
    GANGCITY_TYPE(TrafficVehiclePathHandler)
    using GO = engine::Ref<engine::GameObject>;

    VehicleStatus vehicleStatus = VehicleStatus::Player;
    float forwardSpeed = 1.f;
    float steerSpeed = 1.f;
    float nextNodeDistance = 10.f;
    float rayCastLentgh = 1.f;
    float rayCastBackLentgh = 1.f;
    float rayCastAngle = 0.5f;
    GO raycastPoint;
    std::uint32_t layerMask = 0;
    bool trafficStop = false;
    bool AIActive = true;
    GO currentNode, lastNode, nextNode;
    WayMove wayMove = WayMove::Center;
    std::string myStatue;
    float AIAccel = 0.f;
    float AISteer = 0.f;
    bool AIBrake = false;
    bool oneWay = false;
    float widthDistance = 0.f;
    float maxWidthDistance = 0.f;
    float vehicleSpeed = 0.f;
    engine::Ref<engine::AudioSource> horn;
    float waitingTime = 0.f;
    float raycastSteer = 0.f;
    float currentFwdSpeed = 0.f;
    float stopTimer = 0.f;
    float targetAngle = 0.f;
    bool RearGear = false;
    float hittingTimer = 0.f;
    bool wayActive = false;
    bool waysActive = false;
    GO player;
    engine::Ref<Node> nodeComponenet;
    // Copied from the driving model while the player drives; not used by the follower.
    bool automaticGear = true;
    bool neutralGear = false;
    int currentGear = 0;
    float motorRPM = 0.f;
    float powerShift = 100.f;

    void Start() override;
    void Update() override;

    /// Steps 1 to 9 of a frame with an explicit frame time (the frame's `Update` passes its own).
    void Drive(float dt);
    /// Advances along the network: reaching `nextNode`, junction choices, the lane and the light stop.
    void PathControl();
    /// The same with the sensing point's position already known.
    void PathControl(glm::vec3 sensorAt);
    /// Draws the way to take at junction `junction`.
    [[nodiscard]] engine::GameObject* ChooseWay(engine::GameObject& junction);
    /// Redraws the lateral lane offset for `node` when its width changed.
    void RefreshLane(const Node& node);

private:
    void CloseCall(float minWait, float maxWait);
};

}  // namespace game
