/*
 * Runs agents on a navigation mesh through Detour's crowd and reduces its state to one goal per
 * agent: none, moving, arrived or failed. `agents_` is the lasting record; the Detour crowd is
 * rebuilt from it when the mesh's generation changes, which Sync detects. Place puts an agent into
 * the crowd and Request then gives it a target, in that order, because a newly placed agent has
 * none. Update advances the crowd in slices and looks for arrivals after each. An index of -1
 * marks an agent that is on record but not in the Detour crowd.
 */
#include "platform/navigation/nav_crowd.hpp"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.hpp"

namespace engine {
namespace {

// Longest single crowd step; longer frames are split so agents do not tunnel through each other.
constexpr float kMaxStep = 0.05f;
constexpr int kMaxSteps = 10;
// Detour's steering slows down smoothly and only approaches the end point; this close counts as there.
constexpr float kArriveEpsilon = 0.05f;
// Detour's steering slows an agent down within this many radii of the end of its path.
constexpr float kSlowDownRadii = 2.0f;

constexpr unsigned char kSteering = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
// The final approach goes straight at the end point: velocity-obstacle avoidance treats the mesh's edges
// as walls to keep away from, so it would hold an agent short of an end point on the edge of the walkable
// space, where every destination off that space is snapped to.
constexpr unsigned char kFinalApproach = kSteering & ~DT_CROWD_OBSTACLE_AVOIDANCE;

glm::vec3 ToVec(const float* p) {
    return {p[0], p[1], p[2]};
}

bool Pending(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// The finite check comes first because NaN would pass the comparison. A value equal to `min` is
// kept: with a minimum of 0, a speed of 0 stays 0 while -1 becomes the fallback.
float OrDefault(float value, float fallback, float min) {
    if (!std::isfinite(value) || value < min)
        return fallback;
    return value;
}

}  // namespace

// Memory from dtAllocCrowd must go back through Detour's own free function, not `delete`.
void NavCrowd::CrowdDeleter::operator()(dtCrowd* crowd) const {
    dtFreeCrowd(crowd);
}

NavCrowd::NavCrowd(NavMesh& mesh, int maxAgents, float maxAgentRadius)
    : mesh_(mesh),
      maxAgents_(std::max(1, maxAgents)),
      maxAgentRadius_(std::isfinite(maxAgentRadius) && maxAgentRadius > 0.0f ? maxAgentRadius : 1.0f) {
    meshGeneration_ = mesh_.generation();
    Attach();
}

NavCrowd::~NavCrowd() = default;

// Positions are saved before Attach destroys the old crowd, since the live ones exist only there;
// without this, agents would jump back to where they were last placed.
void NavCrowd::Sync() {
    if (mesh_.generation() == meshGeneration_)
        return;
    // Detour's agents live in the crowd's own memory, so reading them is safe even though the mesh they
    // walked on may already be gone.
    if (crowd_)
        for (auto& [id, agent] : agents_)
            if (agent.index >= 0)
                agent.position = ToVec(crowd_->getAgent(agent.index)->npos);
    meshGeneration_ = mesh_.generation();
    Attach();
}

// Builds a crowd for the present mesh and puts the recorded agents back. Moving and failed goals
// are requested again, as a new mesh may reach what the old one could not; arrived agents stay
// arrived. Without a mesh, or if the setup fails, the agents remain on record with index -1.
void NavCrowd::Attach() {
    crowd_.reset();
    filterMasks_.clear();
    // Old indices belong to the destroyed crowd; left in place, they would make Place remove some
    // other agent from the new one.
    for (auto& [id, agent] : agents_) agent.index = -1;
    if (!mesh_.IsLoaded())
        return;

    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(maxAgents_, maxAgentRadius_, mesh_.detourMesh())) {
        Log::Error("navigation crowd: cannot set up {} agents on the mesh", maxAgents_);
        return;
    }
    // Starts from Detour's preset so that only four values differ. Place gives every agent type 0,
    // so this set applies to all of them.
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 7;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &avoidance);
    // Must happen before the calls below, which work on `crowd_`.
    crowd_ = std::move(crowd);
    (void)FilterFor(NavMesh::kAllAreas);

