#include <benchmark/benchmark.h>

#include "economy/keys.hpp"
#include "gameplay_city.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/store/prefs_store.hpp"

namespace {

/// The gameplay scene in the city, the first story call ringing (the rating prompt answered).
struct City : gangcity::bench::GameplayCity {
    City()
        : GameplayCity([](engine::Engine& e) { e.store().SetInt(game::keys::kRateUsStatus, 5); }),
          director(game::CallMissionhandler::instance.get()) {}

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
    gangcity::bench::PlaceInRing(d.LevelEnemies, city.gm->Character->transform().position(), 15.f);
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
