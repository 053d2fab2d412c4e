// bench_traffic N [SECONDS]: N traffic cars on the traffic-only grid city (assets/bench-grid.json) for
// SECONDS (300) of game time in 0.02 s frames, each frame one follower update and one driving-model tick
// per car, full wheel physics, every lit junction cycling, no player and no despawning. Cars start at
// rest spread over the grid's 240 lanes (at most ceil(N / 240) a lane, evenly spaced) and walk the grid
// at random by the junction choice. Only the loop is timed. The last line:
//   traffic N= steps= vehicle_updates= wall_s= updates_per_s= realtime_factor= cpu_s=
// (cpu_s: the processor time the loop took, which a busy machine does not inflate as it does wall_s).
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/traffic_scene.hpp"
#include "test_support.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "traffic/ways_control.hpp"

namespace {

// The length of one engine step in seconds. BM_Traffic divides the requested time by it to get the
// step count, so 300 s makes 15000 steps.
constexpr double kFrame = 0.02;
// PlaceCars reads path, direction and lane out of a lane number, four lanes to a path, so the grid
// must supply at least 240 / 4 = 60 paths.
constexpr int kLanes = 240;
constexpr float kLaneWidth = 3.2f;

struct Options {
    int cars = 40;
    double seconds = 300.0;
};

// What the timed loop leaves for main to print. A wall time still at zero tells main that nothing
// was measured.
struct Result {
    long long steps = 0;
    long long updates = 0;
    double wall = 0.0;
    double cpu = 0.0;
};

// Counts only the calling thread, so work that other threads do is not in the figure. Only the
// difference between two readings means anything here.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A benchmark function receives nothing but its State, so the options and the result travel
// through these globals: main fills the options before the run, and BM_Traffic fills the result.
Options g_options;
Result g_result;

// Turns about the vertical axis only, so a height difference between the points never tilts a car.
// Zero yaw looks along +z, and a step of (1, 0, 0) gives atan2(1, 0), a quarter turn towards +x.
glm::quat Facing(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    return glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0.f, 1.f, 0.f));
}

/// Puts `count` cars at rest on the lanes: lane k is path k / 4, direction (k / 2) % 2, lane k % 2.
void PlaceCars(const game::CityData& city, int count) {
    const engine::PrefabRef car = game::scenes::BenchTrafficCarTemplate();
    engine::Engine& engine = engine::Engine::Current();
    const int perLaneMax = (count + kLanes - 1) / kLanes;
    for (int i = 0; i < count; ++i) {
        const int lane = i % kLanes;
        const int slot = i / kLanes;
        // The remainder goes to the lowest lanes: with 250 cars, lanes 0 to 9 hold two and the
        // others one. A lane the loop reaches has at least one car, so the division by onLane
        // below is never by zero.
        const int onLane = count / kLanes + (lane < count % kLanes ? 1 : 0);
        (void)perLaneMax;
        // Lane 5, for example, is path 1, forward, with the outer offset of 1.5 * 3.2 = 4.8 m; the
        // inner lanes sit 1.6 m from the path.
        const game::CityPath& path = city.traffic.paths[static_cast<std::size_t>(lane / 4)];
        const bool forward = (lane / 2) % 2 == 0;
        const float offset = (lane % 2 == 0 ? 0.5f : 1.5f) * kLaneWidth;
        const int n = static_cast<int>(path.nodes.size());
        // Cars take the middles of equal shares of the lane: two cars stand at 0.25 and 0.75 of
        // its length, which keeps them off both ends.
        const float along = (static_cast<float>(slot) + 0.5f) / static_cast<float>(onLane);
        const float position = forward ? along : 1.f - along;
        // Staying within 1 and n - 2 leaves a neighbour on both sides, so the node ahead exists in
        // either direction. This needs a path of at least three nodes. With 11 nodes, 0.25 gives
        // 2.5, which rounds to index 3.
        const int j = std::clamp(static_cast<int>(std::lround(position * static_cast<float>(n - 1))), 1, n - 2);
        // Slashes inside a path's name become underscores, so the name stays a single level of the
        // lookup path.
        const std::string base = "Waypoints/" + [&] {
            std::string s = path.name;
            std::replace(s.begin(), s.end(), '/', '_');
            return s;
        }() + "/";
        engine::GameObject* here = engine.FindObject(base + std::to_string(j + 1));
        // Object names count from 1 while j counts from 0. For j = 3 the car stands at "4" and
        // heads for "5" going forward, or for "3" going backward.
        engine::GameObject* ahead = engine.FindObject(base + std::to_string(forward ? j + 2 : j));
        const glm::vec3 at = here->transform().position();
        const glm::quat heading = Facing(at, ahead->transform().position());
        // Right is taken from the car's own heading, so cars going opposite ways along one path
        // are shifted to opposite sides of it.
        const glm::vec3 right = heading * glm::vec3(1.f, 0.f, 0.f);
        engine::GameObject* o = engine::Instantiate(car, glm::vec3(at.x, 0.5f, at.z) + right * offset, heading);
        auto* f = o->GetComponent<game::TrafficVehiclePathHandler>();
        // The follower's state is filled in by hand to match the spot and direction chosen above.
        // Direction, status, both nodes and the offset must agree with each other, so change them
        // together.
        f->wayMove = forward ? game::WayMove::Right : game::WayMove::Left;
        f->myStatue = forward ? "PreviousPoint" : "NextPoint";
        f->currentNode = here;
        f->nextNode = ahead;
        f->widthDistance = offset;
        f->maxWidthDistance = here->GetComponent<game::Node>()->widthDistance;
    }
}

