#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/navigation/nav_build_input.hpp"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

class NavCrowd;
namespace nav_internal {
struct NavMeshData;
}

/// A point found on the navigation mesh.
struct NavHit {
    /// The point on the mesh surface, world space.
    glm::vec3 position{0.0f};
    /// Straight-line distance from the queried point, metres.
    float distance = 0.0f;
    /// Area index of the polygon the point lies on.
    int area = 0;
};

enum class NavPathStatus {
    /// The path ends at the requested end point.
    Complete,
    /// The end is unreachable (or too far for one search); the path ends at the closest reachable point.
    Partial,
    /// The start or the end is not near the mesh; there is no path.
    Invalid,
};

/// A path over the mesh as straight segments between its corners.
struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    /// Start point, turning points, end point; empty when `status` is Invalid.
    std::vector<glm::vec3> corners;
    /// Sum of the segment lengths, metres.
    float length = 0.0f;
};

/// Result of walking a straight line over the mesh surface.
struct NavRaycast {
    /// False when the start is not near the mesh; the other fields are then meaningless.
    bool onMesh = false;
    /// True when a wall or the edge of the allowed areas stops the line before its end.
    bool blocked = false;
    /// Where the line stops: the blocking point, or the end point.
    glm::vec3 position{0.0f};
    /// Outward normal of the blocking wall (horizontal); zero when not blocked.
    glm::vec3 normal{0.0f};
    /// Horizontal distance walked from the start, metres.
    float distance = 0.0f;
};

enum class NavLoadResult {
    /// The cache file matched the input and was used.
    LoadedFromCache,
    /// The mesh was built from the input (and the cache rewritten).
    Built,
    /// The input could not be built; the mesh is empty.
    Failed,
};

/// The navigation mesh of a scene: built from walkable geometry with Recast, queried with Detour.
///
/// Every query takes an area mask: bit i admits polygons of area index i (`1 << GetAreaFromName(name)`);
/// `kAllAreas` admits every area. Queries are not thread-safe (they share one search buffer) and run on
/// the main thread. An empty mesh (never built, or failed) answers every query with "nothing found".
/// Being voxelised, the surface lies up to one cell height (NavBuildSettings::cellHeight) above the
/// geometry it was built from, and area borders move to the cell grid.
class NavMesh {
public:
    static constexpr int kAllAreas = -1;
    /// Area indices of the fixed area table (mask bits 1, 2 and 4).
    static constexpr int kWalkable = 0;
    static constexpr int kRoad = 1;
    static constexpr int kGrass = 2;
    /// Area indices run from 0 to kMaxAreas - 1 (a polygon's mask bit must fit in 16 bits).
    static constexpr int kMaxAreas = 16;

    NavMesh();
    ~NavMesh();
    // Owns Detour's mesh; crowds hold a reference to it. Deleted on purpose.
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// The area index named `name` ("Walkable", "Road", "Grass"); -1 and one error line when unknown.
    [[nodiscard]] static int GetAreaFromName(std::string_view name);
    /// The mask bit of the area named `name`; 0 (admits nothing) and one error line when unknown.
    [[nodiscard]] static int GetAreaMask(std::string_view name);
    /// The name of area `index`; empty when the table has no such area.
    [[nodiscard]] static std::string_view GetAreaName(int index);

    /// FNV-1a hash of everything that shapes the mesh: vertices, indices, areas, settings (except the
    /// thread count) and the cache format version.
    [[nodiscard]] static std::uint64_t ContentHash(const NavBuildInput& input);

    /// Builds the mesh from `input` (blocking; tiles build on worker threads). On bad input or a failed
    /// build: one error line, returns false and the mesh is left as it was.
    bool Build(const NavBuildInput& input);

