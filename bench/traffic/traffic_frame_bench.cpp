#include <benchmark/benchmark.h>

#include <string>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"
#include "traffic/traffic_manager.hpp"

namespace {

constexpr int kCars = 40;
constexpr int kPeople = 30;

int CountNamed(engine::Engine& engine, const std::string& name) {
    int n = 0;
    for (engine::GameObject* o : engine.activeScene().Objects())
        n += (o->name == name && !o->transform().parent()) ? 1 : 0;
    return n;
}

/// One gameplay frame with 40 traffic cars and 30 pedestrians around the player (the limits raised,
/// everything within the 200 m despawn reach) and a five-star police chase.
void BM_GameplayFrameWithTraffic(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine::LogCapture quiet;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    game::GameManager* gm = game::GameManager::Instance.get();
    game::TrafficManager* manager = game::TrafficManager::manager.get();
    auto* spawner = engine.FindObjectOfType<game::SpawnTraffic>(true);
    if (!gm || !manager || !spawner) {
        state.SkipWithError("no traffic in the gameplay scene");
        return;
    }
    gm->PlayerController->immortal = true;
    manager->AmountOFVehicles = kCars;
    manager->AmountOfNPC = kPeople;
    // Filling the street faster than the game would, with cars closer together than its 25 m.
    spawner->InstantiateTime = 0.05f;
    spawner->offsetDistance = 8.f;
    for (int i = 0; i < 240 && (manager->VehiclesActive < kCars || manager->HumansActive < kPeople); ++i)
        engine.Advance(0.5);
    // The chase goes on for the whole measurement: the police never lose the player.
    gm->starDisappearDistance = 1e9f;
    for (int star = 0; star < 5; ++star) gm->OnKillpoliceOfficer();
    // The police cars join whatever the officers' draw was.
    gm->createPoliceVehicles = true;
    engine.Advance(10.0);
    for (auto _ : state) engine.Step(engine::Engine::kFrameTime);
    state.counters["traffic_cars"] = CountNamed(engine, "AIVehicle");
    state.counters["pedestrians"] = CountNamed(engine, "Pedestrian(Clone)");
    state.counters["police"] = gm->PoliceCount();
    state.counters["police_cars"] = gm->PoliceCarsInList();
    state.counters["stars"] = gm->GetCurrentPoliceStars();
    state.counters["objects"] = static_cast<double>(engine.activeScene().Objects().size());
}
BENCHMARK(BM_GameplayFrameWithTraffic)->Unit(benchmark::kMillisecond);

/// The empty gameplay frame (no traffic, no police) in four set-ups: 0 as the scene is built (parked
/// vehicles only in the player's zone, the waypoint triggers in place); 1 with every parked vehicle of
/// the zones active (as without the zones); 2 as 1 without the waypoint triggers; 3 as 0 without them.
void BM_EmptyGameplayFrame(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine::LogCapture quiet;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    if (auto* spawner = engine.FindObjectOfType<game::SpawnTraffic>(true)) {
        spawner->createVehicles = false;
        spawner->createHumans = false;
    }
    int parked = 0;
    if (state.range(0) == 1 || state.range(0) == 2)
        for (game::TriggerEnvVehicles* zone : engine.FindObjectsOfType<game::TriggerEnvVehicles>(true))
            for (const auto& vehicle : zone->Vehicles)
                if (vehicle && !vehicle->activeSelf()) {
                    vehicle->SetActive(true);
                    ++parked;
                }
    if (state.range(0) >= 2)
        if (engine::GameObject* waypoints = engine.FindObject("Waypoints")) waypoints->SetActive(false);
    engine.Frames(30);
    for (auto _ : state) engine.Step(engine::Engine::kFrameTime);
    state.counters["parked_activated"] = parked;
}
BENCHMARK(BM_EmptyGameplayFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
