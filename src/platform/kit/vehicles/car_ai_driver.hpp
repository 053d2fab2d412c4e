#pragma once

#include <glm/glm.hpp>

#include <vector>

#include "platform/behaviour.hpp"
#include "platform/event.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

class CarController;

/// A route for AI drivers: `points` (world positions) or, when empty, the positions of the object's
/// children in order.
class CarAIWaypoints : public Behaviour {
    GANGCITY_TYPE(CarAIWaypoints)
    std::vector<glm::vec3> points;
    /// After the last point the route starts over at the first; otherwise the driver stops there.
    bool loop = true;

    /// The route's points, world positions.
    [[nodiscard]] std::vector<glm::vec3> Points() const;
};

/// How an AI driver picks where it goes.
enum class CarAINavigationMode {
    FollowWaypoints = 0,  ///< drive the route of `waypointsContainer`
    ChaseTarget = 1,      ///< drive at the target without stopping
    FollowTarget = 2,     ///< drive to the target and stop `stopFollowDistance` short of it
};

/// The car physics component's AI driver: steers, accelerates and brakes the CarController on its object
/// (which it marks as externally controlled) towards waypoints or a target, along a path over the
/// navigation mesh when one is loaded (straight at the goal otherwise). A car that stays stuck reverses
/// out for a moment.
///
/// Every physics tick (a navigation step) it measures the remaining path length to its goal. Once
/// `CheckIfStopped` is set, the first step in which the target has a Rigidbody (on its object or above),
/// lies within `stopFollowDistance` along the path and moves slower than `targetStoppedSpeed` reports the
/// stop: `OnStoppedNearTarget` runs and `stoppedNearTarget` is raised, once.
class CarAIDriver : public Behaviour {
    GANGCITY_TYPE(CarAIDriver)
    CarAINavigationMode navigationMode = CarAINavigationMode::ChaseTarget;
    Ref<GameObject> target;
    Ref<CarAIWaypoints> waypointsContainer;
    int currentWaypoint = 0;
    /// A waypoint counts as reached this close, metres.
    float nextWaypointPassRadius = 8.f;
    /// Metres of path short of the target where a following driver stops.
    float stopFollowDistance = 15.f;
    /// km/h.
    float maximumSpeed = 90.f;
    /// Plan over the navigation mesh when one is loaded.
    bool useNavMesh = true;
    int areaMask = -1;
    /// Seconds between path searches.
    float pathRefreshInterval = 0.5f;
    /// Arms the stop check.
    bool CheckIfStopped = false;
    /// m/s below which the target counts as standing still.
    float targetStoppedSpeed = 0.1f;
    /// Seconds of pushing without moving before the driver reverses, and how long it reverses.
    float stuckTime = 3.f;
    float reverseTime = 1.5f;

    /// Raised once, in the navigation step in which the armed stop check first holds.
    Event stoppedNearTarget;

    /// Path length from the car to its goal as of the last navigation step, metres (0 without a goal).
    [[nodiscard]] float pathDistance() const { return pathDistance_; }
    /// The planned corners still ahead (the goal last).
    [[nodiscard]] const std::vector<glm::vec3>& path() const { return path_; }
    /// Whether the stop check's condition holds now (armed or not).
    [[nodiscard]] bool StopConditionMet() const;
    /// True once the stop has been reported.
    [[nodiscard]] bool stopReported() const { return stopReported_; }
    /// True while the driver backs out of a stuck position.
    [[nodiscard]] bool reversing() const { return reverseTimer_ > 0.f; }
    /// Plans again at the next step (after the target or route changed).
    void RefreshPath() { refreshTimer_ = 0.f; }

    void OnEnable() override;
    void FixedUpdate() override;

protected:
    /// Runs at the end of every navigation step (the game's extensions hook in here).
    virtual void OnNavigationStep() {}
    /// Runs once when the armed stop check first holds.
    virtual void OnStoppedNearTarget() {}

private:
    [[nodiscard]] bool Goal(glm::vec3& goal);
    void Plan(glm::vec3 from, glm::vec3 goal);
    void Measure(glm::vec3 from, glm::vec3 goal);

    Ref<CarController> car_;
    std::vector<glm::vec3> path_;
    glm::vec3 plannedGoal_{0.f};
    bool hasPlan_ = false;
    float pathDistance_ = 0.f;
    float refreshTimer_ = 0.f;
    float stuckTimer_ = 0.f;
    float reverseTimer_ = 0.f;
    bool stopReported_ = false;
    bool warned_ = false;
};

}  // namespace engine
