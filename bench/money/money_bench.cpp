#include <benchmark/benchmark.h>

#include <string>

#include "core/game_manager.hpp"
#include "core/noshandler.hpp"
#include "core/speed_camera_and_ramps.hpp"
#include "economy/cash_update.hpp"
#include "missions/triggershandler.hpp"
#include "platform/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"
#include "vehicles/car_controls_extension.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace {

/// Switches off what the money flows add to the city frame: the pickups, gold bars, speed cameras and
/// ramp starts, the displays, the trigger and motorbike handlers and the car bodies' own colliders.
void SwitchOffMoneyFlows(engine::Engine& engine) {
    for (const char* root : {"Pickups", "Gold", "SpeedCam1", "SpeedCam2", "SpeedCam3", "SpeedCam4",
                             "RamplevelStartPoints[0]", "RamplevelStartPoints[1]", "RamplevelStartPoints[2]",
                             "CoinManager", "CashPickparticle", "HUDCanvas/CoinCash/cash",
                             "HUDCanvas/bountyCash/bounty"})
        if (engine::GameObject* o = engine.FindObject(root)) o->SetActive(false);
    for (auto* b : engine.FindObjectsOfType<game::Triggershandler>(true)) b->SetEnabled(false);
    for (auto* b : engine.FindObjectsOfType<game::MotorBikeHandler>(true)) b->SetEnabled(false);
    for (auto* b : engine.FindObjectsOfType<game::FuelManager>(true)) b->SetEnabled(false);
    for (auto* b : engine.FindObjectsOfType<game::CarControlsExtension>(true)) b->SetEnabled(false);
    for (auto* b : engine.FindObjectsOfType<game::Noshandler>(true)) b->SetEnabled(false);
    for (auto* car : engine.FindObjectsOfType<game::VechicleManager>(true))
        if (car->myBody)
            if (auto* shell = car->myBody->gameObject().GetComponent<engine::Collider>()) shell->SetEnabled(false);
}

/// One frame of the city as it was before the money flows: the player on foot.
void BM_CityFrameBeforeMoneyFlows(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    SwitchOffMoneyFlows(engine);
    engine.Frames(2);
    for (auto _ : state) engine.Step(engine::Engine::kFrameTime);
}
BENCHMARK(BM_CityFrameBeforeMoneyFlows)->Unit(benchmark::kMicrosecond);

/// One frame of the city with every pickup, gold bar, speed camera and ramp start live, and the player
/// riding his motorbike with the throttle open.
void BM_CityFrameWithMoneyFlowsAndARiddenMotorbike(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    engine::GameObject* bike = engine.FindObject("PlayerGarage/Bike");
    auto* handler = bike ? bike->GetComponent<game::MotorBikeHandler>() : nullptr;
    auto* inputs = engine.FindObjectOfType<game::FuelGatedBikeCamera>(true);
    if (!handler || !inputs) {
        state.SkipWithError("the scene has no rideable motorbike");
        return;
    }
    handler->EnterBike();
    engine.Frames(2);
    // Endless fuel keeps the throttle open for as long as the benchmark runs.
    if (auto* tank = bike->GetComponent<game::FuelManager>()) tank->fuelUseRate = 0.f;
    inputs->BikeAccelForward(0.6f);
    for (auto _ : state) engine.Step(engine::Engine::kFrameTime);
    state.counters["riding"] = game::GameManager::Instance && game::GameManager::Instance->InBike ? 1 : 0;
}
BENCHMARK(BM_CityFrameWithMoneyFlowsAndARiddenMotorbike)->Unit(benchmark::kMicrosecond);

}  // namespace
