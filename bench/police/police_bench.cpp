#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cmath>
#include <memory>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

namespace {

/// The gameplay scene in the city, loaded on a temporary store.
struct City {
    City() {
        engine::EngineSettings settings;
        settings.dataFolder = data.str();
        engine = std::make_unique<engine::Engine>(settings);
        engine->Service<engine::AdSimulation>();
        engine->Service<engine::Analytics>();
        game::scenes::RegisterScenes(*engine, {});
        engine->LoadSceneImmediate(game::scenes::kGameplay);
        engine->Frames(2);
        gm = game::GameManager::Instance.get();
        // The police fight the player for as long as the benchmark runs.
        gm->PlayerController->immortal = true;
    }

    gangcity::testing::TempDir data;
    std::unique_ptr<engine::Engine> engine;
    game::GameManager* gm = nullptr;
};

/// One frame of the gameplay scene with no wanted level.
void BM_FrameNoPolice(benchmark::State& state) {
    City city;
    city.engine->Frames(60);
    for (auto _ : state) city.engine->Step(engine::Engine::kFrameTime);
    state.counters["police"] = city.gm->PoliceCount();
}
BENCHMARK(BM_FrameNoPolice)->Unit(benchmark::kMicrosecond);

/// One frame at five stars: six officers on foot chasing the player, three police cars driving at it
/// and the police car spawner scanning for traffic nodes.
void BM_FrameFiveStars(benchmark::State& state) {
    City city;
    game::GameManager& gm = *city.gm;
    gm.RegisterKill();
    gm.OnKillpoliceOfficer();
    gm.OnKillpoliceOfficer();
    gm.OnKillpoliceOfficer();
    gm.OnKillpoliceOfficer();
    const glm::vec3 player = gm.Character->transform().position();
    // The officers start next to the player, so that every distance check finds police near and the
    // level holds for the whole run.
    int ring = 0;
    for (const auto& officer : gm.PoliceObjects()) {
        const float angle = 1.047f * static_cast<float>(ring++);
        officer->transform().SetPosition(player + glm::vec3(8.f * std::cos(angle), 0.f, 8.f * std::sin(angle)));
    }
    for (int i = 0; i < 3; ++i)
        gm.SpawnPoliceFromCar(engine::Instantiate(gm.PoliceCarMoold, player + glm::vec3(-60.f + 20.f * i, 1.5f, -60.f),
                                                  glm::quat(1.f, 0.f, 0.f, 0.f)));
    gm.createPoliceVehicles = true;
    city.engine->Frames(60);
    for (auto _ : state) city.engine->Step(engine::Engine::kFrameTime);
    state.counters["stars"] = gm.GetCurrentPoliceStars();
    state.counters["police"] = gm.PoliceCount();
    state.counters["cars"] = gm.PoliceCarsInList();
}
BENCHMARK(BM_FrameFiveStars)->Unit(benchmark::kMicrosecond);

}  // namespace
