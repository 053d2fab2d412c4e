/*
 * Turns triangle geometry into Detour tile data, and holds the settings check and input hash that
 * go with it. BuildNavMeshData checks the input, derives one shared Grid, sorts triangles into
 * per-tile lists and lets worker threads run BuildTile on each non-empty list. BuildTile takes a
 * tile through Recast's stages, from heightfield to polygon mesh, and ends with a Detour buffer.
 * Workers read the grid, areas and lists without locks because these are finished before the first
 * thread starts. The result is written to the caller's struct after all tiles succeed, so a failed
 * build leaves it untouched.
 */
#include "platform/navigation/nav_mesh_builder.hpp"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::nav_internal {
namespace {

// Polygon ids are 32 bits: salt, tile and polygon. Detour needs at least 10 salt bits.
constexpr int kTileAndPolyBits = 22;
// 14 tile bits allow 16384 tiles and leave 22 - 14 = 8 polygon bits, that is 256 polygons per
// tile. Raising this limit lowers that floor.
constexpr int kMaxTileBits = 14;

// Recast objects must go back through Recast's own free functions. These deleters let the many
// early returns in BuildTile release whatever exists at that point.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Keeps Recast's first error message so the build can report why it stopped.
class BuildContext : public rcContext {
public:
    // The true argument switches on both logging and timers in the base class; the timers are not
    // needed, so they go off again.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string firstError;

protected:
    // Recast's progress messages and warnings are dropped. The text is copied with its length, as
    // the buffer belongs to the caller.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty())
            firstError.assign(msg, static_cast<std::size_t>(len));
    }
};

// Layout shared by all tiles. BuildNavMeshData fills it before the workers start, and BuildTile
// copies `config` before setting the per-tile bounds and size, so no thread writes to it.
struct Grid {
    rcConfig config{};  // shared part of every tile's configuration
    float origin[3]{};
    float top = 0.0f;
    // Tile edge in metres after rounding to whole cells, so it can differ from the tileSize
    // setting.
    float tileWorld = 0.0f;
    int tilesX = 0;
    int tilesZ = 0;
    // Follows from the id bits the tile count leaves over; BuildTile rejects a tile that exceeds
    // it.
    int maxPolysPerTile = 0;
};

// Empty means the tile has no walkable surface. That is a normal result: its slot keeps no data
// and is left out of the mesh.
enum class TileOutcome { Built, Empty, Failed };

bool Finite(float v) {
    return std::isfinite(v);
}

// Returns an empty string when the geometry can be used, otherwise the reason it can't. The later
// code indexes without checks and relies on this having passed.
std::string CheckGeometry(const NavBuildInput& input) {
    if (input.indices.empty())
        return "the input has no triangles";
    if (input.indices.size() % 3 != 0)
        return "the index count is not a multiple of three";
    const std::size_t triangles = input.indices.size() / 3;
    if (input.areas.size() != triangles)
        return fmt::format("{} triangles but {} area entries", triangles, input.areas.size());
    // Must come before the casts to int below, since Recast takes its counts as int.
    if (input.vertices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        input.indices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return "the input is too large";
    const int vertexCount = static_cast<int>(input.vertices.size());
    // This also rejects an empty vertex list: with zero vertices even index 0 is out of range.
    // BuildNavMeshData and BuildTile can therefore take the address of vertices[0].
    for (std::size_t i = 0; i < input.indices.size(); ++i)
        if (input.indices[i] < 0 || input.indices[i] >= vertexCount)
            return fmt::format("index {} of triangle {} is out of range", input.indices[i], i / 3);
    // Areas stop at 15 because each one gets its own bit in Detour's 16-bit polygon flags.
    for (std::size_t i = 0; i < triangles; ++i)
        if (input.areas[i] != NavBuildInput::kNotWalkable && (input.areas[i] < 0 || input.areas[i] >= 16))
            return fmt::format("triangle {} has area {} (allowed: 0 to 15, or {} for not walkable)", i,
                               input.areas[i], NavBuildInput::kNotWalkable);
    // Unreferenced vertices are checked too, because the bounds are computed over the whole vertex
    // list.
    for (const glm::vec3& v : input.vertices)
        if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z))
            return "a vertex is not a finite number";
    return {};
}

