#pragma once

#include <glm/glm.hpp>

#include "platform/navigation/nav_build_input.hpp"
#include "platform/navigation/nav_mesh.hpp"

namespace engine::nav_test {

// A 100 m x 100 m square at y = 0:
//   ground (area Walkable) everywhere except
//   - a road strip (area Road) across the whole square at 45 <= x <= 55,
//   - a hole (no geometry) at 10..20 x 10..20,
//   - a wall 3 m high at 70..72 x 20..80 (no ground under it).
// Walkable space keeps 0.6 m (two cells) from edges, the hole and the wall; ground and road meet without
// a gap.
inline constexpr float kRoadMinX = 45.0f;
inline constexpr float kRoadMaxX = 55.0f;
inline constexpr float kWallMinX = 70.0f;
inline constexpr float kWallMaxX = 72.0f;
inline constexpr float kWallMinZ = 20.0f;
inline constexpr float kWallMaxZ = 80.0f;
inline constexpr glm::vec3 kHoleCenter{15.0f, 0.0f, 15.0f};

inline NavBuildInput TestWorld() {
    NavBuildInput input;
    const int ground = NavMesh::kWalkable;
    input.AddGround(0, 0, 10, 100, 0, ground);
    input.AddGround(10, 0, 20, 10, 0, ground);
    input.AddGround(10, 20, 20, 100, 0, ground);
    input.AddGround(20, 0, kRoadMinX, 100, 0, ground);
    input.AddGround(kRoadMinX, 0, kRoadMaxX, 100, 0, NavMesh::kRoad);
    input.AddGround(kRoadMaxX, 0, kWallMinX, 100, 0, ground);
    input.AddGround(kWallMinX, 0, kWallMaxX, kWallMinZ, 0, ground);
    input.AddGround(kWallMinX, kWallMaxZ, kWallMaxX, 100, 0, ground);
    input.AddGround(kWallMaxX, 0, 100, 100, 0, ground);
    input.AddBox({kWallMinX, 0, kWallMinZ}, {kWallMaxX, 3, kWallMaxZ});
    return input;
}

inline bool InWall(glm::vec3 p, float margin = 0.0f) {
    return p.x > kWallMinX - margin && p.x < kWallMaxX + margin && p.z > kWallMinZ - margin &&
           p.z < kWallMaxZ + margin;
}

inline bool OnRoadStrip(glm::vec3 p, float margin = 0.0f) {
    return p.x > kRoadMinX + margin && p.x < kRoadMaxX - margin;
}

}  // namespace engine::nav_test
