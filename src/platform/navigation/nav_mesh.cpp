/*
 * Keeps one Detour navigation mesh with its query object and answers nearest-point, random-point,
 * path and ray questions on it. Mesh data comes either from the builder or from a cache file; both
 * ways end in Adopt, which installs the new mesh only once it is complete. The position queries
 * first trim their search box to the mesh bounds, while paths and rays first snap their start onto
 * the mesh through FindNearest and then hand the polygon reference to Detour. Adopt and Clear
 * raise generation_, because references and pointers taken from the earlier mesh mean nothing
 * afterwards.
 */
#include "platform/navigation/nav_mesh.hpp"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "platform/cache_folder.hpp"
#include "platform/log.hpp"
#include "platform/navigation/nav_mesh_builder.hpp"
#include "platform/navigation/nav_mesh_data.hpp"
#include "platform/navigation/nav_mesh_file.hpp"

namespace engine {
namespace {

using nav_internal::NavFileStatus;

// The position in this array is the area number, and GetAreaMask turns it into a bit: "Grass" is
// 2, so its mask is 1 << 2 = 4. Reordering the names therefore changes the meaning of stored areas
// and masks.
constexpr std::array<std::string_view, 3> kAreaNames = {"Walkable", "Road", "Grass"};
// Search nodes of one path query: enough for a path across a whole city of 64 m tiles.
constexpr int kMaxSearchNodes = 16384;
// Limits both the polygons of a path or ray and the corners of a straightened path. FindPath
// reports a path cut off here as partial.
constexpr int kMaxPathPolys = 4096;
// Throws allowed before RandomPointInRadius gives up, so the rejection loop ends even when hardly
// any of the clipped surface lies inside the ball.
constexpr int kRandomAttempts = 30;
// Largest polygon after clipping a hexagon to a square.
constexpr int kMaxClipVerts = DT_VERTS_PER_POLYGON + 4;

// Detour keeps 16 flag bits per polygon, so the upper half of the mask is dropped. A polygon
// passes when it shares at least one bit with the mask; a mask of 0 therefore matches nothing.
dtQueryFilter MakeFilter(int areaMask) {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned int>(areaMask) & 0xffffu));
    filter.setExcludeFlags(0);
    return filter;
}

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::vec3 ToVec(const float* p) {
    return {p[0], p[1], p[2]};
}

