#include <benchmark/benchmark.h>

#include "platform/behaviour.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"

namespace {

/// A behaviour with what a scene's objects usually leave pending: delayed calls, a routine and a late
/// destroy.
class Busy : public engine::Behaviour {
public:
    void Start() override {
        InvokeRepeating(&Busy::Tick, 1.f, 1.f);
        Invoke(&Busy::Tick, 50.f);
        StartCoroutine(Wait());
        engine::Destroy(gameObject(), 100.f);
    }
    engine::Routine Wait() {
        co_await engine::WaitForSeconds{30.f};
        ++ticks;
    }
    void Tick() { ++ticks; }
    int ticks = 0;
};

/// An object with nothing pending, for comparison.
class Idle : public engine::Behaviour {};

/// Unloading a scene of N objects (N/2 roots, each with one child, every one busy): the cost per object
/// stays flat as N grows.
template <typename B>
void BM_UnloadScene(benchmark::State& state) {
    const auto objects = static_cast<int>(state.range(0));
    engine::Engine engine;
    engine.RegisterScene("Empty", [](engine::Scene&) {});
    engine.RegisterScene("Busy", [objects](engine::Scene&) {
        for (int i = 0; i < objects / 2; ++i) {
            engine::GameObject& root = engine::GameObject::Create("root");
            root.AddComponent<B>();
            engine::GameObject& child = engine::GameObject::Create("child", &root.transform());
            child.AddComponent<B>();
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        engine.LoadSceneImmediate("Busy");
        engine.Frames(2);
        state.ResumeTiming();
        engine.LoadSceneImmediate("Empty");
    }
    state.SetComplexityN(objects);
    state.counters["per object"] =
        benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnloadScene<Busy>)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_UnloadScene<Idle>)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
