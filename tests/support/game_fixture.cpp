#include "game_fixture.hpp"

#include <filesystem>

#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/ui.hpp"

namespace gangcity::testing {

GameFixture::GameFixture(std::uint64_t seed, game::scenes::SceneOptions options) {
    engine::EngineSettings settings;
    settings.dataFolder = data.str();
    settings.cacheFolder = (std::filesystem::temp_directory_path() / "gangcity-cache").string();
    settings.seed = seed;
    engine = std::make_unique<engine::Engine>(settings);
    engine->Service<engine::AdSimulation>();
    engine->Service<engine::Analytics>();
    game::scenes::RegisterScenes(*engine, options);
}

void GameFixture::LoadScene(const std::string& name) {
    engine->LoadScene(name);
    engine->Frames(2);
    ASSERT_EQ(engine->activeScene().name(), name);
}

engine::GameObject* GameFixture::Find(const std::string& path) {
    engine::GameObject* o = engine->FindObject(path);
    if (!o) ADD_FAILURE() << "no object " << path;
    return o;
}

void GameFixture::Tap(const std::string& path) {
    engine::GameObject* o = engine->FindObject(path);
    ASSERT_NE(o, nullptr) << path;
    auto* button = o->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(button->Click()) << path << " is not clickable";
}

}  // namespace gangcity::testing
