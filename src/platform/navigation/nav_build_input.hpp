#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace engine {

/// How the navigation mesh is voxelised and which agent it is carved for. Lengths in metres, angles in
/// degrees. The defaults suit people in a 1 km x 1 km city: 0.3 m cells, 64 m tiles.
struct NavBuildSettings {
    /// Horizontal size of a voxel; smaller is finer and slower (build time grows with its inverse square).
    float cellSize = 0.3f;
    /// Vertical size of a voxel.
    float cellHeight = 0.2f;
    /// Walkable space is kept this far from walls and edges.
    float agentRadius = 0.4f;
    /// Minimum free height above a walkable surface.
    float agentHeight = 1.8f;
    /// Highest step (kerb, stair) an agent walks up.
    float agentMaxClimb = 0.4f;
    /// Steepest walkable slope; steeper triangles become obstacles.
    float agentMaxSlope = 45.0f;
    /// Edge of a square build tile. Tiles build independently (in parallel) and keep polygon ids small.
    float tileSize = 64.0f;
    /// Longest polygon border edge.
    float edgeMaxLength = 12.0f;
    /// How far a simplified border may stray from the voxel outline, in cells.
    float edgeMaxError = 1.3f;
    /// Islands smaller than this side length squared (in cells) are dropped.
    int regionMinSize = 8;
    /// Regions smaller than this side length squared (in cells) merge into neighbours.
    int regionMergeSize = 20;
    /// Spacing of the height samples of the detail mesh, in cells (below 0.9: no extra samples).
    float detailSampleDistance = 6.0f;
    /// How far the detail mesh may stray from the voxel surface, in cell heights.
    float detailSampleMaxError = 1.0f;
    /// Worker threads of the build; 0 picks the machine's core count (at most 8). Does not change the
    /// result, so it is not part of the content hash.
    int buildThreads = 0;
};

/// The walkable geometry of a scene as a triangle soup, with the navigation area of every triangle.
/// Only read during `NavMesh::Build` and `NavMesh::ContentHash`; not kept afterwards.
struct NavBuildInput {
    /// A triangle marked with this area blocks like a wall and is never walkable (roofs, water).
    static constexpr int kNotWalkable = -1;

    /// Vertex positions in world space, metres, y up.
    std::vector<glm::vec3> vertices;
    /// Three vertex indices a, b, c per triangle; a walkable face is wound so that (b - a) x (c - a) points
    /// up.
    std::vector<int> indices;
    /// One area index per triangle (see `NavMesh::GetAreaFromName`), or `kNotWalkable`.
    std::vector<int> areas;
    NavBuildSettings settings;

    /// Appends one triangle; returns its index.
    int AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, int area);
    /// Appends a quad a-b-c-d (two triangles a-b-c and a-c-d).
    void AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, int area);
    /// Appends a flat horizontal rectangle at height `y` spanning [minX, maxX] x [minZ, maxZ], facing up.
    void AddGround(float minX, float minZ, float maxX, float maxZ, float y, int area);
    /// Appends a closed box between `min` and `max` (four upright walls and a top marked `topArea`).
    void AddBox(glm::vec3 min, glm::vec3 max, int topArea = kNotWalkable);
};

}  // namespace engine