// A cache whose content hash matches the input must also describe that input: a damaged or planted
// file with the right hash but no tiles, bounds of other geometry or tiles beyond the input's grid
// would leave the scene without navigation. Empty when it fits.
std::string CheckCacheAgainstInput(const nav_internal::NavMeshData& data, const NavBuildInput& input) {
    // Without vertices there are no bounds to compare, and front() below would be undefined.
    if (input.vertices.empty())
        return {};
    glm::vec3 lo = input.vertices.front(), hi = input.vertices.front();
    for (const glm::vec3& v : input.vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    const nav_internal::NavMeshInfo& info = data.info;
    // Exact comparison is intended: min and max pick existing coordinates and do no arithmetic, so
    // the same vertices give the same bits. The tile grid starts at the lower corner, hence the
    // origin must equal it too.
    if (info.boundsMin != lo || info.boundsMax != hi || info.origin != lo)
        return "its bounds are not those of the geometry";
    const NavBuildSettings& s = input.settings;
    // A tile is a whole number of cells, so its real size can differ from the setting: 64 m at 0.3
    // m cells gives 213 cells, or 63.9 m. The stored size must come from this same rounding to
    // compare equal.
    const int tileCells = static_cast<int>(std::lround(s.tileSize / s.cellSize));
    if (info.tileWorldSize != static_cast<float>(tileCells) * s.cellSize)
        return "its tile size is not that of the settings";
    // The extent is rounded to the nearest cell, then up to whole tiles. With 0.5 m cells and 128
    // cells per tile, 100 m is 200 cells and (200 + 127) / 128 = 2 tiles. The minimum of 1 gives
    // geometry without width a grid too, and long long keeps the product from overflowing an int.
    const int cellsX = static_cast<int>((hi.x - lo.x) / s.cellSize + 0.5f);
    const int cellsZ = static_cast<int>((hi.z - lo.z) / s.cellSize + 0.5f);
    const long long tilesX = std::max(1, (cellsX + tileCells - 1) / tileCells);
    const long long tilesZ = std::max(1, (cellsZ + tileCells - 1) / tileCells);
    // Geometry marked entirely not walkable may well produce no tiles, so an empty cache is
    // refused only when some area is walkable.
    const bool walkable = std::any_of(input.areas.begin(), input.areas.end(),
                                      [](int area) { return area != NavBuildInput::kNotWalkable; });
    if (data.tiles.empty() && walkable)
        return "it holds no tiles for walkable geometry";
    if (static_cast<long long>(data.tiles.size()) > tilesX * tilesZ)
        return fmt::format("it holds {} tiles, more than the {} of the geometry's grid", data.tiles.size(),
                           tilesX * tilesZ);
    for (std::size_t i = 0; i < data.tiles.size(); ++i) {
        // Tile data begins with Detour's header, whose y is the grid row along world z, not a
        // height. That is why it is checked against tilesZ.
        const auto* header = reinterpret_cast<const dtMeshHeader*>(data.tiles[i].data());
        if (header->x < 0 || header->x >= tilesX || header->y < 0 || header->y >= tilesZ || header->layer != 0)
            return fmt::format("tile {} lies outside the geometry's grid", i);
    }
    return {};
}

// Forces the caller's generator into [0, 1). The negated comparison also turns NaN into 0, and 1
// or more becomes the largest float below 1.
float Random01(const std::function<float()>& random) {
    const float v = random();
    if (!(v >= 0.0f))
        return 0.0f;
    if (v >= 1.0f)
        return std::nextafter(1.0f, 0.0f);
    return v;
}

// The box of a polygon including its detail mesh, which may rise above or sink below the polygon's corners.
void PolyBounds(const dtMeshTile* tile, const dtPoly* poly, glm::vec3& lo, glm::vec3& hi) {
    // The box starts inside out, so the first vertex sets both corners.
    lo = glm::vec3(std::numeric_limits<float>::max());
    hi = glm::vec3(std::numeric_limits<float>::lowest());
    for (int j = 0; j < poly->vertCount; ++j) {
        const glm::vec3 v = ToVec(&tile->verts[poly->verts[j] * 3]);
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // Detail meshes run parallel to the polygon array, but off-mesh connections come after the
    // ground polygons and have none, hence the range check. The detail vertices hold just the
    // extra points; the polygon's own corners were added above.
    const auto index = static_cast<std::size_t>(poly - tile->polys);
    if (tile->detailMeshes && index < static_cast<std::size_t>(tile->header->detailMeshCount)) {
        const dtPolyDetail& detail = tile->detailMeshes[index];
        for (int j = 0; j < detail.vertCount; ++j) {
            const glm::vec3 v = ToVec(&tile->detailVerts[(detail.vertBase + j) * 3]);
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    }
}

// On each axis at most one of the two differences is positive, and inside the box neither is,
// which gives 0. For p.x = 5 and a box from 0 to 3, d.x is 2.
float DistanceSquaredToBox(glm::vec3 p, glm::vec3 lo, glm::vec3 hi) {
    const glm::vec3 d = glm::max(glm::max(lo - p, p - hi), glm::vec3(0.0f));
    return glm::dot(d, d);
}

// Finds the polygon point with the smallest straight-line distance to the centre. Detour may call
// process several times for one search, so the best result lives in the members and carries over
// between batches. A best of 0, Detour's null reference, means nothing was found.
class NearestQuery : public dtPolyQuery {
public:
    NearestQuery(const dtNavMeshQuery& query, glm::vec3 center) : query_(query), center_(center) {}

    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            glm::vec3 lo, hi;
            PolyBounds(tile, polys[i], lo, hi);
            // The box encloses the surface, so its distance is never the larger of the two. A box
            // no nearer than the best point so far cannot win, and the costlier closest-point call
            // is skipped.
            if (DistanceSquaredToBox(center_, lo, hi) >= bestSquared)
                continue;
            float closest[3];
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], &center_.x, closest, nullptr)))
                continue;
            const glm::vec3 p = ToVec(closest);
            const glm::vec3 d = p - center_;
            const float squared = glm::dot(d, d);
            if (squared < bestSquared) {
                bestSquared = squared;
                best = refs[i];
                bestPoint = p;
            }
        }
    }

    float bestSquared = std::numeric_limits<float>::max();
    dtPolyRef best = 0;
    glm::vec3 bestPoint{0.0f};

