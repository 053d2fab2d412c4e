#include <benchmark/benchmark.h>

#include "platform/engine.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"
#include "world/camera_behaviours.hpp"
#include "world/dog_controller.hpp"
#include "world/props.hpp"

namespace {

template <typename T>
void DisableAll(engine::Engine& engine) {
    for (T* b : engine.FindObjectsOfType<T>(true)) b->SetEnabled(false);
}

/// One frame of the gameplay scene in the city, with the pet dog and the camera and display behaviours
/// running (1) or switched off (0), so the two runs differ only by them.
void BM_CityFrameWorldBehaviours(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    if (state.range(0) == 0) {
        DisableAll<game::dogController>(engine);
        DisableAll<game::handleCamMovingUp>(engine);
        DisableAll<game::handleCamMovingDown>(engine);
        DisableAll<game::RotateItself>(engine);
        DisableAll<game::AddRig>(engine);
        DisableAll<game::EnableAimCam>(engine);
        DisableAll<game::disableAnimCam>(engine);
        DisableAll<game::LightSettingsGarage>(engine);
        for (game::RotateItself* head : engine.FindObjectsOfType<game::RotateItself>(true)) head->CancelInvoke();
    }
    for (auto _ : state) engine.Step(engine::Engine::kFrameTime);
}
BENCHMARK(BM_CityFrameWorldBehaviours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
