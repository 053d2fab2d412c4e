#pragma once

// Engine-internal: the pieces of a navigation mesh between the builder, the cache file and NavMesh.

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/navigation/nav_build_input.hpp"

namespace engine::nav_internal {

/// 64-bit FNV-1a, for content hashes and file checksums.
class Fnv1a {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    template <typename T>
    void Value(T v) {
        Bytes(&v, sizeof v);
    }
    [[nodiscard]] std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

/// One tile of Detour mesh data (the format of dtCreateNavMeshData), allocated with dtAlloc.
class NavTileData {
public:
    NavTileData() = default;
    /// Takes over `data` (dtAlloc'd, `size` bytes).
    NavTileData(unsigned char* data, int size) : data_(data), size_(size) {}
    ~NavTileData();
    NavTileData(NavTileData&& other) noexcept;
    NavTileData& operator=(NavTileData&& other) noexcept;
    NavTileData(const NavTileData&) = delete;
    NavTileData& operator=(const NavTileData&) = delete;

    [[nodiscard]] unsigned char* data() const { return data_; }
    [[nodiscard]] int size() const { return size_; }
    /// Gives up ownership (Detour frees the data from now on).
    unsigned char* Release();

private:
    unsigned char* data_ = nullptr;
    int size_ = 0;
};

/// What describes a Detour mesh besides its tiles: how it was built and how it is tiled.
struct NavMeshInfo {
    NavBuildSettings settings;
    std::uint64_t contentHash = 0;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    /// Origin of the tile grid (x, y, z) and the world size of one tile.
    glm::vec3 origin{0.0f};
    float tileWorldSize = 0.0f;
    /// Capacity of the Detour mesh: decides how the 32 bits of a polygon id split between tile and polygon.
    int maxTiles = 0;
    int maxPolysPerTile = 0;
};

/// Everything needed to make a Detour mesh.
struct NavMeshData {
    NavMeshInfo info;
    std::vector<NavTileData> tiles;
};

/// Checks that `size` bytes at `data` form a self-consistent Detour tile (magic, version, section sizes,
/// polygon, link, detail and tree indices in range), so that handing it to Detour cannot read or write out
/// of bounds. On failure `reason` says what is wrong.
[[nodiscard]] bool ValidateTile(const unsigned char* data, std::size_t size, const char*& reason);

}  // namespace engine::nav_internal