private:
    const dtNavMeshQuery& query_;
    glm::vec3 center_;
};

// The part of one polygon that lies inside the search square, flattened to y = 0. Its area is the
// weight with which it is drawn; ref leads back to the mesh for the real height.
struct Candidate {
    dtPolyRef ref;
    int count;
    std::array<float, kMaxClipVerts * 3> points;  // x, 0, z
    float area;
};

// Clips a convex polygon (x, _, z triples) to one side of an axis-aligned line.
int ClipPolygon(const float* in, int count, float* out, int axis, float bound, bool keepAbove) {
    // Walks the edges, keeping vertices on the wanted side and adding a point where an edge
    // crosses the line. Axis is 0 for x and 2 for z. A convex input gains at most one vertex per
    // call, so out needs room for count + 1. An empty input stays empty, which lets the caller
    // chain calls without testing in between.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const float* a = &in[i * 3];
        const float* b = &in[((i + 1) % count) * 3];
        const float da = keepAbove ? a[axis] - bound : bound - a[axis];
        const float db = keepAbove ? b[axis] - bound : bound - b[axis];
        if (da >= 0.0f) {
            dtVcopy(&out[n * 3], a);
            ++n;
        }
        if ((da >= 0.0f) != (db >= 0.0f)) {
            // The signs differ here, so the divisor cannot be zero. With da = 1 and db = -3 the
            // crossing lies at t = 0.25 of the way from a to b.
            const float t = da / (da - db);
            dtVlerp(&out[n * 3], a, b, t);
            ++n;
        }
    }
    return n;
}

// Sums a fan of triangles from the first vertex. Detour's helper returns twice the signed area;
// the factor is the same for every polygon and so does not affect their relative weights. The sign
// tells the winding.
float PolygonArea(const float* pts, int count) {
    float area = 0.0f;
    for (int i = 2; i < count; ++i) area += dtTriArea2D(&pts[0], &pts[(i - 1) * 3], &pts[i * 3]);
    return area;
}