    /// Writes the mesh to `path` (temporary file, then renamed). One error line and false on failure.
    bool Save(const std::filesystem::path& path) const;
    /// Replaces the mesh with the one in `path`. A missing, short or corrupt file: one error line, returns
    /// false and the mesh is left as it was.
    bool Load(const std::filesystem::path& path);
    /// Uses the cache at `cachePath` when its content hash matches `input`; otherwise (missing, stale,
    /// corrupt: the last with one error line) builds from `input` and rewrites the cache.
    NavLoadResult LoadOrBuild(const NavBuildInput& input, const std::filesystem::path& cachePath);

    /// Drops the mesh.
    void Clear();

    [[nodiscard]] bool IsLoaded() const { return mesh_ != nullptr; }
    /// Counts 1 up on every successful Build, Load or Clear; crowds use it to notice a new mesh.
    [[nodiscard]] std::uint32_t generation() const { return generation_; }
    /// Hash of the input the mesh was built from (0 when empty).
    [[nodiscard]] std::uint64_t contentHash() const { return contentHash_; }
    [[nodiscard]] const NavBuildSettings& settings() const { return settings_; }
    [[nodiscard]] int tileCount() const { return tileCount_; }
    [[nodiscard]] int polygonCount() const { return polygonCount_; }
    /// Bounds of the built geometry (world space).
    [[nodiscard]] glm::vec3 boundsMin() const { return boundsMin_; }
    [[nodiscard]] glm::vec3 boundsMax() const { return boundsMax_; }

    /// The nearest point of the mesh within `maxDistance` metres (3D) of `point`, on the areas of
    /// `areaMask`; nothing when there is none.
    [[nodiscard]] std::optional<NavHit> SamplePosition(glm::vec3 point, float maxDistance,
                                                       int areaMask) const;

    /// A random point of the mesh, uniform over its surface, within `radius` metres (3D) of `center`, on
    /// the areas of `areaMask`; nothing when no such surface exists. `random` returns uniform numbers in
    /// [0, 1) (values outside are clamped) and is called only during this call, a few times per attempt.
    [[nodiscard]] std::optional<NavHit> RandomPointInRadius(glm::vec3 center, float radius, int areaMask,
                                                            const std::function<float()>& random) const;

    /// The shortest path from `start` to `end` over the areas of `areaMask`. Both ends are first moved
    /// to the nearest mesh point within `snapDistance` metres.
    [[nodiscard]] NavPath FindPath(glm::vec3 start, glm::vec3 end, int areaMask,
                                   float snapDistance = 5.0f) const;

    /// Walks the straight line from `start` towards `end` (horizontally, over the areas of `areaMask`)
    /// and reports where a wall stops it. `start` is first moved to the mesh within `snapDistance`.
    [[nodiscard]] NavRaycast Raycast(glm::vec3 start, glm::vec3 end, int areaMask,
                                     float snapDistance = 5.0f) const;

private:
    friend class NavCrowd;
    struct MeshDeleter {
        void operator()(dtNavMesh* mesh) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* query) const;
    };
    struct Nearest {
        std::uint32_t ref = 0;
        glm::vec3 position{0.0f};
        float distance = 0.0f;
    };

    /// The nearest polygon point within the box `halfExtents` around `point` that is also within
    /// `maxDistance` (3D).
    [[nodiscard]] std::optional<Nearest> FindNearest(glm::vec3 point, glm::vec3 halfExtents,
                                                     float maxDistance, int areaMask) const;
    /// Replaces the mesh with a Detour mesh made of `data`'s tiles (which it takes over). Returns false
    /// with `error` when Detour refuses them; the mesh is then left as it was.
    bool Adopt(nav_internal::NavMeshData&& data, std::string& error);
    [[nodiscard]] dtNavMesh* detourMesh() const { return mesh_.get(); }

    std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    NavBuildSettings settings_;
    std::uint64_t contentHash_ = 0;
    glm::vec3 boundsMin_{0.0f};
    glm::vec3 boundsMax_{0.0f};
    std::uint32_t generation_ = 0;
    int tileCount_ = 0;
    int polygonCount_ = 0;
};

}  // namespace engine
