#pragma once

// Engine-internal: turns a triangle soup into Detour tiles with Recast.

#include <cstdint>
#include <string>

#include "platform/navigation/nav_build_input.hpp"
#include "platform/navigation/nav_mesh_data.hpp"

namespace engine::nav_internal {

/// Version of the cache file layout and of the build pipeline; part of every content hash, so changing
/// either invalidates old caches.
inline constexpr std::uint32_t kNavFormatVersion = 1;

/// FNV-1a over the input's vertices, indices, areas and settings (thread count excluded).
[[nodiscard]] std::uint64_t HashBuildInput(const NavBuildInput& input);

/// Empty when `settings` can be built with; otherwise what is wrong with them, in one line.
[[nodiscard]] std::string CheckBuildSettings(const NavBuildSettings& settings);

/// Checks `input` and builds all tiles into `out`. On failure returns false with a one-line `error`.
[[nodiscard]] bool BuildNavMeshData(const NavBuildInput& input, NavMeshData& out, std::string& error);

}  // namespace engine::nav_internal
