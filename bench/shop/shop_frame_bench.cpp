#include <benchmark/benchmark.h>

#include <string>

#include "phone/on_off_manager_script.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

namespace {

/// The same number of frames (20 s of play from the scene start) in every case, so each measures the same
/// stretch of the city's life. Frames of a loaded gameplay scene; `flushes` counts the store's flushes seen (unsaved data that a
/// frame wrote out), reported per second of play.
void RunFrames(benchmark::State& state, engine::Engine& engine) {
    engine::PrefsStore& store = engine.store();
    double frames = 0;
    int flushes = 0;
    for (auto _ : state) {
        const bool unsaved = store.HasUnsavedChanges();
        engine.Step(engine::Engine::kFrameTime);
        if (unsaved && !store.HasUnsavedChanges()) ++flushes;
        ++frames;
    }
    state.counters["flushes_per_s"] = frames > 0 ? flushes / (frames * engine::Engine::kFrameTime) : 0;
}

/// The plain frame of the gameplay scene, as bench_core measures it: nothing owned, no panel open.
void BM_PlainGameplayFrame(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    RunFrames(state, engine);
}
BENCHMARK(BM_PlainGameplayFrame)->Unit(benchmark::kMicrosecond)->Iterations(1200);

/// The gameplay frame with the five buildings owned and counting down (each writing "PassedTime" every
/// physics tick), and with the phone open on its home screen with time running, as after a picker's tap
/// (the open phone hides the HUD, so that frame is cheaper than the plain one).
void BuildingsFrame(benchmark::State& state, bool buildings, bool phone) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    if (buildings)
        for (const char* key : {"Building_Motel", "Building_Diner", "Building_Warehouse", "Building_Nightclub",
                                "Building_Villa"})
            engine.store().SetInt(key, 1);
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    if (phone && game::OnOffManagerScript::instance) game::OnOffManagerScript::instance->OpenMobile();
    engine.SetTimeScale(1);
    RunFrames(state, engine);
}
void BM_BuildingsCountingFrame(benchmark::State& state) { BuildingsFrame(state, true, false); }
void BM_PhoneOpenFrame(benchmark::State& state) { BuildingsFrame(state, false, true); }
void BM_BuildingsCountingPhoneOpenFrame(benchmark::State& state) { BuildingsFrame(state, true, true); }
BENCHMARK(BM_BuildingsCountingFrame)->Unit(benchmark::kMicrosecond)->Iterations(1200);
BENCHMARK(BM_PhoneOpenFrame)->Unit(benchmark::kMicrosecond)->Iterations(1200);
BENCHMARK(BM_BuildingsCountingPhoneOpenFrame)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
