/*
 * Steers an AI car from node to node and makes it brake, honk or back off when something is in the
 * way. Each frame Drive clears the brake flags, casts six rays, advances the back-off timers and
 * derives throttle and steering; PathControl then moves on to the next node, applies lights and
 * lets ChooseWay pick an exit at junctions. The target angle is computed last, so the steering
 * uses the angle of the previous frame. Cars also read each other's trafficStop and AIBrake to
 * queue at a light.
 */
#include "traffic/traffic_vehicle_path_handler.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cctype>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/random.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/ways_control.hpp"

namespace game {

namespace {

constexpr const char* kNextPoint = "NextPoint";
constexpr const char* kPreviousPoint = "PreviousPoint";
constexpr float kPlayerStopDistance = 7.f;
constexpr float kMaxTargetAngle = 65.f;
constexpr float kBackOffTime = 3.f;
constexpr int kMaxWayDraws = 8;

/// The way node's position along its path; a name that is not a decimal number counts as 1.
int WayNumber(const std::string& name) {
    // Nine digits is the longest number sure to fit a 32-bit int, so std::stoi cannot throw here.
    if (name.empty() || name.size() > 9) return 1;
    for (char c : name)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 1;
    return std::stoi(name);
}

struct Ray {
    float x;  // origin across the sensing point
    float a;  // sideways spread
    float f;  // reach factor
};

// Left, centre and right at the front, then the wide left, the rear and the wide right.
constexpr Ray kRays[6] = {{-1.f, -1.f, 7.f}, {0.f, 0.f, 10.f}, {1.f, 1.f, 7.f},
                          {-1.f, -3.f, 6.f}, {0.f, 0.f, -1.f}, {1.f, 3.f, 6.f}};

}  // namespace

GANGCITY_DESCRIBE(TrafficVehiclePathHandler, engine::Behaviour) {
    using T = TrafficVehiclePathHandler;
    t.Field("vehicleStatus", &T::vehicleStatus)
        .Field("forwardSpeed", &T::forwardSpeed)
        .Field("steerSpeed", &T::steerSpeed)
        .Field("nextNodeDistance", &T::nextNodeDistance)
        .Field("rayCastLentgh", &T::rayCastLentgh)
        .Field("rayCastBackLentgh", &T::rayCastBackLentgh)
        .Field("rayCastAngle", &T::rayCastAngle)
        .Field("raycastPoint", &T::raycastPoint)
        .Field("layerMask", &T::layerMask)
        .Field("trafficStop", &T::trafficStop)
        .Field("AIActive", &T::AIActive)
        .Field("currentNode", &T::currentNode)
        .Field("lastNode", &T::lastNode)
        .Field("nextNode", &T::nextNode)
        .Field("wayMove", &T::wayMove)
        .Field("myStatue", &T::myStatue)
        .Field("AIAccel", &T::AIAccel)
        .Field("AISteer", &T::AISteer)
        .Field("AIBrake", &T::AIBrake)
        .Field("oneWay", &T::oneWay)
        .Field("widthDistance", &T::widthDistance)
        .Field("maxWidthDistance", &T::maxWidthDistance)
        .Field("vehicleSpeed", &T::vehicleSpeed)
        .Field("waitingTime", &T::waitingTime)
        .Field("raycastSteer", &T::raycastSteer)
        .Field("currentFwdSpeed", &T::currentFwdSpeed)
        .Field("stopTimer", &T::stopTimer)
        .Field("targetAngle", &T::targetAngle)
        .Field("RearGear", &T::RearGear)
        .Field("hittingTimer", &T::hittingTimer)
        .Field("wayActive", &T::wayActive)
        .Field("waysActive", &T::waysActive)
        .Field("player", &T::player)
        .Field("currentGear", &T::currentGear)
        .Field("motorRPM", &T::motorRPM);
}

void TrafficVehiclePathHandler::Start() {
    if (!player)
        if (TrafficManager* manager = TrafficManager::manager.get()) player = manager->SpawnerObject();
    currentFwdSpeed = forwardSpeed;
    // Only a car with status AI drives itself; for the others Update does nothing while AIActive
    // stays false.
    if (vehicleStatus == VehicleStatus::AI) {
        AIActive = true;
        const Node* node = currentNode ? currentNode->GetComponent<Node>() : nullptr;
        if (node && node->mode == "OnWay") oneWay = true;
    } else {
        AIActive = false;
    }
}

void TrafficVehiclePathHandler::Update() {
    if (AIActive) Drive(engine::Time::deltaTime());
}

// Starts a back-off. The wait is drawn and the horn played only on entry: further hits while
// RearGear is set neither lengthen the wait nor honk again.
void TrafficVehiclePathHandler::CloseCall(float minWait, float maxWait) {
    if (waitingTime == 0.f && !RearGear) {
        waitingTime = engine::RandomNumbers::Range(minWait, maxWait);
        if (horn) horn->Play();
    }
    RearGear = true;
}

void TrafficVehiclePathHandler::Drive(float dt) {
    AIBrake = false;
    trafficStop = false;
    currentFwdSpeed = forwardSpeed;
    if (raycastSteer != 0.f) raycastSteer = traffic::SmoothStep(raycastSteer, 0.f, 10.f * dt);

    float left = 0.f;
    float right = 0.f;
    bool anyHit = false;
    const engine::Transform* sensor = raycastPoint ? &raycastPoint->transform() : &transform();
    const glm::quat heading = transform().rotation();
    // One matrix for all six rays: the sensing point's frame does not change during the frame.
    const glm::mat4 frame = sensor->LocalToWorld();
    const glm::vec3 sensorAt(frame[3]);
    // The six rays are cast as one bundle. The rear ray reaches a negative distance, which the physics
    // never reports a hit for.
    std::array<engine::RayQuery, 6> rays{};
    for (int i = 0; i < 6; ++i) {
        const Ray& ray = kRays[i];
        const float reach = ray.f * rayCastLentgh;
        rays[static_cast<std::size_t>(i)] = {sensorAt + glm::vec3(frame[0]) * ray.x,
                                             glm::mat3(frame) * glm::vec3(ray.a * rayCastAngle, 0.f, reach),
                                             reach};
    }
    std::array<engine::RaycastHit, 6> hits{};
    engine::Physics::RaycastEach(rays, hits, layerMask);
    for (int i = 0; i < 6; ++i) {
        const engine::RaycastHit& hit = hits[static_cast<std::size_t>(i)];
        if (!hit.collider) continue;
        const float d = hit.distance;
        switch (i) {
            case 0:
            case 3:
                if (vehicleSpeed > 10.f) currentFwdSpeed -= 1.f;
                // Positive values steer right, away from an obstacle on the left, and more
                // strongly the nearer it is. A hit at 4 gives left = 6; the same on the right
                // gives right = -6, and the two cancel out. Later rays overwrite earlier ones of
                // the same side.
                left = 10.f - d;
                if (d < 0.5f) CloseCall(2.f, 5.f);
                break;
            case 1:
                if (d < 5.f) CloseCall(5.f, 10.f);
                left = 5.f;
                break;
            default:
                if (vehicleSpeed > 10.f) currentFwdSpeed -= 1.f;
                right = d - 10.f;
                if (d < 0.5f) CloseCall(2.5f, 5.f);
                break;
        }
        if (engine::Transform* other = hit.transform()) {
            auto* ahead = other->root().gameObject().GetComponent<TrafficVehiclePathHandler>();
            // The absolute dot product of two rotations is the cosine of half the angle between
            // them, so 0.5 means less than 120 degrees apart. A car turned by 90 degrees gives
            // about 0.71 and passes its brake on; an oncoming one gives about 0 and is ignored.
            if (ahead && ahead != this && ahead->trafficStop &&
                std::fabs(glm::dot(heading, ahead->transform().rotation())) > 0.5f)
                AIBrake = ahead->AIBrake;
        }
        anyHit = true;
    }

    if (player && glm::distance(sensorAt, player->transform().position()) < kPlayerStopDistance)
        AIBrake = true;

    if (RearGear) {
        // The back-off runs in phases: wait out waitingTime, brake for kBackOffTime while
        // something is still hit, then reverse. It ends after one second in a row without a hit;
        // any hit restarts that second. The exact comparisons work because MoveTowards lands on
        // its target.
        if (waitingTime != 0.f) {
            waitingTime = traffic::MoveTowards(waitingTime, 0.f, dt);
        } else if (anyHit) {
            if (stopTimer != kBackOffTime) {
                stopTimer = traffic::MoveTowards(stopTimer, kBackOffTime, dt);
                AIBrake = true;
            }
            hittingTimer = 0.f;
        } else {
            hittingTimer = traffic::MoveTowards(hittingTimer, 1.f, dt);
            if (hittingTimer == 1.f) {
                stopTimer = 0.f;
                RearGear = false;
            }
        }
    }

    if (AIBrake || RearGear)
        AIAccel = stopTimer == kBackOffTime ? currentFwdSpeed / -100.f : 0.f;
    else
        AIAccel = currentFwdSpeed / 50.f;

    raycastSteer = traffic::SmoothStep(raycastSteer, (left + right) * 50.f, 5.f * dt);
    // The sign flips once stopTimer has left 0, because steering acts the other way round in
    // reverse: a target angle of 30 gives 0.5 forwards and -0.75 during the back-off.
    AISteer = traffic::SmoothStep(AISteer, stopTimer != 0.f ? targetAngle / -40.f : targetAngle / 60.f,
                                  steerSpeed / 3.f);

    PathControl(sensorAt);

    if (nextNode) {
        const glm::vec3 local = transform().InverseTransformPoint(nextNode->transform().position());
        // widthDistance moves the aim sideways from the node to hold the lane. A node 20 straight
        // ahead with a widthDistance of 5 gives about 14 degrees to the right.
        const float angle = glm::degrees(std::atan2(local.x + widthDistance, local.z)) + raycastSteer;
        targetAngle = std::clamp(angle, -kMaxTargetAngle, kMaxTargetAngle);
    }
}

void TrafficVehiclePathHandler::PathControl() {
    const engine::Transform* sensor = raycastPoint ? &raycastPoint->transform() : &transform();
    PathControl(sensor->position());
}

void TrafficVehiclePathHandler::PathControl(glm::vec3 sensorAt) {
    if (nextNode && glm::distance(sensorAt, nextNode->transform().position()) < nextNodeDistance)
        currentNode = nextNode;
    if (!currentNode) return;
    if (currentNode->GetComponent<WaysControl>()) {
        // The exit is drawn once per junction; without this latch a new random one would be drawn
        // every frame. The next ordinary node releases it.
        if (!waysActive) {
            nextNode = ChooseWay(*currentNode);
            waysActive = true;
        }
        return;
    }
    Node* node = currentNode->GetComponent<Node>();
    nodeComponenet = node;
    if (!node) return;
    RefreshLane(*node);
    // A light applies only when the node's label is the opposite of the car's, so cars leaving the
    // junction pass. Amber stops a car just as red does.
    const auto entering = [&] {
        return (node->nodeState == kNextPoint && myStatue == kPreviousPoint) ||
               (node->nodeState == kPreviousPoint && myStatue == kNextPoint);
    };
    if (node->trafficMode != TrafficMode::Go && entering()) {
        // The throttle was already set this frame and currentFwdSpeed is reset in the next Drive,
        // so it is AIBrake that holds the car.
        trafficStop = true;
        AIBrake = true;
        currentFwdSpeed = -1.f;
    }
    if (wayMove == WayMove::Left) {
        lastNode = currentNode;
        nextNode = node->previousNode;
    } else if (wayMove == WayMove::Right) {
        lastNode = currentNode;
        nextNode = node->nextNode;
    }
    waysActive = false;
}

// Returns the node to drive to and sets direction, label and lane to match it. lastNode is still
// the way the car arrived on, because PathControl does not change it at a junction.
engine::GameObject* TrafficVehiclePathHandler::ChooseWay(engine::GameObject& junction) {
    const WaysControl* ways = junction.GetComponent<WaysControl>();
    if (!ways || ways->ways <= 1) return nextNode.get();
    const int count = ways->ways;
    int chosen = 0;
    for (int draw = 0; draw < kMaxWayDraws && chosen == 0; ++draw) {
        const int k = engine::RandomNumbers::Range(1, count + 1);
        if (k > 4) continue;
        engine::GameObject* way = ways->Way(k);
        if (way && way != lastNode.get()) chosen = k;
    }
    // Draws that keep landing on the arriving way end on the first other way, else the car drives back.
    for (int k = 1; k <= std::min(count, 4) && chosen == 0; ++k) {
        engine::GameObject* way = ways->Way(k);
        if (way && way != lastNode.get()) chosen = k;
    }
    for (int k = 1; k <= std::min(count, 4) && chosen == 0; ++k)
        if (ways->Way(k)) chosen = k;
    if (chosen == 0) return nextNode.get();
    engine::GameObject* way = ways->Way(chosen);
    oneWay = ways->WayMode(chosen) == 0;
    // A way named 1 is the start of its path and is followed through nextNode; one named 12 is
    // followed back through previousNode.
    wayMove = WayNumber(way->name) > 1 ? WayMove::Left : WayMove::Right;
    if (const Node* node = way->GetComponent<Node>()) myStatue = node->nodeState;
    // Makes the width differ from the stored one, so that RefreshLane does not return early but
    // draws a new lane.
    maxWidthDistance -= 0.1f;
    if (lastNode)
        if (const Node* last = lastNode->GetComponent<Node>()) RefreshLane(*last);
    return way;
}

void TrafficVehiclePathHandler::RefreshLane(const Node& node) {
    // While the width is unchanged the car keeps its offset instead of swerving to a new one.
    if (maxWidthDistance == node.widthDistance) return;
    if (oneWay) {
        const float w = node.widthDistance;
        maxWidthDistance = w;
        widthDistance = engine::RandomNumbers::Range(-w, w);
    } else {
        // Two-way roads use positive offsets only, which keeps the car right of the path: a width
        // of 8 gives 3 to 8. One-way roads use both sides, -8 to 8.
        const float w = std::clamp(node.widthDistance, 3.f, 20.f);
        maxWidthDistance = w;
        widthDistance = engine::RandomNumbers::Range(3.f, w);
    }
}

}  // namespace game