    for (auto& [id, agent] : agents_) {
        (void)Place(agent, agent.position);
        if (agent.goal == Goal::Moving || agent.goal == Goal::Failed)
            Request(agent);
    }
}

// Returns the filter slot for a mask, reusing the slot of an equal mask because Detour has only a
// fixed number of them. Slots are not released until Attach starts over. Attach claims slot 0 for
// all areas first, which is why 0 is the fallback when they run out.
int NavCrowd::FilterFor(int areaMask) {
    // Detour's polygon flags are 16 bits wide, so higher bits are cut off: a mask of -1 becomes
    // 0xffff.
    const int flags = static_cast<int>(static_cast<unsigned int>(areaMask) & 0xffffu);
    for (std::size_t i = 0; i < filterMasks_.size(); ++i)
        if (filterMasks_[i] == flags)
            return static_cast<int>(i);
    if (filterMasks_.size() >= static_cast<std::size_t>(DT_CROWD_MAX_QUERY_FILTER_TYPE)) {
        Log::Error("navigation crowd: more than {} different area masks; mask {} walks on all areas",
                   DT_CROWD_MAX_QUERY_FILTER_TYPE, areaMask);
        return 0;
    }
    const int slot = static_cast<int>(filterMasks_.size());
    filterMasks_.push_back(flags);
    dtQueryFilter* filter = crowd_->getEditableFilter(slot);
    filter->setIncludeFlags(static_cast<unsigned short>(flags));
    filter->setExcludeFlags(0);
    return slot;
}

// Removes the agent from the crowd and adds it anew, which drops its path and target; callers that
// want it to keep walking must call Request afterwards. Returns true only if a mesh point was
// found and Detour took the agent. Without a mesh point it is still added, at the position as
// given.
bool NavCrowd::Place(Agent& agent, glm::vec3 position) {
    if (crowd_ && agent.index >= 0)
        crowd_->removeAgent(agent.index);
    agent.index = -1;
    agent.position = position;
    if (!crowd_)
        return false;

    const NavAgentParams& p = agent.params;
    // The search grows with the agent but never falls below 2 m: a radius of 0.4 gives 2 m, a
    // radius of 1 gives 4 m.
    const float reach = std::max(2.0f, p.radius * 4.0f);
    const auto snapped = mesh_.FindNearest(position, glm::vec3(reach, std::max(2.0f, p.height), reach),
                                           std::numeric_limits<float>::max(), p.areaMask);
    if (snapped)
        agent.position = snapped->position;

    dtCrowdAgentParams params{};
    params.radius = p.radius;
    params.height = p.height;
    params.maxAcceleration = p.acceleration;
    params.maxSpeed = p.speed;
    params.collisionQueryRange = p.radius * 12.0f;
    params.pathOptimizationRange = p.radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = kSteering;
    // Mirrors the flags set above. A stale true would mislead SteerFinalApproaches about which
    // flags the agent has.
    agent.finalApproach = false;
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = static_cast<unsigned char>(FilterFor(p.areaMask));
    agent.index = crowd_->addAgent(&agent.position.x, &params);
    return agent.index >= 0 && snapped.has_value();
}

