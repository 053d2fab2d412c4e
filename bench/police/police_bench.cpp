#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include "gameplay_city.hpp"

namespace {

using City = gangcity::bench::GameplayCity;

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
    gangcity::bench::PlaceInRing(gm.PoliceObjects(), player, 8.f);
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