// Gathers the ground polygons near the ball, clipped to a square and weighted by area, for
// RandomPointInRadius to draw from. Candidates accumulate over Detour's batches.
class RandomCandidatesQuery : public dtPolyQuery {
public:
    RandomCandidatesQuery(glm::vec3 center, float radius) : center_(center), radius_(radius) {}

    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            const dtPoly* poly = polys[i];
            // Off-mesh connections are links between two points and have no surface to stand on.
            if (poly->getType() != DT_POLYTYPE_GROUND)
                continue;
            glm::vec3 lo, hi;
            PolyBounds(tile, poly, lo, hi);
            // Vertical gap between the centre and the polygon's box, 0 when the centre is level
            // with it. With a gap of 3 and a radius of 5, the reach below becomes sqrt(25 - 9) =
            // 4. The test that follows also keeps the root's argument from going negative.
            const float dy = std::max({0.0f, lo.y - center_.y, center_.y - hi.y});
            if (dy > radius_)
                continue;
            // Within the ball, this polygon's points lie inside a horizontal disc of this radius; clipping to
            // the disc's square keeps the rejection rate low even for huge polygons.
            const float reach = std::sqrt(radius_ * radius_ - dy * dy);
            float a[kMaxClipVerts * 3], b[kMaxClipVerts * 3];
            int n = poly->vertCount;
            for (int j = 0; j < n; ++j) {
                const float* v = &tile->verts[poly->verts[j] * 3];
                a[j * 3 + 0] = v[0];
                a[j * 3 + 1] = 0.0f;
                a[j * 3 + 2] = v[2];
            }
            // The passes swap the two buffers back and forth; being four, they leave the result in
            // a, which the code below reads.
            n = ClipPolygon(a, n, b, 0, center_.x - reach, true);
            n = ClipPolygon(b, n, a, 0, center_.x + reach, false);
            n = ClipPolygon(a, n, b, 2, center_.z - reach, true);
            n = ClipPolygon(b, n, a, 2, center_.z + reach, false);
            if (n < 3)
                continue;
            float area = PolygonArea(a, n);
            // A negative sum means the opposite winding. Reversing the vertices makes the triangle
            // areas positive, as dtRandomPointInConvexPoly needs in order to weigh its triangles
            // by size.
            if (area < 0.0f) {
                for (int j = 0; j < n / 2; ++j)
                    for (int k = 0; k < 3; ++k) std::swap(a[j * 3 + k], a[(n - 1 - j) * 3 + k]);
                area = -area;
            }
            // Drops slivers, and NaN as well because the comparison is negated. Whatever is kept
            // adds a positive weight, so the total is above zero.
            if (!(area > 1e-6f))
                continue;
            Candidate& c = candidates.emplace_back();
            c.ref = refs[i];
            c.count = n;
            std::copy(a, a + n * 3, c.points.begin());
            c.area = area;
        }
    }

    std::vector<Candidate> candidates;

private:
    glm::vec3 center_;
    float radius_;
};

}  // namespace

// Detour objects come from Detour's own allocator and must go back through its matching free
// function, not through delete.
void NavMesh::MeshDeleter::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}
void NavMesh::QueryDeleter::operator()(dtNavMeshQuery* query) const {
    dtFreeNavMeshQuery(query);
}

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

int NavMesh::GetAreaFromName(std::string_view name) {
    for (std::size_t i = 0; i < kAreaNames.size(); ++i)
        if (kAreaNames[i] == name)
            return static_cast<int>(i);
    Log::Error("navigation: no area is named \"{}\"", name);
    return -1;
}

int NavMesh::GetAreaMask(std::string_view name) {
    const int index = GetAreaFromName(name);
    // The failure value -1 must not be used as a shift count, so an unknown name yields the empty
    // mask, which matches no polygon.
    return index < 0 ? 0 : 1 << index;
}

std::string_view NavMesh::GetAreaName(int index) {
    if (index < 0 || index >= static_cast<int>(kAreaNames.size()))
        return {};
    return kAreaNames[static_cast<std::size_t>(index)];
}

std::uint64_t NavMesh::ContentHash(const NavBuildInput& input) {
    return nav_internal::HashBuildInput(input);
}

