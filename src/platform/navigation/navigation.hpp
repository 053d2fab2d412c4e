#pragma once

#include <filesystem>
#include <vector>

#include "platform/engine.hpp"
#include "platform/navigation/nav_crowd.hpp"
#include "platform/navigation/nav_mesh.hpp"

namespace engine {

class NavAgent;

/// The navigation of the running game: the loaded navigation mesh and the crowd of NavAgents walking on
/// it. Reach it as `Engine::Current().Service<Navigation>()`; the gameplay scene gives it its mesh when it
/// loads (`LoadOrBuild`), and the mesh stays until replaced or cleared.
///
/// Each frame, after the behaviours' Update, it takes the agents' new settings and teleports, advances
/// the crowd by the scaled frame time and moves the agents' objects.
class Navigation : public FrameSystem {
public:
    static constexpr int kMaxAgents = 256;
    static constexpr float kMaxAgentRadius = 1.0f;

    /// Registers with the current engine as a frame system.
    Navigation();
    ~Navigation() override;
    // Agents and the engine hold its address. Deleted on purpose.
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    /// The mesh queries go to; empty until a scene provides one.
    [[nodiscard]] NavMesh& mesh() { return mesh_; }
    [[nodiscard]] const NavMesh& mesh() const { return mesh_; }
    [[nodiscard]] NavCrowd& crowd() { return crowd_; }
    [[nodiscard]] bool HasMesh() const { return mesh_.IsLoaded(); }

    /// Gives the scene's mesh: from the cache at `cachePath` when it matches `input`, else built (see
    /// NavMesh::LoadOrBuild). Agents already walking move over to the new mesh.
    NavLoadResult LoadOrBuild(const NavBuildInput& input, const std::filesystem::path& cachePath);
    /// Builds the scene's mesh without a cache.
    bool Build(const NavBuildInput& input);
    /// Drops the mesh; agents stand still until another one is given.
    void Clear();

    void FrameStep(float dt) override;

    // Engine-internal, called by NavAgent while it is enabled.
    void Register(NavAgent& agent);
    void Unregister(NavAgent& agent);
    [[nodiscard]] int agentCount() const { return static_cast<int>(agents_.size()); }

private:
    Engine* engine_;
    NavMesh mesh_;
    NavCrowd crowd_;
    std::vector<NavAgent*> agents_;
    bool reportedNoMesh_ = false;
};

}  // namespace engine
