#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/engine.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

namespace {

/// One frame of the gameplay scene with nothing but its controller, panels and services running.
void BM_GameplaySceneFrame(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    for (auto _ : state) engine.Step(engine::Engine::kFrameTime);
    state.counters["objects"] = static_cast<double>(engine.activeScene().Objects().size());
}
BENCHMARK(BM_GameplaySceneFrame);

/// One game write followed by a flush that makes it durable, on a store of a game's size.
void BM_StoreWriteAndFlush(benchmark::State& state) {
    gangcity::testing::TempDir data;
    engine::PrefsStore store(data.path() / "prefs.db");
    for (int i = 0; i < 80; ++i) store.SetInt("Vehicle" + std::to_string(i), i);
    store.Flush();
    int coins = 0;
    for (auto _ : state) {
        store.SetInt("coins", ++coins);
        benchmark::DoNotOptimize(store.Flush());
    }
}
BENCHMARK(BM_StoreWriteAndFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