// Builds the mesh and query in locals and replaces the members only after the last step that can
// fail. On false the previous mesh stays in use, error holds the reason, and data may already be
// partly consumed.
bool NavMesh::Adopt(nav_internal::NavMeshData&& data, std::string& error) {
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (!mesh || !query) {
        error = "out of memory";
        return false;
    }
    dtNavMeshParams params{};
    dtVcopy(params.orig, &data.info.origin.x);
    params.tileWidth = data.info.tileWorldSize;
    params.tileHeight = data.info.tileWorldSize;
    params.maxTiles = data.info.maxTiles;
    params.maxPolys = data.info.maxPolysPerTile;
    if (dtStatusFailed(mesh->init(&params))) {
        error = "Detour refused the mesh layout";
        return false;
    }
    int polygons = 0;
    for (nav_internal::NavTileData& tile : data.tiles) {
        const int tilePolys = reinterpret_cast<const dtMeshHeader*>(tile.data())->polyCount;
        if (dtStatusFailed(mesh->addTile(tile.data(), tile.size(), DT_TILE_FREE_DATA, 0, nullptr))) {
            error = "Detour refused a tile (a duplicate or out of the grid)";
            return false;
        }
        // After a successful addTile with DT_TILE_FREE_DATA the mesh frees these bytes, so the
        // tile must give them up or they would be freed twice. A refused tile is not released and
        // still owns its memory.
        tile.Release();
        polygons += tilePolys;
    }
    if (dtStatusFailed(query->init(mesh.get(), kMaxSearchNodes))) {
        error = "Detour could not set up the query";
        return false;
    }
    // The query refers to the mesh: drop the old query first.
    query_.reset();
    // Moving the pointer leaves the dtNavMesh at the same address, so the one given to query->init
    // stays valid.
    mesh_ = std::move(mesh);
    query_ = std::move(query);
    settings_ = data.info.settings;
    contentHash_ = data.info.contentHash;
    boundsMin_ = data.info.boundsMin;
    boundsMax_ = data.info.boundsMax;
    tileCount_ = static_cast<int>(data.tiles.size());
    polygonCount_ = polygons;
    ++generation_;
    return true;
}

// Drops the query before the mesh it points to. The settings stay as they were; the queries test
// mesh_ before using them.
void NavMesh::Clear() {
    query_.reset();
    mesh_.reset();
    contentHash_ = 0;
    boundsMin_ = boundsMax_ = glm::vec3(0.0f);
    tileCount_ = polygonCount_ = 0;
    ++generation_;
}

// A failed build leaves the earlier mesh in place, while geometry without walkable surface still
// counts as success with 0 polygons.
bool NavMesh::Build(const NavBuildInput& input) {
    const auto started = std::chrono::steady_clock::now();
    nav_internal::NavMeshData data;
    std::string error;
    if (!nav_internal::BuildNavMeshData(input, data, error) || !Adopt(std::move(data), error)) {
        Log::Error("navigation mesh: build failed: {}", error);
        return false;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    Log::Info("navigation mesh: built {} tiles, {} polygons in {} ms", tileCount_, polygonCount_, ms);
    if (polygonCount_ == 0)
        Log::Info("navigation mesh: the geometry has no walkable surface");
    return true;
}

bool NavMesh::Save(const std::filesystem::path& path) const {
    if (!mesh_) {
        Log::Error("navigation mesh: nothing to save to {}", path.string());
        return false;
    }
    nav_internal::NavMeshInfo info;
    info.settings = settings_;
    info.contentHash = contentHash_;
    info.boundsMin = boundsMin_;
    info.boundsMax = boundsMax_;
    const dtNavMeshParams* params = mesh_->getParams();
    info.origin = ToVec(params->orig);
    info.tileWorldSize = params->tileWidth;
    info.maxTiles = params->maxTiles;
    info.maxPolysPerTile = params->maxPolys;
    std::vector<nav_internal::NavTileView> tiles;
    // The const reference selects Detour's public getTile; the overload for a non-const mesh is
    // private.
    const dtNavMesh& mesh = *mesh_;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // The mesh has a fixed number of tile slots, and one without a header is unused.
        if (tile && tile->header && tile->dataSize > 0)
            tiles.push_back({tile->data, tile->dataSize});
    }
    std::string error;
    if (!nav_internal::WriteNavMeshFile(path, info, tiles, error)) {
        Log::Error("navigation mesh: cannot save the cache: {}", error);
        return false;
    }
    return true;
}

// Passes no expected hash, since there is no input geometry to compare the file with. On failure
// the current mesh remains.
bool NavMesh::Load(const std::filesystem::path& path) {
    nav_internal::NavMeshData data;
    std::string reason;
    if (nav_internal::ReadNavMeshFile(path, std::nullopt, data, reason) != NavFileStatus::Loaded ||
        !Adopt(std::move(data), reason)) {
        Log::Error("navigation mesh: cannot load {}: {}", path.string(), reason);
        return false;
    }
    return true;
}

