#include <benchmark/benchmark.h>

#include "frontend/controls.hpp"
#include "frontend/screen.hpp"
#include "frontend/ui_layout.hpp"
#include "platform/engine.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

namespace {

/// One frame as `gangcity play` runs it on a 1280 x 720 picture with the software renderer: the
/// game's frame, the panels laid out from the UI model, the city from its cached tiles, everything
/// that moves, the HUD, the minimap, shown. The counters give the frames a second this allows and the
/// share of a 60 Hz frame left idle.
void BM_PlayFrameSoftware(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    engine.Frames(2);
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
    for (auto _ : state) {
        controls.Frame(engine);
        engine.Step(engine::Engine::kFrameTime);
        screen->Draw(engine, game::frontend::LayoutPanels(engine, options.width, options.height), controls);
        screen->Present();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tiles"] = static_cast<double>(screen->TilesMade());
}
BENCHMARK(BM_PlayFrameSoftware)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
