/*
 * Puts together the engine used by game tests: folders and seed first, then the ad and analytics
 * services, then the scenes.
 */
#include "test_support.hpp"

#include <filesystem>

#include "platform/engine.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"

namespace gangcity::testing {

std::unique_ptr<engine::Engine> MakeGameEngine(const std::string& dataFolder, std::uint64_t seed,
                                               const game::scenes::SceneOptions& options) {
    engine::EngineSettings settings;
    settings.dataFolder = dataFolder;
    // A fixed folder outside the test's own data, so cached files outlive the test and serve the
    // next one.
    settings.cacheFolder = (std::filesystem::temp_directory_path() / "gangcity-cache").string();
    settings.seed = seed;
    auto engine = std::make_unique<engine::Engine>(settings);
    engine->Service<engine::AdSimulation>();
    engine->Service<engine::Analytics>();
    game::scenes::RegisterScenes(*engine, options);
    return engine;
}

}  // namespace gangcity::testing
