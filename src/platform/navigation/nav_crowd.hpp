#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/navigation/nav_mesh.hpp"

class dtCrowd;

namespace engine {

/// How one crowd agent moves. Lengths in metres, speed in m/s, acceleration in m/s².
struct NavAgentParams {
    float radius = 0.4f;
    float height = 1.8f;
    float speed = 3.5f;
    float acceleration = 8.0f;
    /// The agent stops once its remaining path is this short.
    float stoppingDistance = 0.0f;
    /// Areas the agent may walk on (see NavMesh).
    int areaMask = NavMesh::kAllAreas;
};

/// Names an agent of a crowd; 0 is never an agent. Ids are not reused, so a removed agent's id stays
/// invalid.
using NavAgentId = std::uint32_t;
inline constexpr NavAgentId kNoNavAgent = 0;

/// Agents walking over a NavMesh with Detour's crowd: path following, steering around each other
/// (velocity-obstacle avoidance and separation), stopping at a stopping distance.
///
/// The mesh must outlive the crowd. When the mesh is rebuilt, loaded or cleared, the crowd notices on its
/// next call and puts its agents on the new mesh where they stood, heading for the same destinations.
/// Main thread only.
class NavCrowd {
public:
    /// `maxAgents` agents at once, none wider than `maxAgentRadius` metres (wider ones are narrowed,
    /// with a log line).
    explicit NavCrowd(NavMesh& mesh, int maxAgents = 128, float maxAgentRadius = 1.0f);
    ~NavCrowd();
    // Detour's crowd keeps pointers into itself. Deleted on purpose.
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    /// Adds an agent standing at `position` (moved onto the mesh nearby). Returns kNoNavAgent, with a log
    /// line, when the crowd is full. An agent far from the mesh is kept but stands still (IsOnMesh false).
    NavAgentId AddAgent(glm::vec3 position, const NavAgentParams& params);
    /// Removes the agent; unknown ids are ignored.
    void RemoveAgent(NavAgentId id);
    [[nodiscard]] bool Contains(NavAgentId id) const { return agents_.count(id) != 0; }
    [[nodiscard]] int agentCount() const { return static_cast<int>(agents_.size()); }

    /// Changes speed, acceleration, size, stopping distance and area mask; the path is kept.
    void SetParams(NavAgentId id, const NavAgentParams& params);
    [[nodiscard]] const NavAgentParams* Params(NavAgentId id) const;

    /// Heads for the mesh point nearest `destination` (within `kDestinationSearch` metres). False, and the
    /// agent stops, when there is none or the agent is not on the mesh.
    bool SetDestination(NavAgentId id, glm::vec3 destination);
    /// Forgets the destination; the agent slows to a stop.
    void ResetPath(NavAgentId id);
    /// Moves the agent to `position` at once (onto the mesh nearby), keeping its destination. False when
    /// no mesh is near.
    bool Warp(NavAgentId id, glm::vec3 position);

    /// Advances every agent by `dt` seconds (long frames run as several steps). Does nothing for dt <= 0.
    void Update(float dt);

    /// Feet position on the mesh.
    [[nodiscard]] glm::vec3 Position(NavAgentId id) const;
    /// Current velocity, m/s.
    [[nodiscard]] glm::vec3 Velocity(NavAgentId id) const;
    /// The requested destination, if any.
    [[nodiscard]] std::optional<glm::vec3> Destination(NavAgentId id) const;
    /// Path length still to walk, metres: exact over the next corners, plus a straight line beyond them.
    /// 0 without a destination; the straight line to it while the path is being planned; infinity when
    /// the destination could not be reached at all.
    [[nodiscard]] float RemainingDistance(NavAgentId id) const;
    /// True while the agent has a path to its destination (also once it has stopped there).
    [[nodiscard]] bool HasPath(NavAgentId id) const;
    /// True while the path to the destination is still being planned.
    [[nodiscard]] bool PathPending(NavAgentId id) const;
    /// True when the best path ends short of the destination (unreachable, or beyond one search).
    [[nodiscard]] bool IsPathPartial(NavAgentId id) const;
    /// True once the agent came within its stopping distance of the destination; false again on a new one.
    [[nodiscard]] bool IsStopped(NavAgentId id) const;
    /// False when the agent stands off the mesh and cannot move.
    [[nodiscard]] bool IsOnMesh(NavAgentId id) const;

    /// Snap distance of destinations, metres.
    static constexpr float kDestinationSearch = 5.0f;

private:
    struct CrowdDeleter {
        void operator()(dtCrowd* crowd) const;
    };
    enum class Goal { None, Moving, Arrived, Failed };
    struct Agent {
        int index = -1;  // slot in Detour's crowd; -1 when not in it
        NavAgentParams params;
        glm::vec3 position{0.0f};  // where the agent stands when it is not in the crowd
        Goal goal = Goal::None;
        glm::vec3 destination{0.0f};
        glm::vec3 target{0.0f};  // destination on the mesh
        std::uint32_t targetRef = 0;
        bool finalApproach = false;  // steering straight at the end of the path (see SteerFinalApproaches)
    };

    void Sync();
    void Attach();
    [[nodiscard]] int FilterFor(int areaMask);
    [[nodiscard]] bool Place(Agent& agent, glm::vec3 position);
    void Request(Agent& agent);
    void CheckArrivals();
    /// Agents within their slow-down range of the end of their path go straight for it; the others steer
    /// around agents and walls.
    void SteerFinalApproaches();
    [[nodiscard]] float CornerDistance(const Agent& agent) const;
    [[nodiscard]] Agent* Find(NavAgentId id);
    [[nodiscard]] const Agent* Find(NavAgentId id) const;

    NavMesh& mesh_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    std::uint32_t meshGeneration_ = 0;
    int maxAgents_;
    float maxAgentRadius_;
    std::map<NavAgentId, Agent> agents_;
    NavAgentId nextId_ = 1;
    std::vector<int> filterMasks_;  // area mask of each of Detour's query filter slots
};

}  // namespace engine
