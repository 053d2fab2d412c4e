#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/random.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_geometry.hpp"
#include "scenes/gameplay_parts.hpp"

namespace {

engine::NavBuildInput CityInput() {
    const game::CityData* city = game::scenes::GameplayCity();
    const game::CityTriangleSoup soup = game::CityWalkableGeometry(*city);
    engine::NavBuildInput input;
    input.vertices = soup.vertices;
    input.indices = soup.indices;
    input.areas = soup.areas;
    return input;
}

const engine::NavMesh& CityMesh() {
    static const std::unique_ptr<engine::NavMesh> mesh = [] {
        auto m = std::make_unique<engine::NavMesh>();
        m->Build(CityInput());
        return m;
    }();
    return *mesh;
}

/// Building the game city's navigation mesh from its walkable geometry, with `threads` workers.
void BM_CityNavMeshBuild(benchmark::State& state) {
    engine::NavBuildInput input = CityInput();
    input.settings.buildThreads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        engine::NavMesh mesh;
        benchmark::DoNotOptimize(mesh.Build(input));
    }
    state.counters["triangles"] = static_cast<double>(input.areas.size());
}
BENCHMARK(BM_CityNavMeshBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A random walkable point within 50 m, as pedestrians and police ask for them.
void BM_CityRandomPoint(benchmark::State& state) {
    const engine::NavMesh& mesh = CityMesh();
    engine::Random random(7);
    auto source = [&random] { return random.value(); };
    const int walkable = 1 << mesh.GetAreaFromName("Walkable");
    for (auto _ : state) {
        const glm::vec3 center{random.Range(-500.f, 300.f), 0.f, random.Range(-500.f, 500.f)};
        benchmark::DoNotOptimize(mesh.RandomPointInRadius(center, 50.f, walkable, source));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CityRandomPoint);

/// A path between two random walkable points of the city.
void BM_CityPath(benchmark::State& state) {
    const engine::NavMesh& mesh = CityMesh();
    engine::Random random(11);
    auto source = [&random] { return random.value(); };
    const float reach = static_cast<float>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const glm::vec3 center{random.Range(-500.f, 300.f), 0.f, random.Range(-500.f, 500.f)};
        auto a = mesh.RandomPointInRadius(center, reach, -1, source);
        auto b = mesh.RandomPointInRadius(center, reach, -1, source);
        state.ResumeTiming();
        if (a && b) benchmark::DoNotOptimize(mesh.FindPath(a->position, b->position, -1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CityPath)->Arg(150)->Arg(600);

}  // namespace