// Assumes failure and switches to Moving only at the end, so each early return leaves the goal
// Failed and Attach or Warp can try again.
void NavCrowd::Request(Agent& agent) {
    agent.goal = Goal::Failed;
    if (!crowd_ || agent.index < 0)
        return;
    // Drops the old target first, so that a failed request does not leave the agent walking to its
    // former destination.
    crowd_->resetMoveTarget(agent.index);
    if (crowd_->getAgent(agent.index)->state == DT_CROWDAGENT_STATE_INVALID)
        return;
    const auto target = mesh_.FindNearest(agent.destination, glm::vec3(kDestinationSearch),
                                          kDestinationSearch, agent.params.areaMask);
    if (!target || !crowd_->requestMoveTarget(agent.index, target->ref, &target->position.x))
        return;
    agent.goal = Goal::Moving;
    // The snapped point, not the requested one; remaining distances are measured to it.
    agent.target = target->position;
    agent.targetRef = target->ref;
}

NavAgentId NavCrowd::AddAgent(glm::vec3 position, const NavAgentParams& params) {
    Sync();
    if (static_cast<int>(agents_.size()) >= maxAgents_) {
        Log::Error("navigation crowd: full ({} agents); agent not added", maxAgents_);
        return kNoNavAgent;
    }
    // Ids count up and are not handed back on removal, so a stale id does not reach a newer agent.
    const NavAgentId id = nextId_++;
    Agent& agent = agents_[id];
    agent.position = position;
    // Comes before Place, which reads the corrected parameters from the record.
    SetParams(id, params);
    (void)Place(agent, position);
    return id;
}

void NavCrowd::RemoveAgent(NavAgentId id) {
    auto it = agents_.find(id);
    if (it == agents_.end())
        return;
    if (crowd_ && it->second.index >= 0)
        crowd_->removeAgent(it->second.index);
    agents_.erase(it);
}

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
    Sync();
    Agent* agent = Find(id);
    if (!agent)
        return;
    const NavAgentParams defaults;
    NavAgentParams p = params;
    p.radius = OrDefault(p.radius, defaults.radius, 0.01f);
    // Tested after the default is filled in, so a default wider than the crowd allows is narrowed
    // as well.
    if (p.radius > maxAgentRadius_) {
        Log::Error("navigation crowd: agent radius {} m is wider than the crowd's {} m; narrowed", p.radius,
                   maxAgentRadius_);
        p.radius = maxAgentRadius_;
    }
    p.height = OrDefault(p.height, defaults.height, 0.01f);
    p.speed = OrDefault(p.speed, defaults.speed, 0.0f);
    p.acceleration = OrDefault(p.acceleration, defaults.acceleration, 0.0f);
    p.stoppingDistance = OrDefault(p.stoppingDistance, defaults.stoppingDistance, 0.0f);
    const bool maskChanged = p.areaMask != agent->params.areaMask;
    agent->params = p;
    if (!crowd_ || agent->index < 0)
        return;
    // Starts from the live parameters so that the steering flags, separation weight and avoidance
    // type survive the update.
    dtCrowdAgentParams detour = crowd_->getAgent(agent->index)->params;
    detour.radius = p.radius;
    detour.height = p.height;
    detour.maxAcceleration = p.acceleration;
    detour.maxSpeed = p.speed;
    detour.collisionQueryRange = p.radius * 12.0f;
    detour.pathOptimizationRange = p.radius * 30.0f;
    detour.queryFilterType = static_cast<unsigned char>(FilterFor(p.areaMask));
    crowd_->updateAgentParameters(agent->index, &detour);
    // The current path was requested under the old mask and may cross areas now barred.
    if (maskChanged && agent->goal == Goal::Moving)
        Request(*agent);
}

const NavAgentParams* NavCrowd::Params(NavAgentId id) const {
    const Agent* agent = Find(id);
    return agent ? &agent->params : nullptr;
}

bool NavCrowd::SetDestination(NavAgentId id, glm::vec3 destination) {
    Sync();
    Agent* agent = Find(id);
    if (!agent)
        return false;
    agent->destination = destination;
    Request(*agent);
    // True means a target was found and the request accepted; the path search may still fail
    // later, which CheckArrivals picks up.
    return agent->goal == Goal::Moving;
}