NavLoadResult NavMesh::LoadOrBuild(const NavBuildInput& input, const std::filesystem::path& cachePath) {
    // A folder someone else can write to may hold a planted file: neither read nor written.
    std::string folderError;
    // A bare file name has no parent path, so the current folder is checked instead.
    if (!PrepareCacheFolder(cachePath.has_parent_path() ? cachePath.parent_path() : std::filesystem::path("."),
                            folderError)) {
        Log::Error("navigation mesh: cannot save the cache: {}; building without it", folderError);
        if (!Build(input)) {
            Clear();
            return NavLoadResult::Failed;
        }
        return NavLoadResult::Built;
    }
    nav_internal::NavMeshData data;
    std::string reason;
    switch (nav_internal::ReadNavMeshFile(cachePath, ContentHash(input), data, reason)) {
        case NavFileStatus::Loaded:
            // An empty reason means the cache fits. A misfit leaves the switch and reaches the
            // same rebuild as a missing, stale or corrupt file.
            if (reason = CheckCacheAgainstInput(data, input); !reason.empty()) {
                Log::Error("navigation cache {} is inconsistent ({}); rebuilding", cachePath.string(), reason);
                break;
            }
            if (Adopt(std::move(data), reason)) {
                Log::Info("navigation mesh: loaded {} tiles from {}", tileCount_, cachePath.string());
                return NavLoadResult::LoadedFromCache;
            }
            Log::Error("navigation cache {} is corrupt ({}); rebuilding", cachePath.string(), reason);
            break;
        case NavFileStatus::Missing:
            Log::Info("navigation mesh: no cache at {}; building", cachePath.string());
            break;
        case NavFileStatus::Stale:
            Log::Info("navigation mesh: cache {} is out of date ({}); rebuilding", cachePath.string(),
                      reason);
            break;
        case NavFileStatus::Corrupt:
            Log::Error("navigation cache {} is corrupt ({}); rebuilding", cachePath.string(), reason);
            break;
    }
    // Build alone would keep the earlier mesh on failure. Here it is cleared, so that Failed never
    // leaves a mesh of other geometry behind.
    if (!Build(input)) {
        Clear();
        return NavLoadResult::Failed;
    }
    // The result is ignored on purpose of the return value: the mesh in memory is usable even if
    // writing fails, and Save logs the error itself.
    Save(cachePath);
    return NavLoadResult::Built;
}

std::optional<NavMesh::Nearest> NavMesh::FindNearest(glm::vec3 point, glm::vec3 halfExtents,
                                                     float maxDistance, int areaMask) const {
    // The negated comparisons reject NaN along with negative sizes. Infinite sizes pass and are
    // cut down to the mesh bounds below.
    if (!mesh_ || !Finite(point) || !(maxDistance >= 0.0f) || !(halfExtents.x >= 0.0f) ||
        !(halfExtents.y >= 0.0f) || !(halfExtents.z >= 0.0f))
        return std::nullopt;
    // Detour walks every tile cell under the box: keep the box on the mesh, or a huge search would take
    // forever on empty cells.
    const glm::vec3 margin(settings_.cellSize + 1.0f);
    const glm::vec3 lo = glm::max(point - halfExtents, boundsMin_ - margin);
    const glm::vec3 hi = glm::min(point + halfExtents, boundsMax_ + margin);
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return std::nullopt;
    // The trimmed box is usually no longer centred on the point, so NearestQuery gets the original
    // point to measure from. For x = 10, a half extent of 20 and limits of -5 and 15, the box has
    // centre 5 and half extent 10.
    const glm::vec3 center = (lo + hi) * 0.5f;
    const glm::vec3 extents = (hi - lo) * 0.5f;

    const dtQueryFilter filter = MakeFilter(areaMask);
    NearestQuery nearest(*query_, point);
    query_->queryPolygons(&center.x, &extents.x, &filter, &nearest);
    // The box reaches further at its corners than along its axes: a cube of half extent 5 has
    // corners 8.66 away. This check turns the box search into a true distance limit.
    if (!nearest.best || nearest.bestSquared > maxDistance * maxDistance)
        return std::nullopt;
    return Nearest{nearest.best, nearest.bestPoint, std::sqrt(nearest.bestSquared)};
}