// Builds tile (tx, tz) from the input triangles listed in `triangles`. `areas` holds one Recast
// area id per input triangle, not per listed one. `out` is written only for Built and `error` only
// for Failed. Several threads run this at once, each with its own `out`, `error` and Recast
// context.
TileOutcome BuildTile(const NavBuildInput& input, const Grid& grid, const std::vector<unsigned char>& areas,
                      const std::vector<int>& triangles, int tx, int tz, NavTileData& out,
                      std::string& error) {
    BuildContext ctx;
    rcConfig cfg = grid.config;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The box is the tile plus a border on each side, so that neighbouring tiles see the same
    // geometry at their seam. With origin 0, 16 m tiles, 0.25 m cells and a 6-cell border (1.5 m),
    // tile 2 covers 30.5 to 49.5 m: 19 m, or the 64 + 2 * 6 = 76 cells set as the width below.
    cfg.bmin[0] = grid.origin[0] + static_cast<float>(tx) * grid.tileWorld - border;
    cfg.bmin[1] = grid.origin[1];
    cfg.bmin[2] = grid.origin[2] + static_cast<float>(tz) * grid.tileWorld - border;
    cfg.bmax[0] = grid.origin[0] + static_cast<float>(tx + 1) * grid.tileWorld + border;
    cfg.bmax[1] = grid.top;
    cfg.bmax[2] = grid.origin[2] + static_cast<float>(tz + 1) * grid.tileWorld + border;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;

    // Reads the context's message at the moment of the call, so the text includes Recast's own
    // reason if it logged one.
    auto fail = [&](const char* step) {
        error = fmt::format("tile ({}, {}): {} failed{}{}", tx, tz, step, ctx.firstError.empty() ? "" : ": ",
                            ctx.firstError);
        return TileOutcome::Failed;
    };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield allocation");

    // Recast wants a packed index list with a parallel area list, so both are filled in the same
    // order. Indices still refer to the full vertex array, which is passed whole.
    std::vector<int> tris;
    std::vector<unsigned char> triAreas;
    tris.reserve(triangles.size() * 3);
    triAreas.reserve(triangles.size());
    for (int t : triangles) {
        tris.insert(tris.end(), &input.indices[3 * static_cast<std::size_t>(t)],
                    &input.indices[3 * static_cast<std::size_t>(t)] + 3);
        triAreas.push_back(areas[static_cast<std::size_t>(t)]);
    }
    // Non-walkable triangles are rasterised as well, as they block space. Where surfaces merge
    // with tops no further apart than the climb height, the higher area id wins, so walkable beats
    // not walkable.
    if (!rcRasterizeTriangles(&ctx, &input.vertices[0].x, static_cast<int>(input.vertices.size()),
                              tris.data(), triAreas.data(), static_cast<int>(triAreas.size()), *solid,
                              cfg.walkableClimb))
        return fail("rasterisation");

    // The order matters: the first filter makes low obstacles such as kerbs walkable again, and
    // the next two then remove spans at ledges or without enough headroom, including any just
    // restored.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("compaction");
    // Nothing below reads the solid heightfield; freeing it now lowers peak memory while several
    // tiles build in parallel.
    solid.reset();
    // The compact heightfield counts walkable spans only, so a tile holding nothing but obstacles
    // ends here.
    if (chf->spanCount == 0)
        return TileOutcome::Empty;

    // Pulls the surface back from walls and ledges by the agent radius, so a path for the agent's
    // centre keeps its body clear. It also eats inward from the heightfield's outer edge, which is
    // why the border is wider than the radius.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return fail("erosion");
    // The region partition floods outward from the cells furthest from any edge, so it needs this
    // field first.
    if (!rcBuildDistanceField(&ctx, *chf))
        return fail("distance field");
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("region partition");

    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("contour tracing");
    // Erosion and the minimum region size can remove all that was left; that is an empty tile, not
    // an error.
    if (contours->nconts == 0)
        return TileOutcome::Empty;

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return fail("polygon mesh");
    // Detail heights are sampled from the compact heightfield, so that has to live until this step
    // is done.
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return fail("detail mesh");
    chf.reset();
    contours.reset();

    // Has to be caught here: Detour refuses a mesh without polygons, which would turn an empty
    // tile into a failed build.
    if (polys->npolys == 0)
        return TileOutcome::Empty;
    // Vertex indices are 16 bits wide and 0xffff marks an unused polygon corner.
    if (polys->nverts >= 0xffff) {
        error = fmt::format("tile ({}, {}) has {} vertices (limit 65534); use smaller tiles", tx, tz,
                            polys->nverts);
        return TileOutcome::Failed;
    }
    if (polys->npolys > grid.maxPolysPerTile) {
        error = fmt::format("tile ({}, {}) has {} polygons (limit {}); use smaller tiles", tx, tz,
                            polys->npolys, grid.maxPolysPerTile);
        return TileOutcome::Failed;
    }

    // Recast area ids are the area index plus one (0 means "not walkable"); Detour keeps the index itself
    // and a flag bit per area, which query filters match against the caller's mask.
    for (int i = 0; i < polys->npolys; ++i) {
        const int index = polys->areas[i] - 1;
        // Grass, index 2, arrives as Recast id 3 and leaves as area 2 with flag 1 << 2 = 4. An id
        // outside the range gets flag 0, which no mask can match.
        const bool known = index >= 0 && index < 16;
        polys->areas[i] = static_cast<unsigned char>(known ? index : 0);
        polys->flags[i] = static_cast<unsigned short>(known ? 1u << index : 0u);
    }

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.tileX = tx;
    // Detour's tile y runs along world z.
    params.tileY = tz;
    params.tileLayer = 0;
    // These bounds are the tile without its border; Recast removed it while tracing the contours.
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    // Agent sizes go in as metres from the settings, not as the rounded cell counts used for
    // voxelising.
    params.walkableHeight = input.settings.agentHeight;
    params.walkableRadius = input.settings.agentRadius;
    params.walkableClimb = input.settings.agentMaxClimb;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = fmt::format("tile ({}, {}): Detour refused the polygon mesh", tx, tz);
        return TileOutcome::Failed;
    }
    // Non-null data in this slot is what later marks the tile as built.
    out = NavTileData(data, size);
    return TileOutcome::Built;
}

}  // namespace

