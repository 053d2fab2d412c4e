/*
 * Times the city's navigation mesh, from building it to asking it for points and paths, and whole
 * engine steps of the gameplay scene with extra cars and walkers. The build case and the shared
 * mesh take the same input, made from the city's walkable triangles. The two query cases share one
 * mesh that is built on first use and then kept, while the tick case uses the mesh of the loaded
 * scene's navigation service. Random draws come from generators with fixed seeds, so a run of the
 * same length repeats the same requests.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/random.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_geometry.hpp"
#include "scenes/gameplay_parts.hpp"

namespace {

// Copies the triangle soup into the builder's form and leaves the settings at their defaults,
// which the build benchmark then adjusts. `areas` has one entry per triangle, the count that
// benchmark reports.
engine::NavBuildInput CityInput() {
    const game::CityData* city = game::scenes::GameplayCity();
    const game::CityTriangleSoup soup = game::CityWalkableGeometry(*city);
    engine::NavBuildInput input;
    input.vertices = soup.vertices;
    input.indices = soup.indices;
    input.areas = soup.areas;
    return input;
}

// The static is initialised once, by the first caller, and lives until the program ends. Callers
// fetch it before their timing loop, so the long build is not counted as query time.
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
    // The geometry is gathered once, outside the loop. Each iteration then builds into a new mesh,
    // and so never starts from the result of the last one.
    engine::NavBuildInput input = CityInput();
    input.settings.buildThreads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        engine::NavMesh mesh;
        benchmark::DoNotOptimize(mesh.Build(input));
    }
    state.counters["triangles"] = static_cast<double>(input.areas.size());
}
// Wall time is needed to compare 1 worker with 8: the library's default counts only the main
// thread's processor time, which would miss work done on others.
BENCHMARK(BM_CityNavMeshBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A random walkable point within 50 m, as pedestrians and police ask for them.
void BM_CityRandomPoint(benchmark::State& state) {
    const engine::NavMesh& mesh = CityMesh();
    engine::Random random(7);
    // The mesh draws its random numbers through this callback, from the same generator as the
    // centres, so one seed fixes the whole sequence.
    auto source = [&random] { return random.value(); };
    // The query takes a bit mask of areas, not an area number: area 3 would be 1 << 3 = 8.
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
        // Picking the two ends is not part of finding a path, so the clock stops while they are
        // drawn.
        state.PauseTiming();
        const glm::vec3 center{random.Range(-500.f, 300.f), 0.f, random.Range(-500.f, 500.f)};
        // Both ends come from one circle, so `reach` sets the scale of the path: 150 puts them up
        // to about 300 m apart in a straight line. The mask -1 has every bit set and admits all
        // areas.
        auto a = mesh.RandomPointInRadius(center, reach, -1, source);
        auto b = mesh.RandomPointInRadius(center, reach, -1, source);
        state.ResumeTiming();
        // Either draw may find no point, and then there is nothing to join.
        if (a && b) benchmark::DoNotOptimize(mesh.FindPath(a->position, b->position, -1));
    }
    state.SetItemsProcessed(state.iterations());
}
// The argument is the radius for drawing the ends, which gives a shorter and a longer kind of
// path.
BENCHMARK(BM_CityPath)->Arg(150)->Arg(600);

/// A saloon on four wheel colliders under the kit's car controller, its engine running.
engine::CarController& MakeCar(glm::vec3 position, float yawDegrees) {
    engine::GameObject& car = engine::GameObject::Create("BenchCar");
    car.transform().SetPosition(position);
    car.transform().SetEulerAngles({0.f, yawDegrees, 0.f});
    auto& rb = car.AddComponent<engine::Rigidbody>();
    rb.SetMass(1350.f);
    rb.SetCenterOfMass({0.f, 0.25f, 0.f});
    auto& shell = car.AddComponent<engine::BoxCollider>();
    shell.size = {1.8f, 0.7f, 4.3f};
    shell.center = {0.f, 0.65f, 0.f};
    const glm::vec3 at[] = {{-0.8f, 0.35f, 1.35f}, {0.8f, 0.35f, 1.35f}, {-0.8f, 0.35f, -1.35f}, {0.8f, 0.35f, -1.35f}};
    for (const glm::vec3& p : at) {
        engine::GameObject& w = engine::GameObject::Create("Wheel", &car.transform());
        w.transform().SetLocalPosition(p);
        auto& wc = w.AddComponent<engine::WheelCollider>();
        wc.radius = 0.35f;
        wc.mass = 20.f;
        wc.suspensionDistance = 0.25f;
        wc.suspensionSpring = {35000.f, 4500.f, 0.5f};
    }
    auto& controller = car.AddComponent<engine::CarController>();
    controller.externalController = true;
    // A steady throttle and no steering value, so the car simply drives on in the direction it was
    // given.
    controller.throttleInput = 0.4f;
    return controller;
}

/// One frame of one physics tick (0.02 s) of the gameplay scene in the city, with 40 cars driving on
/// wheel colliders and 30 people walking on the navigation mesh.
void BM_CityTickWithTraffic(benchmark::State& state) {
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str());
    engine::Engine& engine = *game;
    engine.LoadSceneImmediate(game::scenes::kGameplay);
    const engine::NavMesh& mesh = engine.Service<engine::Navigation>().mesh();
    const game::CityData& city = *game::scenes::GameplayCity();
    const int cars = static_cast<int>(state.range(0));
    const int walkers = static_cast<int>(state.range(1));
    // Never more cars than nodes. The stride of 37 scatters them over the list: with 1000 nodes,
    // car 28 takes node 1036 % 1000 = 36. As 37 is prime, no node is used twice unless the node
    // count is a multiple of 37.
    for (int i = 0; i < cars && i < static_cast<int>(city.traffic.nodes.size()); ++i) {
        const auto& node = city.traffic.nodes[static_cast<std::size_t>(i * 37 % city.traffic.nodes.size())];
        // Headings step through 0, 90, 180 and 270 degrees, and the half metre of height lets the
        // car drop onto its wheels.
        MakeCar(node.position + glm::vec3(0.f, 0.5f, 0.f), static_cast<float>(i * 90 % 360));
    }
    engine::Random random(3);
    auto source = [&random] { return random.value(); };
    for (int i = 0; i < walkers; ++i) {
        // Start and goal are drawn separately within 300 m of the same centre. The mask 1 admits
        // only area 0.
        auto from = mesh.RandomPointInRadius({-200.f, 0.f, 0.f}, 300.f, 1, source);
        auto to = mesh.RandomPointInRadius({-200.f, 0.f, 0.f}, 300.f, 1, source);
        // A walker without both ends is left out, so there can be fewer people than asked for.
        if (!from || !to) continue;
        engine::GameObject& person = engine::GameObject::Create("Walker");
        person.transform().SetPosition(from->position);
        auto& ai = person.AddComponent<engine::AICharacter>();
        ai.kind = engine::AIKind::Walker;
        // The destination is given on the next line, so the character's own search at the start is
        // turned off first.
        ai.searchOnStart = false;
        ai.MoveTo(to->position);
    }
    // Ten untimed frames let the new cars and walkers get through their first steps before
    // measuring.
    engine.Frames(10);
    for (auto _ : state) engine.Step(engine::Engine::kFixedDeltaTime);
}
// The case without cars or walkers is the base to subtract from the others. The last has ten times
// the cars with the same 30 walkers, which separates the cost of cars from that of people.
BENCHMARK(BM_CityTickWithTraffic)->Args({0, 0})->Args({40, 30})->Args({400, 30})->Unit(benchmark::kMicrosecond);

}  // namespace