void NavCrowd::ResetPath(NavAgentId id) {
    Sync();
    Agent* agent = Find(id);
    if (!agent)
        return;
    agent->goal = Goal::None;
    if (crowd_ && agent->index >= 0)
        crowd_->resetMoveTarget(agent->index);
}

bool NavCrowd::Warp(NavAgentId id, glm::vec3 position) {
    Sync();
    Agent* agent = Find(id);
    if (!agent)
        return false;
    const bool placed = Place(*agent, position);
    // Place has discarded the target, so any goal is requested again. Even an agent that had
    // arrived sets off for its destination from the new position.
    if (agent->goal != Goal::None)
        Request(*agent);
    return placed;
}

void NavCrowd::Update(float dt) {
    Sync();
    if (!crowd_ || !std::isfinite(dt) || dt <= 0.0f)
        return;
    // A frame of 0.12 s becomes 3 steps of 0.04 s. Beyond 0.5 s the count stays at 10 and the
    // steps grow instead: 1 s gives 10 steps of 0.1 s.
    const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, kMaxSteps);
    const float step = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        // Runs before the step so that the new flags already steer it; arrivals are checked
        // afterwards, on the positions the step produced.
        SteerFinalApproaches();
        crowd_->update(step, nullptr);
        CheckArrivals();
    }
}

void NavCrowd::SteerFinalApproaches() {
    for (auto& [id, agent] : agents_) {
        if (agent.index < 0)
            continue;
        const dtCrowdAgent* ag = crowd_->getAgent(agent.index);
        bool final = false;
        // Only when the last known corner is the end of the path does CornerDistance give the
        // length still to walk. A radius of 0.4 m starts the final approach at 0.8 m.
        if (agent.goal == Goal::Moving && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
            final = CornerDistance(agent) <= ag->params.radius * kSlowDownRadii;
        // Parameters are rewritten only when the agent crosses the boundary, in either direction.
        if (final == agent.finalApproach)
            continue;
        dtCrowdAgentParams params = ag->params;
        params.updateFlags = final ? kFinalApproach : kSteering;
        crowd_->updateAgentParameters(agent.index, &params);
        agent.finalApproach = final;
    }
}

void NavCrowd::CheckArrivals() {
    for (auto& [id, agent] : agents_) {
        if (agent.goal != Goal::Moving || agent.index < 0)
            continue;
        const dtCrowdAgent* ag = crowd_->getAgent(agent.index);
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            agent.goal = Goal::Failed;
            continue;
        }
        // A path ending on another polygon than the target's is partial; reaching its end does not
        // count as arrival, so the goal stays Moving.
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getLastPoly() != ag->targetRef)
            continue;
        // Only a corner list that reaches the end of the path tells the whole remaining length.
        const bool endInSight =
            ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
        if (!endInSight)
            continue;
        // With a stopping distance of 0 the agent arrives at 0.05 m; with 2 it arrives at 2 m.
        if (CornerDistance(agent) <= std::max(agent.params.stoppingDistance, kArriveEpsilon)) {
            // Clears Detour's target so the agent stops steering. From here on `goal` alone
            // remembers the arrival.
            crowd_->resetMoveTarget(agent.index);
            agent.goal = Goal::Arrived;
        }
    }
}

// Adds up the legs from the agent through its known corners. If these do not reach the end of the
// path, the rest counts as a straight line to the corridor's target, so the result can be too
// short: legs of 3 m and 4 m plus 5 m straight give 12 m. The agent must be in the crowd.
float NavCrowd::CornerDistance(const Agent& agent) const {
    const dtCrowdAgent* ag = crowd_->getAgent(agent.index);
    glm::vec3 from = ToVec(ag->npos);
    float distance = 0.0f;
    for (int i = 0; i < ag->ncorners; ++i) {
        const glm::vec3 corner = ToVec(&ag->cornerVerts[i * 3]);
        distance += glm::distance(from, corner);
        from = corner;
    }
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        distance += glm::distance(from, ToVec(ag->corridor.getTarget()));
    return distance;
}