// Returns an empty string when the settings can be used, otherwise the first problem found.
std::string CheckBuildSettings(const NavBuildSettings& s) {
    const float values[] = {s.cellSize,
                            s.cellHeight,
                            s.agentRadius,
                            s.agentHeight,
                            s.agentMaxClimb,
                            s.agentMaxSlope,
                            s.tileSize,
                            s.edgeMaxLength,
                            s.edgeMaxError,
                            s.detailSampleDistance,
                            s.detailSampleMaxError};
    // Must run first: comparisons with NaN are false, so NaN would slip through the range checks
    // below.
    for (float v : values)
        if (!Finite(v))
            return "a build setting is not a finite number";
    if (s.cellSize <= 0.0f || s.cellHeight <= 0.0f)
        return "cell size and cell height must be positive";
    // Recast needs a walkable height of at least three cells.
    if (s.agentHeight < 3.0f * s.cellHeight)
        return "agent height must be at least three cell heights";
    if (s.agentRadius < 0.0f || s.agentMaxClimb < 0.0f)
        return "agent radius and climb must not be negative";
    if (s.agentMaxSlope < 0.0f || s.agentMaxSlope >= 90.0f)
        return "agent slope must be in [0, 90) degrees";
    // Divides by the cell size, so it relies on the positive check above. A 16 m tile with 0.25 m
    // cells gives 64 cells.
    const float tileCells = s.tileSize / s.cellSize;
    if (tileCells < 16.0f || tileCells > 4096.0f)
        return "tile size must be 16 to 4096 cells";
    if (s.edgeMaxLength < 0.0f || s.edgeMaxError < 0.0f || s.regionMinSize < 0 || s.regionMergeSize < 0 ||
        s.detailSampleDistance < 0.0f || s.detailSampleMaxError < 0.0f)
        return "edge, region and detail settings must not be negative";
    return {};
}

// The order of the fields is part of the hash, so changing it makes existing caches stale. A new
// setting that shapes the mesh must be added here, or a cache built with its old value would still
// match.
std::uint64_t HashBuildInput(const NavBuildInput& input) {
    Fnv1a h;
    h.Value<std::uint32_t>(kNavFormatVersion);
    const NavBuildSettings& s = input.settings;
    for (float v :
         {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
          s.tileSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance, s.detailSampleMaxError})
        h.Value<float>(v);
    h.Value<std::int32_t>(s.regionMinSize);
    h.Value<std::int32_t>(s.regionMergeSize);
    // Each array is preceded by its length, so elements can't shift from one array to the next and
    // give the same byte stream.
    h.Value<std::uint32_t>(static_cast<std::uint32_t>(input.vertices.size()));
    // The vertices are hashed as raw memory; padding bytes would make the result unpredictable.
    static_assert(sizeof(glm::vec3) == 3 * sizeof(float));
    h.Bytes(input.vertices.data(), input.vertices.size() * sizeof(glm::vec3));
    h.Value<std::uint32_t>(static_cast<std::uint32_t>(input.indices.size()));
    h.Bytes(input.indices.data(), input.indices.size() * sizeof(int));
    h.Value<std::uint32_t>(static_cast<std::uint32_t>(input.areas.size()));
    h.Bytes(input.areas.data(), input.areas.size() * sizeof(int));
    return h.value();
}