void BM_Traffic(benchmark::State& state) {
    const game::CityLoadResult loaded =
        game::LoadTrafficCity(engine::AssetsFolder() / "bench-grid.json");
    if (!loaded.ok) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    gangcity::testing::TempDir data;
    const auto game = gangcity::testing::MakeGameEngine(data.str(), 42);
    engine::Engine& engine = *game;
    // The scene builder below keeps a reference to this city, which lives in `loaded`. That was
    // declared before the engine and therefore outlives it.
    const game::CityData& city = loaded.city;
    engine.RegisterScene("BenchGrid", [&city](engine::Scene&) {
        engine::GameObject& ground = engine::GameObject::Create("Ground");
        ground.transform().SetPosition({0.f, -0.5f, 0.f});
        // One metre thick and centred at -0.5, so its top is at height 0, and the cars placed at
        // 0.5 start just above it.
        ground.AddComponent<engine::BoxCollider>().size = {1400.f, 1.f, 1400.f};
        game::scenes::BuildTrafficNetwork(city);
        engine::GameObject::Create("TrafficManager").AddComponent<game::TrafficManager>();
    });
    engine.LoadSceneImmediate("BenchGrid");
    // An infinite reach means that no distance can leave a junction, or below a lamp, out of the
    // work being measured.
    for (game::WaysControl* j : engine.FindObjectsOfType<game::WaysControl>())
        j->cycleReach = std::numeric_limits<float>::infinity();
    for (game::TrafficLight* l : engine.FindObjectsOfType<game::TrafficLight>())
        l->lampReach = std::numeric_limits<float>::infinity();
    // Has to follow the scene load, because it finds the waypoint objects by name.
    PlaceCars(city, g_options.cars);
    // One untimed step, so that whatever the new cars do on their first frame stays out of the
    // figures.
    engine.Step(kFrame);
    // Rounded rather than cut off, since 0.02 has no exact binary form and a quotient just under a
    // whole number would lose a step.
    const long long steps = std::llround(g_options.seconds / kFrame);
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (long long s = 0; s < steps; ++s) engine.Step(kFrame);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ThreadCpuSeconds() - cpuStart;
        // Pairs with UseManualTime in main: the library reports this wall time and not its own
        // measurement.
        state.SetIterationTime(wall);
        g_result = {steps, steps * g_options.cars, wall, cpu};
    }
    state.counters["cars"] = g_options.cars;
    state.counters["updates_per_s"] = static_cast<double>(g_result.updates) / g_result.wall;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so this also turns away a non-numeric N.
    if (argc < 2 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: bench_traffic N [SECONDS]   (N cars, SECONDS of game time, default 300)\n");
        return 2;
    }
    g_options.cars = std::atoi(argv[1]);
    if (argc >= 3) g_options.seconds = std::atof(argv[2]);
    // Written as a negation so that NaN, which atof can return, is refused as well.
    if (!(g_options.seconds > 0.0)) {
        std::fprintf(stderr, "bench_traffic: SECONDS must be above 0\n");
        return 2;
    }
    engine::Log::SetVerbose(false);
    // The library is shown only the program name, so it does not try to read N and SECONDS as its
    // own flags.
    int benchArgc = 1;
    benchmark::Initialize(&benchArgc, argv);
    // One iteration is already the whole run. Another would carry on from wherever the cars had
    // got to, not from the starting layout.
    benchmark::RegisterBenchmark("BM_Traffic", BM_Traffic)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The wall time is still zero if the benchmark was skipped, for instance because the grid
    // failed to load; the exit code reports that.
    if (g_result.wall <= 0.0) return 1;
    // As an example, 40 cars for 300 s make 600000 updates; done in 12 s, that is 50000 updates
    // per second and a realtime factor of 25.
    std::printf(
        "traffic N=%d steps=%lld vehicle_updates=%lld wall_s=%.3f updates_per_s=%.0f realtime_factor=%.3f cpu_s=%.3f\n",
        g_options.cars, g_result.steps, g_result.updates, g_result.wall,
        static_cast<double>(g_result.updates) / g_result.wall, g_options.seconds / g_result.wall, g_result.cpu);
    return 0;
}
