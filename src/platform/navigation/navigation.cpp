/*
 * Runs the navigation mesh, the crowd and the registered agents as one frame system of the engine
 * that was current at construction. Agents are held as plain pointers, so each has to unregister
 * before it is destroyed.
 */
#include "platform/navigation/navigation.hpp"

#include <algorithm>

#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/navigation/nav_agent.hpp"

namespace engine {

Navigation::Navigation() : engine_(&Engine::Current()), crowd_(mesh_, kMaxAgents, kMaxAgentRadius) {
    engine_->AddFrameSystem(this);
}

Navigation::~Navigation() {
    engine_->RemoveFrameSystem(this);
    for (NavAgent* agent : agents_) {
        // Agents can outlive this object; without the reset they would keep a dangling pointer.
        agent->navigation_ = nullptr;
        agent->id_ = kNoNavAgent;
    }
}

NavLoadResult Navigation::LoadOrBuild(const NavBuildInput& input, const std::filesystem::path& cachePath) {
    const NavLoadResult result = mesh_.LoadOrBuild(input, cachePath);
    // Asks the mesh itself, not the result, and re-arms the error that FrameStep logs once per
    // spell without a mesh.
    if (mesh_.IsLoaded())
        reportedNoMesh_ = false;
    return result;
}

bool Navigation::Build(const NavBuildInput& input) {
    const bool built = mesh_.Build(input);
    if (mesh_.IsLoaded())
        reportedNoMesh_ = false;
    return built;
}

void Navigation::Clear() {
    mesh_.Clear();
}

void Navigation::Register(NavAgent& agent) {
    // A second entry would push and pull the agent twice a frame.
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end())
        agents_.push_back(&agent);
}

void Navigation::Unregister(NavAgent& agent) {
    std::erase(agents_, &agent);
}

void Navigation::FrameStep(float dt) {
    if (agents_.empty())
        return;
    if (!mesh_.IsLoaded() && !reportedNoMesh_) {
        reportedNoMesh_ = true;
        Log::Error("navigation: no navigation mesh is loaded; {} agents (first on '{}') stand still",
                   agents_.size(), agents_.front()->gameObject().name);
    }
    // Separate passes, so that the crowd advances once, with every agent's input for this frame
    // already in it.
    for (NavAgent* agent : agents_) agent->PushToCrowd(crowd_);
    crowd_.Update(dt);
    for (NavAgent* agent : agents_) agent->PullFromCrowd(crowd_);
}

}  // namespace engine
