#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cmath>
#include <memory>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/store/prefs_store.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

namespace {

/// The gameplay scene in the city on a temporary store, the first story call ringing.
struct City {
    City() {
        engine::EngineSettings settings;
        settings.dataFolder = data.str();
        engine = std::make_unique<engine::Engine>(settings);
        engine->Service<engine::AdSimulation>();
        engine->Service<engine::Analytics>();
        game::scenes::RegisterScenes(*engine, {});
        engine->store().SetInt(game::keys::kRateUsStatus, 5);
        engine->LoadSceneImmediate(game::scenes::kGameplay);
        engine->Frames(2);
        gm = game::GameManager::Instance.get();
        director = game::CallMissionhandler::instance.get();
        gm->PlayerController->immortal = true;
    }

    gangcity::testing::TempDir data;
    std::unique_ptr<engine::Engine> engine;
    game::GameManager* gm = nullptr;
    game::CallMissionhandler* director = nullptr;
};

/// One frame of mission 0's fight: the countdown runs and the six gangsters stand within 20 m of the
/// player, shooting at it.
void BM_FrameMissionFight(benchmark::State& state) {
    City city;
    game::CallMissionhandler& d = *city.director;
    d.ShowCallPanel();
    d.AcceptCall();
    city.engine->Advance(4.2);
    d.MisObjPanel->SetActive(false);
    d.StartMission();
    city.gm->PlayerController->immortal = true;
    const glm::vec3 player = city.gm->Character->transform().position();
    int ring = 0;
    for (const auto& gangster : d.LevelEnemies) {
        const float angle = 1.047f * static_cast<float>(ring++);
        gangster->transform().SetPosition(player + glm::vec3(15.f * std::cos(angle), 0.f, 15.f * std::sin(angle)));
    }
    city.engine->Frames(60);
    for (auto _ : state) city.engine->Step(engine::Engine::kFrameTime);
    state.counters["gangsters"] = d.LevelEnemyCount();
    state.counters["countdown"] = d.StartMisTimer ? 1 : 0;
}
BENCHMARK(BM_FrameMissionFight)->Unit(benchmark::kMicrosecond);

/// The frame in which the player accepts a call: the set-up (the player out, the mission car and six
/// gangsters created, the police cleared, the loading cover shown) and that frame's step. Between two
/// iterations the mission is left and the phone rings again, untimed.
void BM_FrameAcceptingCall(benchmark::State& state) {
    City city;
    game::CallMissionhandler& d = *city.director;
    for (auto _ : state) {
        state.PauseTiming();
        d.ShowCallPanel();
        state.ResumeTiming();
        d.AcceptCall();
        city.engine->Step(engine::Engine::kFrameTime);
        state.PauseTiming();
        d.LeaveMission();
        d.ContinueOfFailAfterAd();
        city.engine->Frames(2);
        state.ResumeTiming();
    }
    state.counters["gangsters"] = d.LevelEnemyCount();
}
BENCHMARK(BM_FrameAcceptingCall)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
