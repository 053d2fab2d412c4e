#pragma once

#include <glm/glm.hpp>

#include <cstdint>

#include "platform/behaviour.hpp"
#include "platform/navigation/nav_crowd.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Navigation;

/// Walks its object over the navigation mesh to a destination, steering around other agents, and stops
/// within `stoppingDistance` of it. While enabled it is an agent of the Navigation service's crowd; the
/// service moves the object's transform every frame after Update (and turns it to face where it goes,
/// unless `updateRotation` is off). Moving the transform from outside teleports the agent there.
///
/// Fields take effect on the next frame. Without a navigation mesh the agent stands still (the service
/// says so once in the log) and starts walking when a mesh arrives.
class NavAgent : public Behaviour {
    GANGCITY_TYPE(NavAgent)
    /// Top speed, m/s.
    float speed = 3.5f;
    /// m/s².
    float acceleration = 8.0f;
    /// The agent stops once its path is this short, metres.
    float stoppingDistance = 0.0f;
    /// Size, metres (at most Navigation::kMaxAgentRadius).
    float radius = 0.4f;
    float height = 1.8f;
    /// Areas it may walk on: bit i admits area index i (NavMesh::GetAreaFromName).
    int areaMask = NavMesh::kAllAreas;
    /// Turn the object to face its direction of travel.
    bool updateRotation = true;

    ~NavAgent() override;

    /// Heads for the mesh point nearest `target` (world space). False when there is no mesh point within
    /// NavCrowd::kDestinationSearch metres, no mesh, or the agent is not enabled (the destination is then
    /// kept and tried again when it is).
    bool SetDestination(glm::vec3 target);
    /// The destination last set (the object's position when none is).
    [[nodiscard]] glm::vec3 destination() const;
    /// Forgets the destination; the agent slows to a stop.
    void ResetPath();
    /// Moves the object and the agent to `position` at once; the destination is kept. False when no mesh
    /// is near `position`.
    bool Warp(glm::vec3 position);

    /// Path length still to walk, metres (see NavCrowd::RemainingDistance): 0 without a destination,
    /// infinity when it cannot be reached.
    [[nodiscard]] float remainingDistance() const;
    /// True once within `stoppingDistance` of the destination.
    [[nodiscard]] bool isStopped() const;
    [[nodiscard]] bool hasPath() const;
    [[nodiscard]] bool pathPending() const;
    [[nodiscard]] bool isOnNavMesh() const;
    /// m/s, world space.
    [[nodiscard]] glm::vec3 velocity() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Navigation;

    [[nodiscard]] NavAgentParams CurrentParams() const;
    /// Before the crowd step: new field values and outside moves of the transform reach the crowd.
    void PushToCrowd(NavCrowd& crowd);
    /// After the crowd step: the transform follows the agent.
    void PullFromCrowd(NavCrowd& crowd);
    void Detach();

    Navigation* navigation_ = nullptr;
    NavAgentId id_ = kNoNavAgent;
    NavAgentParams pushed_;
    std::uint64_t writtenVersion_ = 0;
    bool hasDestination_ = false;
    glm::vec3 destination_{0.0f};
};

}  // namespace engine
