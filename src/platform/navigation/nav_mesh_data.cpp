#include "platform/navigation/nav_mesh_data.hpp"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace engine::nav_internal {

NavTileData::~NavTileData() {
    if (data_)
        dtFree(data_);
}

NavTileData::NavTileData(NavTileData&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

NavTileData& NavTileData::operator=(NavTileData&& other) noexcept {
    if (this != &other) {
        if (data_)
            dtFree(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

unsigned char* NavTileData::Release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
}

namespace {

constexpr std::size_t Align4(std::size_t x) {
    return (x + 3) & ~std::size_t{3};
}

// Counts beyond this cannot come from a real tile and would overflow the size arithmetic.
constexpr int kMaxCount = 1 << 24;

bool CountOk(int count) {
    return count >= 0 && count <= kMaxCount;
}

}  // namespace

bool ValidateTile(const unsigned char* data, std::size_t size, const char*& reason) {
    if (size < sizeof(dtMeshHeader)) {
        reason = "tile shorter than its header";
        return false;
    }
    dtMeshHeader header;
    std::memcpy(&header, data, sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) {
        reason = "tile has a wrong magic or version";
        return false;
    }
    if (!CountOk(header.polyCount) || !CountOk(header.vertCount) || !CountOk(header.maxLinkCount) ||
        !CountOk(header.detailMeshCount) || !CountOk(header.detailVertCount) ||
        !CountOk(header.detailTriCount) || !CountOk(header.bvNodeCount)) {
        reason = "tile has an impossible element count";
        return false;
    }
    // Our tiles carry no off-mesh links, so every polygon is a ground polygon with a detail mesh.
    if (header.offMeshConCount != 0 || header.detailMeshCount != header.polyCount ||
        header.offMeshBase != header.polyCount) {
        reason = "tile has an unexpected layout";
        return false;
    }

    // Detour's queries square distances to the tile's vertices; one far outside the tile (or not a
    // number) makes them infinite, and a query then reads through a null pointer. Every vertex lies in
    // the tile's box, widened by a margin, and the box itself is finite and of a world's size.
    constexpr float kMaxCoordinate = 1e7f;
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(header.bmin[k]) <= kMaxCoordinate && std::fabs(header.bmax[k]) <= kMaxCoordinate &&
              header.bmin[k] <= header.bmax[k])) {
            reason = "tile has impossible bounds";
            return false;
        }
    }
    const auto inBox = [&](const float* v) {
        for (int k = 0; k < 3; ++k) {
            const float margin = header.bmax[k] - header.bmin[k] + 1.0f;
            if (!(v[k] >= header.bmin[k] - margin && v[k] <= header.bmax[k] + margin))
                return false;
        }
        return true;
    };

    const std::size_t vertsAt = Align4(sizeof(dtMeshHeader));
    const std::size_t polysAt = vertsAt + Align4(sizeof(float) * 3 * header.vertCount);
    const std::size_t linksAt = polysAt + Align4(sizeof(dtPoly) * header.polyCount);
    const std::size_t detailMeshesAt = linksAt + Align4(sizeof(dtLink) * header.maxLinkCount);
    const std::size_t detailVertsAt = detailMeshesAt + Align4(sizeof(dtPolyDetail) * header.detailMeshCount);
    const std::size_t detailTrisAt = detailVertsAt + Align4(sizeof(float) * 3 * header.detailVertCount);
    const std::size_t bvTreeAt = detailTrisAt + Align4(4u * header.detailTriCount);
    const std::size_t end = bvTreeAt + Align4(sizeof(dtBVNode) * header.bvNodeCount);
    if (end > size) {
        reason = "tile shorter than its sections";
        return false;
    }

    for (int i = 0; i < header.vertCount; ++i) {
        float v[3];
        std::memcpy(v, data + vertsAt + sizeof v * i, sizeof v);
        if (!inBox(v)) {
            reason = "tile has a vertex outside its bounds";
            return false;
        }
    }
    for (int i = 0; i < header.detailVertCount; ++i) {
        float v[3];
        std::memcpy(v, data + detailVertsAt + sizeof v * i, sizeof v);
        if (!inBox(v)) {
            reason = "tile has a detail vertex outside its bounds";
            return false;
        }
    }

    for (int i = 0; i < header.polyCount; ++i) {
        dtPoly poly;
        std::memcpy(&poly, data + polysAt + sizeof(dtPoly) * i, sizeof poly);
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON ||
            poly.getType() != DT_POLYTYPE_GROUND) {
            reason = "tile has a malformed polygon";
            return false;
        }
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= header.vertCount) {
                reason = "tile polygon refers to a missing vertex";
                return false;
            }
            const unsigned short nei = poly.neis[j];
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= header.polyCount) {
                reason = "tile polygon refers to a missing neighbour";
                return false;
            }
        }

        dtPolyDetail detail;
        std::memcpy(&detail, data + detailMeshesAt + sizeof(dtPolyDetail) * i, sizeof detail);
        if (std::size_t{detail.vertBase} + detail.vertCount >
                static_cast<std::size_t>(header.detailVertCount) ||
            std::size_t{detail.triBase} + detail.triCount > static_cast<std::size_t>(header.detailTriCount)) {
            reason = "tile detail mesh out of range";
            return false;
        }
        // A polygon of n corners has at least n - 2 detail triangles; with none, Detour's nearest-point
        // query finds no edge and reads through a null pointer.
        if (detail.triCount < poly.vertCount - 2) {
            reason = "tile polygon has too few detail triangles";
            return false;
        }
        bool boundary = false;
        for (int t = 0; t < detail.triCount; ++t) {
            const unsigned char* tri = data + detailTrisAt + 4u * (detail.triBase + t);
            for (int k = 0; k < 3; ++k) {
                if (tri[k] >= poly.vertCount + detail.vertCount) {
                    reason = "tile detail triangle refers to a missing vertex";
                    return false;
                }
                if (((tri[3] >> (2 * k)) & 0x3) & DT_DETAIL_EDGE_BOUNDARY) boundary = true;
            }
        }
        // A point off the polygon is moved to the nearest of its outline's detail edges; with none marked,
        // Detour reads through a null pointer.
        if (!boundary) {
            reason = "tile polygon has no outline edge in its detail mesh";
            return false;
        }
    }

    for (int n = 0; n < header.bvNodeCount; ++n) {
        dtBVNode node;
        std::memcpy(&node, data + bvTreeAt + sizeof(dtBVNode) * n, sizeof node);
        const bool leaf = node.i >= 0;
        if (leaf ? node.i >= header.polyCount
                 : (node.i < -header.bvNodeCount || n - node.i > header.bvNodeCount)) {
            reason = "tile search tree out of range";
            return false;
        }
    }
    return true;
}

}  // namespace engine::nav_internal
