/*
 * Drives a car along a route or towards a target by writing its input fields each physics step. A
 * step first picks the goal, plans a path if the old one is stale, and measures what is left of
 * it. From the next corner and the remaining distance it derives steering and a wanted speed,
 * which become throttle and brake. Recovery from being stuck can then override those, and the stop
 * check and the extension hook come last. Distances are measured flat, without height.
 */
#include "platform/kit/vehicles/car_ai_driver.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/navigation/navigation.hpp"

namespace engine {

namespace {

float FlatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// A corner this close (metres, horizontally) counts as passed.
constexpr float kCornerReached = 3.f;
// A goal that moved farther than this from where the path was planned to is planned for again at once.
constexpr float kReplanDistance = 5.f;
// m/s² the driver expects to brake with when it approaches the point where it must stop.
constexpr float kBrakingDeceleration = 3.f;

}  // namespace

GANGCITY_DESCRIBE(CarAIWaypoints, Behaviour) {
    t.Field("loop", &CarAIWaypoints::loop);
}

std::vector<glm::vec3> CarAIWaypoints::Points() const {
    if (!points.empty())
        return points;
    std::vector<glm::vec3> out;
    for (const Transform* child : transform().children()) out.push_back(child->position());
    return out;
}

GANGCITY_DESCRIBE(CarAIDriver, Behaviour) {
    t.Field("navigationMode", &CarAIDriver::navigationMode)
        .Field("target", &CarAIDriver::target)
        .Field("waypointsContainer", &CarAIDriver::waypointsContainer)
        .Field("currentWaypoint", &CarAIDriver::currentWaypoint)
        .Field("nextWaypointPassRadius", &CarAIDriver::nextWaypointPassRadius)
        .Field("stopFollowDistance", &CarAIDriver::stopFollowDistance)
        .Field("maximumSpeed", &CarAIDriver::maximumSpeed)
        .Field("useNavMesh", &CarAIDriver::useNavMesh)
        .Field("areaMask", &CarAIDriver::areaMask)
        .Field("pathRefreshInterval", &CarAIDriver::pathRefreshInterval)
        .Field("CheckIfStopped", &CarAIDriver::CheckIfStopped)
        .Field("targetStoppedSpeed", &CarAIDriver::targetStoppedSpeed)
        .Field("stuckTime", &CarAIDriver::stuckTime)
        .Field("reverseTime", &CarAIDriver::reverseTime)
        .Op("pathDistance", &CarAIDriver::pathDistance)
        .Op("StopConditionMet", &CarAIDriver::StopConditionMet)
        .Op("stopReported", &CarAIDriver::stopReported)
        .Op("RefreshPath", &CarAIDriver::RefreshPath);
}

void CarAIDriver::OnEnable() {
    car_ = gameObject().GetComponent<CarController>();
    if (CarController* car = car_.get())
        car->externalController = true;
    hasPlan_ = false;
    refreshTimer_ = 0.f;
}

bool CarAIDriver::StopConditionMet() const {
    const GameObject* chased = target.get();
    // Without a plan the stored path distance does not describe the way to the target, so the
    // condition cannot hold.
    if (!chased || !hasPlan_)
        return false;
    const Rigidbody* body = chased->GetComponentInParent<Rigidbody>();
    if (!body)
        return false;
    return pathDistance_ <= stopFollowDistance && glm::length(body->velocity()) < targetStoppedSpeed;
}

bool CarAIDriver::Goal(glm::vec3& goal) {
    if (navigationMode == CarAINavigationMode::FollowWaypoints) {
        const CarAIWaypoints* route = waypointsContainer.get();
        if (!route)
            return false;
        const std::vector<glm::vec3> points = route->Points();
        if (points.empty())
            return false;
        const int count = static_cast<int>(points.size());
        // An index outside the route, for example after the route got shorter, restarts a loop and
        // otherwise falls back to the last point.
        if (currentWaypoint < 0 || currentWaypoint >= count)
            currentWaypoint = route->loop ? 0 : count - 1;
        const glm::vec3 here = transform().position();
        if (FlatDistance(here, points[static_cast<std::size_t>(currentWaypoint)]) <= nextWaypointPassRadius) {
            if (currentWaypoint + 1 < count) {
                ++currentWaypoint;
                // The timer is tested after the goal is picked, so zeroing it here plans towards
                // the new waypoint in this same step. At the end of a route that does not loop,
                // the last point stays the goal.
                refreshTimer_ = 0.f;
            } else if (route->loop) {
                currentWaypoint = 0;
                refreshTimer_ = 0.f;
            }
        }
        goal = points[static_cast<std::size_t>(currentWaypoint)];
        return true;
    }
    const GameObject* chased = target.get();
    if (!chased)
        return false;
    goal = chased->transform().position();
    return true;
}

void CarAIDriver::Plan(glm::vec3 from, glm::vec3 goal) {
    path_.clear();
    if (useNavMesh) {
        if (const Navigation* nav = Engine::Current().FindService<Navigation>(); nav && nav->HasMesh()) {
            const NavPath p = nav->mesh().FindPath(from, goal, areaMask, 10.f);
            // The first corner is where the path starts, so it is left out and the front of the
            // list is the next place to steer at.
            if (p.status != NavPathStatus::Invalid && p.corners.size() >= 2)
                path_.assign(p.corners.begin() + 1, p.corners.end());
        }
    }
    // Without a usable mesh path the car heads straight for the goal. The list must not stay
    // empty, because measuring and steering read its front unchecked.
    if (path_.empty())
        path_.push_back(goal);
    plannedGoal_ = goal;
    hasPlan_ = true;
}

void CarAIDriver::Measure(glm::vec3 from, glm::vec3 goal) {
    // Passed corners are dropped, but the last one stays however close it is, so there is still a
    // point to steer at.
    while (path_.size() > 1 && FlatDistance(from, path_.front()) <= kCornerReached)
        path_.erase(path_.begin());
    float length = FlatDistance(from, path_.front());
    for (std::size_t i = 1; i < path_.size(); ++i) length += FlatDistance(path_[i - 1], path_[i]);
    // The goal may have moved since the plan; the last stretch runs straight to where it is now.
    length += FlatDistance(path_.back(), goal);
    pathDistance_ = length;
}

void CarAIDriver::FixedUpdate() {
    CarController* car = car_.get();
    if (!car) {
        car_ = gameObject().GetComponent<CarController>();
        car = car_.get();
        if (!car) {
            if (!warned_)
                Log::Error("{}: CarAIDriver needs a CarController on its object", gameObject().name);
            warned_ = true;
            return;
        }
    }
    // Set again each step, so the car stays marked even if something else cleared the flag.
    car->externalController = true;
    const float dt = Time::fixedDeltaTime();

    glm::vec3 goal;
    if (!Goal(goal)) {
        hasPlan_ = false;
        pathDistance_ = 0.f;
        car->throttleInput = 0.f;
        // Above 2 km/h the foot brake slows the car; at or below that the hand brake takes over
        // and holds it.
        car->brakeInput = car->speed() > 2.f ? 1.f : 0.f;
        car->handbrakeInput = car->speed() > 2.f ? 0.f : 1.f;
        car->steerInput = 0.f;
        OnNavigationStep();
        return;
    }
    const glm::vec3 here = transform().position();
    refreshTimer_ -= dt;
    if (!hasPlan_ || refreshTimer_ <= 0.f || FlatDistance(goal, plannedGoal_) > kReplanDistance) {
        Plan(here, goal);
        refreshTimer_ = pathRefreshInterval;
    }
    Measure(here, goal);

    // Steer at the next corner.
    const glm::vec3 local = transform().InverseTransformPoint(path_.front());
    // In the car's own space this is 0 straight ahead, positive to the right and near 180 behind.
    // With a lock of 30 degrees, a corner 15 degrees to the right gives half steering; the minimum
    // lock of 1 avoids dividing by zero.
    const float angle = glm::degrees(std::atan2(local.x, local.z));
    const float lock = std::max(1.f, car->handling.steerAngle);
    float steer = std::clamp(angle / lock, -1.f, 1.f);

    // Pick a speed: slower through turns, and in follow mode a braking curve to the stopping point.
    float desired = maximumSpeed * (1.f - 0.7f * std::clamp(std::abs(angle) / 90.f, 0.f, 1.f));
    const bool follows = navigationMode == CarAINavigationMode::FollowTarget;
    const bool lastWaypoint = navigationMode == CarAINavigationMode::FollowWaypoints && waypointsContainer &&
                              !waypointsContainer->loop &&
                              currentWaypoint + 1 >= static_cast<int>(waypointsContainer->Points().size());
    if (follows || lastWaypoint) {
        const float left = std::max(0.f, pathDistance_ - (follows ? stopFollowDistance : 0.f));
        // The speed from which steady braking stops within the distance left, v = sqrt(2 * a * d).
        // With 39 m of path and a stop distance of 15, 24 m remain: sqrt(144) = 12 m/s, or 43.2
        // km/h.
        desired = std::min(desired, std::sqrt(2.f * kBrakingDeceleration * left) * 3.6f);
        if (left <= 0.5f)
            desired = 0.f;
    }
    const float speed = car->speed();
    float throttle = std::clamp((desired - speed) / 10.f, 0.f, 1.f);
    // The 3 km/h margin keeps the car from switching between throttle and brake around the wanted
    // speed. For a wanted 50, a speed of 45 gives half throttle, 52 gives neither and 55 gives
    // half brake.
    float brake = speed > desired + 3.f ? std::clamp((speed - desired) / 10.f, 0.f, 1.f) : 0.f;
    float handbrake = 0.f;
    if (desired <= 0.f && speed < 2.f) {
        // Hold still with the hand brake: the foot brake at a standstill would engage reverse.
        throttle = 0.f;
        brake = 0.f;
        handbrake = 1.f;
    }

    // Stuck: pushing hard without moving; back out with the wheels turned the other way.
    if (reverseTimer_ > 0.f) {
        // Full brake at a standstill makes the car reverse, so this overrides the speed control
        // until the time runs out, even if the way ahead has cleared.
        reverseTimer_ -= dt;
        throttle = 0.f;
        brake = 1.f;
        handbrake = 0.f;
        steer = -steer;
    } else if (throttle > 0.5f && speed < 2.f) {
        // Only an unbroken stretch of pushing counts, since any other step sets the timer back to
        // 0. Reversing begins on the step after the limit is reached.
        stuckTimer_ += dt;
        if (stuckTimer_ >= stuckTime) {
            stuckTimer_ = 0.f;
            reverseTimer_ = reverseTime;
        }
    } else {
        stuckTimer_ = 0.f;
    }

    car->throttleInput = throttle;
    car->brakeInput = brake;
    car->handbrakeInput = handbrake;
    car->steerInput = steer;
    car->boostInput = false;

    if (CheckIfStopped && !stopReported_ && StopConditionMet()) {
        // Set before the hook and the event run, so both already see the stop as reported.
        // Enabling the driver again does not clear it.
        stopReported_ = true;
        OnStoppedNearTarget();
        stoppedNearTarget.Raise();
    }
    OnNavigationStep();
}

}  // namespace engine