std::optional<NavHit> NavMesh::SamplePosition(glm::vec3 point, float maxDistance, int areaMask) const {
    const auto nearest = FindNearest(point, glm::vec3(maxDistance), maxDistance, areaMask);
    if (!nearest)
        return std::nullopt;
    unsigned char area = 0;
    mesh_->getPolyArea(nearest->ref, &area);
    return NavHit{nearest->position, nearest->distance, area};
}

std::optional<NavHit> NavMesh::RandomPointInRadius(glm::vec3 center, float radius, int areaMask,
                                                   const std::function<float()>& random) const {
    if (!mesh_ || !random || !Finite(center) || !(radius >= 0.0f) || !std::isfinite(radius))
        return std::nullopt;
    const glm::vec3 margin(settings_.cellSize + 1.0f);
    const glm::vec3 lo = glm::max(center - glm::vec3(radius), boundsMin_ - margin);
    const glm::vec3 hi = glm::min(center + glm::vec3(radius), boundsMax_ + margin);
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return std::nullopt;
    const glm::vec3 boxCenter = (lo + hi) * 0.5f;
    const glm::vec3 extents = (hi - lo) * 0.5f;

    const dtQueryFilter filter = MakeFilter(areaMask);
    RandomCandidatesQuery gather(center, radius);
    query_->queryPolygons(&boxCenter.x, &extents.x, &filter, &gather);
    if (gather.candidates.empty())
        return std::nullopt;

    // Running totals let one random number choose a polygon in proportion to its area. Areas 2, 6
    // and 2 give 2, 8, 10; a pick of 5 finds the first total above it, 8, and so the second
    // polygon.
    std::vector<float> cumulative;
    cumulative.reserve(gather.candidates.size());
    float total = 0.0f;
    for (const Candidate& c : gather.candidates) cumulative.push_back(total += c.area);

    // Uniform over the clipped polygons, then rejected outside the ball: uniform over the surface inside it.
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
        const float pick = Random01(random) * total;
        const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), pick);
        // Rounding in the product can make the pick equal to the total, in which case upper_bound
        // returns the end; the minimum then selects the last candidate.
        const Candidate& c = gather.candidates[std::min(static_cast<std::size_t>(it - cumulative.begin()),
                                                        cumulative.size() - 1)];
        const float s = Random01(random);
        const float t = Random01(random);
        float areas[kMaxClipVerts];
        float p[3];
        dtRandomPointInConvexPoly(c.points.data(), c.count, areas, s, t, p);
        float height = 0.0f;
        // The candidate was flattened, so the height is looked up on the mesh. If that fails, the
        // closest point on the polygon, seen from the centre's height, replaces the whole
        // position.
        if (dtStatusSucceed(query_->getPolyHeight(c.ref, p, &height))) {
            p[1] = height;
        } else {
            float closest[3];
            p[1] = center.y;
            if (dtStatusFailed(query_->closestPointOnPoly(c.ref, p, closest, nullptr)))
                continue;
            dtVcopy(p, closest);
        }
        const glm::vec3 point = ToVec(p);
        const float distance = glm::distance(point, center);
        if (distance > radius)
            continue;
        unsigned char area = 0;
        mesh_->getPolyArea(c.ref, &area);
        return NavHit{point, distance, area};
    }
    // Reached when no throw landed inside the ball, so an empty result does not prove that there
    // is no surface in range.
    return std::nullopt;
}

