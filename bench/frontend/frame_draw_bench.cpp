#include <benchmark/benchmark.h>

#include <chrono>

#include "core/game_manager.hpp"
#include "frontend/controls.hpp"
#include "frontend/screen.hpp"
#include "frontend/ui_layout.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"
#include "traffic/traffic_manager.hpp"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

int CountNamed(engine::Engine& engine, const std::string& name) {
    int n = 0;
    for (engine::GameObject* o : engine.activeScene().Objects())
        n += (o->name == name && !o->transform().parent()) ? 1 : 0;
    return n;
}

/// One frame as `gangcity play --replay` runs it on a 1280 x 720 picture with the software renderer:
/// the held keys become the game's inputs, the game's frame runs, the panels are laid out from the UI
/// model, the city is drawn from its cached tiles, everything that moves over it, the HUD, the
/// minimap, shown. The argument is the number of traffic cars around the player (0: the empty city).
/// The counters give the frames a second this allows, the share of a 60 Hz frame left idle, and how
/// much of the frame the game's own frame and the drawing (layout included) take.
void BM_PlayFrameSoftware(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine::LogCapture quiet;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
    if (cars > 0) {
        game::GameManager* gm = game::GameManager::Instance.get();
        game::TrafficManager* manager = game::TrafficManager::manager.get();
        auto* spawner = engine.FindObjectOfType<game::SpawnTraffic>(true);
        if (!gm || !manager || !spawner) {
            state.SkipWithError("no traffic in the gameplay scene");
            return;
        }
        gm->PlayerController->immortal = true;
        manager->AmountOFVehicles = cars;
        // The street filled faster than the game would, with cars closer together than its 25 m.
        spawner->InstantiateTime = 0.05f;
        spawner->offsetDistance = 8.f;
        for (int i = 0; i < 240 && manager->VehiclesActive < cars; ++i) engine.Advance(0.5);
    }
    const game::CityLoadResult city = game::LoadCity(game::DefaultCityPath());
    game::frontend::ScreenOptions options;
    options.window = false;
    options.software = true;
    std::string error;
    auto screen = game::frontend::Screen::Open(options, &city.city, error);
    if (!screen) {
        state.SkipWithError(error.c_str());
        return;
    }
    game::frontend::Controls controls(options.width, options.height);
    // The tiles around the start are made once, before the timing.
    for (int i = 0; i < 3; ++i) {
        screen->Draw(engine, game::frontend::LayoutPanels(engine, options.width, options.height), controls);
        screen->Present();
    }
    double drawSeconds = 0;
    double gameSeconds = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto frame = std::chrono::steady_clock::now();
        controls.Frame(engine);
        engine.Step(engine::Engine::kFrameTime);
        const auto start = std::chrono::steady_clock::now();
        screen->Draw(engine, game::frontend::LayoutPanels(engine, options.width, options.height), controls);
        screen->Present();
        const auto end = std::chrono::steady_clock::now();
        gameSeconds += std::chrono::duration<double>(start - frame).count();
        drawSeconds += std::chrono::duration<double>(end - start).count();
    }
    const double frameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() /
        static_cast<double>(state.iterations());
    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["idle_share"] = 1.0 - frameMs / kFrameBudgetMs;
    state.counters["game_ms"] = gameSeconds * 1000.0 / n;
    state.counters["draw_ms"] = drawSeconds * 1000.0 / n;
    state.counters["traffic_cars"] = CountNamed(engine, "AIVehicle");
    state.counters["tiles"] = static_cast<double>(screen->TilesMade());
}
BENCHMARK(BM_PlayFrameSoftware)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