glm::vec3 NavCrowd::Position(NavAgentId id) const {
    const Agent* agent = Find(id);
    if (!agent)
        return glm::vec3(0.0f);
    if (crowd_ && agent->index >= 0)
        return ToVec(crowd_->getAgent(agent->index)->npos);
    // The last recorded position serves while there is no crowd to ask.
    return agent->position;
}

glm::vec3 NavCrowd::Velocity(NavAgentId id) const {
    const Agent* agent = Find(id);
    if (!agent || !crowd_ || agent->index < 0)
        return glm::vec3(0.0f);
    return ToVec(crowd_->getAgent(agent->index)->vel);
}

std::optional<glm::vec3> NavCrowd::Destination(NavAgentId id) const {
    const Agent* agent = Find(id);
    if (!agent || agent->goal == Goal::None)
        return std::nullopt;
    return agent->destination;
}

// The goal decides first, because Detour's path data means something only while moving. Until a
// path is ready, the straight line to the snapped target stands in for its length.
float NavCrowd::RemainingDistance(NavAgentId id) const {
    const Agent* agent = Find(id);
    if (!agent)
        return 0.0f;
    switch (agent->goal) {
        case Goal::None:
            return 0.0f;
        case Goal::Failed:
            return std::numeric_limits<float>::infinity();
        case Goal::Arrived:
            return glm::distance(Position(id), agent->target);
        case Goal::Moving:
            break;
    }
    if (!crowd_ || agent->index < 0)
        return glm::distance(agent->position, agent->target);
    const dtCrowdAgent* ag = crowd_->getAgent(agent->index);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getPathCount() == 0)
        return glm::distance(ToVec(ag->npos), agent->target);
    return CornerDistance(*agent);
}

bool NavCrowd::HasPath(NavAgentId id) const {
    const Agent* agent = Find(id);
    if (!agent)
        return false;
    // CheckArrivals has already cleared Detour's target, so the state test below would deny the
    // path.
    if (agent->goal == Goal::Arrived)
        return true;
    return agent->goal == Goal::Moving && crowd_ && agent->index >= 0 &&
           crowd_->getAgent(agent->index)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavCrowd::PathPending(NavAgentId id) const {
    const Agent* agent = Find(id);
    return agent && agent->goal == Goal::Moving && crowd_ && agent->index >= 0 &&
           Pending(crowd_->getAgent(agent->index)->targetState);
}

// Detour can return a valid path that ends at the nearest polygon it could reach; comparing the
// last polygon with the requested one reveals that.
bool NavCrowd::IsPathPartial(NavAgentId id) const {
    const Agent* agent = Find(id);
    if (!agent || agent->goal != Goal::Moving || !crowd_ || agent->index < 0)
        return false;
    const dtCrowdAgent* ag = crowd_->getAgent(agent->index);
    return ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getLastPoly() != ag->targetRef;
}

// Reports arrival, not lack of speed: an agent standing still without a destination gives false.
bool NavCrowd::IsStopped(NavAgentId id) const {
    const Agent* agent = Find(id);
    return agent && agent->goal == Goal::Arrived;
}

// Detour marks an agent that has no polygon under it as invalid, so being in the crowd is not
// enough.
bool NavCrowd::IsOnMesh(NavAgentId id) const {
    const Agent* agent = Find(id);
    return agent && crowd_ && agent->index >= 0 &&
           crowd_->getAgent(agent->index)->state != DT_CROWDAGENT_STATE_INVALID;
}

NavCrowd::Agent* NavCrowd::Find(NavAgentId id) {
    auto it = agents_.find(id);
    return it == agents_.end() ? nullptr : &it->second;
}

const NavCrowd::Agent* NavCrowd::Find(NavAgentId id) const {
    auto it = agents_.find(id);
    return it == agents_.end() ? nullptr : &it->second;
}

}  // namespace engine