NavPath NavMesh::FindPath(glm::vec3 start, glm::vec3 end, int areaMask, float snapDistance) const {
    NavPath path;
    const auto from = FindNearest(start, glm::vec3(snapDistance), snapDistance, areaMask);
    const auto to = FindNearest(end, glm::vec3(snapDistance), snapDistance, areaMask);
    if (!from || !to)
        return path;

    const dtQueryFilter filter = MakeFilter(areaMask);
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int polyCount = 0;
    const dtStatus status = query_->findPath(from->ref, to->ref, &from->position.x, &to->position.x, &filter,
                                             polys.data(), &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0)
        return path;

    glm::vec3 goal = to->position;
    // When the target cannot be reached, findPath still succeeds and ends at the polygon it found
    // nearest to it. Comparing the last polygon with the wanted one reveals this, and the goal is
    // then moved onto that last polygon so the corners stay within the corridor.
    const bool reached = polys[static_cast<std::size_t>(polyCount - 1)] == to->ref;
    if (!reached) {
        float closest[3];
        if (dtStatusFailed(query_->closestPointOnPoly(polys[static_cast<std::size_t>(polyCount - 1)], &goal.x,
                                                      closest, nullptr)))
            return path;
        goal = ToVec(closest);
    }

    std::vector<float> corners(static_cast<std::size_t>(kMaxPathPolys) * 3);
    int cornerCount = 0;
    const dtStatus straight =
        query_->findStraightPath(&from->position.x, &goal.x, polys.data(), polyCount, corners.data(), nullptr,
                                 nullptr, &cornerCount, kMaxPathPolys);
    if (dtStatusFailed(straight) || cornerCount == 0)
        return path;

    path.corners.reserve(static_cast<std::size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        path.corners.push_back(ToVec(&corners[static_cast<std::size_t>(i) * 3]));
        if (i > 0)
            path.length += glm::distance(path.corners[static_cast<std::size_t>(i - 1)], path.corners.back());
    }
    // Both calls can succeed with a full buffer. The corridor may then reach the target while the
    // corners stop short, so reached alone does not make a path complete.
    const bool truncated =
        dtStatusDetail(straight, DT_BUFFER_TOO_SMALL) || dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
    path.status = reached && !truncated ? NavPathStatus::Complete : NavPathStatus::Partial;
    return path;
}

NavRaycast NavMesh::Raycast(glm::vec3 start, glm::vec3 end, int areaMask, float snapDistance) const {
    NavRaycast result;
    const auto from = FindNearest(start, glm::vec3(snapDistance), snapDistance, areaMask);
    // The end needs to be finite but is not snapped: a ray may aim off the mesh and is stopped at
    // the border.
    if (!from || !Finite(end))
        return result;
    result.onMesh = true;

    const dtQueryFilter filter = MakeFilter(areaMask);
    float t = 0.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int polyCount = 0;
    const glm::vec3 origin = from->position;
    if (dtStatusFailed(query_->raycast(from->ref, &origin.x, &end.x, &filter, &t, normal, polys.data(),
                                       &polyCount, kMaxPathPolys))) {
        result.position = origin;
        return result;
    }
    // Detour casts the ray in the xz plane, so distance is horizontal. It sets t to a huge value
    // when no wall is met, and to the hit fraction otherwise. From the origin to (6, 2, 8) with t
    // = 0.5, the position is (3, 1, 4) and the distance 5.
    const glm::vec2 flat(end.x - origin.x, end.z - origin.z);
    result.blocked = t <= 1.0f;
    const float f = result.blocked ? t : 1.0f;
    result.position = origin + (end - origin) * f;
    result.distance = glm::length(flat) * f;
    if (result.blocked)
        result.normal = ToVec(normal);
    // The interpolated y follows the straight line, not the ground, so it is replaced by the
    // surface height in the last polygon crossed. If that lookup fails, the interpolated value
    // stays.
    if (polyCount > 0) {
        float height = 0.0f;
        if (dtStatusSucceed(query_->getPolyHeight(polys[static_cast<std::size_t>(polyCount - 1)],
                                                  &result.position.x, &height)))
            result.position.y = height;
    }
    return result;
}

}  // namespace engine