// Returns false with `error` set and `out` unchanged on failure. Input without any walkable
// surface still returns true, with an empty tile list.
bool BuildNavMeshData(const NavBuildInput& input, NavMeshData& out, std::string& error) {
    const NavBuildSettings& s = input.settings;
    if (error = CheckBuildSettings(s); !error.empty())
        return false;
    if (error = CheckGeometry(input); !error.empty())
        return false;

    const float* verts = &input.vertices[0].x;
    const int vertexCount = static_cast<int>(input.vertices.size());
    const int triangleCount = static_cast<int>(input.areas.size());

    Grid grid;
    float bmin[3], bmax[3];
    rcCalcBounds(verts, vertexCount, bmin, bmax);
    // Recast stores span heights in a limited number of bits. The 64 spare cells keep the geometry
    // below that limit.
    if ((bmax[1] - bmin[1]) / s.cellHeight > static_cast<float>(RC_SPAN_MAX_HEIGHT) - 64.0f) {
        error = fmt::format("the geometry is {:.0f} m tall; at most {:.0f} m fit with this cell height",
                            bmax[1] - bmin[1], (RC_SPAN_MAX_HEIGHT - 64) * s.cellHeight);
        return false;
    }

    rcConfig& cfg = grid.config;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding goes against the agent: height and radius up, climb down, so the mesh doesn't offer
    // places it can't fit or steps it can't take. With 0.25 m cells both ways, height 2.0 gives 8,
    // climb 0.9 gives 3 (from 3.6) and radius 0.6 gives 3 (from 2.4).
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings are side lengths in cells while Recast wants areas: 8 becomes 64 cells.
    cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
    cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // Rounded to whole cells: a 10 m tile with 0.3 m cells becomes 33 cells, or 9.9 m.
    cfg.tileSize = static_cast<int>(std::lround(s.tileSize / s.cellSize));
    // The radius covers what erosion removes at the outer edge; three more cells leave a margin
    // for the region and contour steps.
    cfg.borderSize = cfg.walkableRadius + 3;
    // The setting counts in cells, and anything below 0.9 turns height sampling off.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;

    int gridW = 0, gridH = 0;
    rcCalcGridSize(bmin, bmax, cfg.cs, &gridW, &gridH);
    // Rounds up so a partly filled last tile counts: 250 cells with 64-cell tiles give 313 / 64 =
    // 4. Flat extents still get one tile.
    grid.tilesX = std::max(1, (gridW + cfg.tileSize - 1) / cfg.tileSize);
    grid.tilesZ = std::max(1, (gridH + cfg.tileSize - 1) / cfg.tileSize);
    grid.tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    rcVcopy(grid.origin, bmin);
    grid.top = bmax[1] + s.agentHeight;

    const long long tileCount = static_cast<long long>(grid.tilesX) * grid.tilesZ;
    // 300 tiles round up to 512, so 9 bits. The count is capped at 32768 before the narrowing
    // cast; that still yields 15 bits, so oversized grids are rejected below.
    const int tileBits = static_cast<int>(dtIlog2(
        dtNextPow2(static_cast<unsigned int>(std::min<long long>(tileCount, 1ll << (kMaxTileBits + 1))))));
    if (tileBits > kMaxTileBits) {
        error = fmt::format("{} x {} tiles are more than the {} a mesh can hold; use larger tiles",
                            grid.tilesX, grid.tilesZ, 1 << kMaxTileBits);
        return false;
    }
    // Tiles and polygons share 22 bits: 9 tile bits leave 13, or 8192 polygons per tile. A single
    // tile would leave 22, hence the cap at 16.
    const int polyBits = std::min(16, kTileAndPolyBits - tileBits);
    grid.maxPolysPerTile = 1 << polyBits;

    // Recast keeps the area index plus one, so that 0 stays "not walkable"; steep faces become obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount));
    for (int t = 0; t < triangleCount; ++t)
        areas[static_cast<std::size_t>(t)] =
            input.areas[static_cast<std::size_t>(t)] == NavBuildInput::kNotWalkable
                ? RC_NULL_AREA
                : static_cast<unsigned char>(input.areas[static_cast<std::size_t>(t)] + 1);
    {
        rcContext quiet(false);
        // Judges slope by the upward part of the face normal, so triangles wound to face down also
        // lose their area.
        rcClearUnwalkableTriangles(&quiet, cfg.walkableSlopeAngle, verts, vertexCount, input.indices.data(),
                                   triangleCount, areas.data());
    }

    // Every tile rasterises the triangles that overlap it, its border included.
    std::vector<std::vector<int>> bins(static_cast<std::size_t>(tileCount));
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // Uses the triangle's x/z bounding box grown by the border. With 16 m tiles and a 1.5 m
    // border, a triangle from x = 12 to 15 reaches 16.5 and so also goes to tile 1, whose border
    // it overlaps.
    for (int t = 0; t < triangleCount; ++t) {
        float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        for (int k = 0; k < 3; ++k) {
            const glm::vec3& v = input.vertices[static_cast<std::size_t>(input.indices[3 * t + k])];
            lo[0] = std::min(lo[0], v.x);
            hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.z);
            hi[1] = std::max(hi[1], v.z);
        }
        auto tileOf = [&](float world, float origin, int count) {
            const int i = static_cast<int>(std::floor((world - origin) / grid.tileWorld));
            // The grown box can leave the grid, and a vertex on the far edge can land one tile
            // past the end; both are pulled back to the outermost tile.
            return std::clamp(i, 0, count - 1);
        };
        const int x0 = tileOf(lo[0] - border, grid.origin[0], grid.tilesX);
        const int x1 = tileOf(hi[0] + border, grid.origin[0], grid.tilesX);
        const int z0 = tileOf(lo[1] - border, grid.origin[2], grid.tilesZ);
        const int z1 = tileOf(hi[1] + border, grid.origin[2], grid.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) bins[static_cast<std::size_t>(z * grid.tilesX + x)].push_back(t);
    }

    // Sized up front and never resized while the workers run, so each can write its own slot
    // without a lock.
    std::vector<NavTileData> built(static_cast<std::size_t>(tileCount));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string firstError;
    auto worker = [&] {
        for (;;) {
            // The counter hands each tile to exactly one worker. After a failure, workers finish
            // their current tile and take no more.
            const int i = next.fetch_add(1);
            if (i >= tileCount || failed.load())
                return;
            const std::vector<int>& tris = bins[static_cast<std::size_t>(i)];
            if (tris.empty())
                continue;
            std::string tileError;
            const TileOutcome outcome = BuildTile(input, grid, areas, tris, i % grid.tilesX, i / grid.tilesX,
                                                  built[static_cast<std::size_t>(i)], tileError);
            if (outcome == TileOutcome::Failed) {
                std::lock_guard lock(errorMutex);
                // Only the first failure to get here keeps its message; which tile that is can
                // depend on thread timing.
                if (!failed.exchange(true))
                    firstError = std::move(tileError);
            }
        }
    };
    // hardware_concurrency may return 0; the clamp below turns that into one thread and avoids
    // more threads than tiles.
    int threads = s.buildThreads > 0 ? s.buildThreads
                                     : std::min(8, static_cast<int>(std::thread::hardware_concurrency()));
    threads = static_cast<int>(std::clamp<long long>(threads, 1, tileCount));
    {
        std::vector<std::jthread> pool;
        // Starts at 1 because the calling thread works too. The pool joins its threads at the end
        // of this scope, so the results and the error can then be read without the lock.
        for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
        worker();
    }
    if (failed) {
        error = std::move(firstError);
        return false;
    }

    NavMeshInfo& info = out.info;
    info.settings = s;
    info.contentHash = HashBuildInput(input);
    info.boundsMin = {bmin[0], bmin[1], bmin[2]};
    info.boundsMax = {bmax[0], bmax[1], bmax[2]};
    info.origin = {grid.origin[0], grid.origin[1], grid.origin[2]};
    info.tileWorldSize = grid.tileWorld;
    // These limits must match the bit split used above, since polygon ids are divided the same
    // way.
    info.maxTiles = 1 << tileBits;
    info.maxPolysPerTile = grid.maxPolysPerTile;
    out.tiles.clear();
    // Tiles are collected in grid order, so their order doesn't depend on which thread finished
    // first.
    for (NavTileData& tile : built)
        if (tile.data())
            out.tiles.push_back(std::move(tile));
    return true;
}

}  // namespace engine::nav_internal
