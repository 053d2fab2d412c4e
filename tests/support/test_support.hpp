#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "scenes/scenes.hpp"
#include "temp_dir.hpp"

namespace engine {
class Engine;
}

namespace gangcity::testing {

/// An engine as the game runs it (simulated ad networks, analytics, the game's scenes registered) on
/// the store in `dataFolder`, sharing the navigation cache with every other test and benchmark.
[[nodiscard]] std::unique_ptr<engine::Engine> MakeGameEngine(const std::string& dataFolder, std::uint64_t seed = 1,
                                                             const game::scenes::SceneOptions& options = {});

}  // namespace gangcity::testing
