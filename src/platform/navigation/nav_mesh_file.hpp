#pragma once

// Engine-internal: the navigation cache file.
//
// Layout (host byte order, a cache for this machine): magic "GCNM", format version, Detour tile version,
// polygon id size, content hash, build settings, bounds, tiling, tile count, FNV-1a checksum of the tile
// records, then per tile its byte size and Detour's tile data.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/navigation/nav_mesh_data.hpp"

namespace engine::nav_internal {

enum class NavFileStatus {
    Loaded,
    /// No file at the path.
    Missing,
    /// A sound file of another version or another input.
    Stale,
    /// Unreadable, short, or failing its checks.
    Corrupt,
};

/// A tile as Detour holds it, for writing.
struct NavTileView {
    const unsigned char* data;
    int size;
};

/// Writes `info` and `tiles` to `path` through a fresh temporary file (mkstemp) in the same folder and a
/// rename; the folder is made (mode 0700) and checked first (see PrepareCacheFolder). On failure returns
/// false with a one-line `error`.
[[nodiscard]] bool WriteNavMeshFile(const std::filesystem::path& path, const NavMeshInfo& info,
                                    std::span<const NavTileView> tiles, std::string& error);

/// Reads `path` into `out` (a symbolic link is Corrupt, never followed). With `expectedHash`, a file for
/// other content is Stale. `reason` says why a file is not Loaded.
[[nodiscard]] NavFileStatus ReadNavMeshFile(const std::filesystem::path& path,
                                            std::optional<std::uint64_t> expectedHash, NavMeshData& out,
                                            std::string& reason);

/// ReadNavMeshFile on the file's bytes (no Missing).
[[nodiscard]] NavFileStatus ParseNavMeshBytes(std::span<const unsigned char> bytes,
                                              std::optional<std::uint64_t> expectedHash, NavMeshData& out,
                                              std::string& reason);

}  // namespace engine::nav_internal
