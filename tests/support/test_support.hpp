#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "scenes/scenes.hpp"

namespace engine {
class Engine;
}

namespace gangcity::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

/// An engine as the game runs it (simulated ad networks, analytics, the game's scenes registered) on
/// the store in `dataFolder`, sharing the navigation cache with every other test and benchmark.
[[nodiscard]] std::unique_ptr<engine::Engine> MakeGameEngine(const std::string& dataFolder, std::uint64_t seed = 1,
                                                             const game::scenes::SceneOptions& options = {});

}  // namespace gangcity::testing
