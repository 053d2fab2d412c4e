/*
 * Times a navigation mesh over a generated grid city: building it, picking random points, snapping
 * to the nearest point, finding paths and stepping a crowd. City() lays out the ground and
 * buildings as build input. The build benchmark makes a new mesh from that input in each
 * iteration, while the query and crowd benchmarks share the mesh from CityMesh(), fetched before
 * their timed loops so that its build is not measured. Each of those seeds its own generator with
 * a fixed number, so the sequence of points repeats from run to run.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "platform/log.hpp"
#include "platform/navigation/nav_crowd.hpp"
#include "platform/navigation/nav_mesh.hpp"

namespace engine {
namespace {

constexpr float kPitch = 100.0f;  // block plus street
constexpr float kStreet = 10.0f;  // road width
constexpr float kKerb = 0.15f;    // pavements and blocks stand this much above the road
constexpr int kBlocks = 10;       // per side: a 1010 m x 1010 m city
// The added street closes the far edge: 10 blocks of 100 m plus 10 m gives 1010 m, so the outer
// blocks have a road on both sides.
constexpr float kCitySize = kBlocks * kPitch + kStreet;
// Area numbers serve as bit positions here, so a mask can admit several areas at once.
constexpr int kWalkableMask = 1 << NavMesh::kWalkable;
constexpr int kWalkableAndRoad = kWalkableMask | (1 << NavMesh::kRoad);

// A grid city: 10 m roads between 90 m blocks; each block has a 3 m pavement ring and four buildings
// 38 m wide around a cross of 8 m alleys, except every seventh block, which is a park of grass.
NavBuildInput City() {
    NavBuildInput input;
    // The bound is inclusive because 10 blocks need 11 roads in each direction; the last strip
    // runs from 1000 to 1010.
    for (int k = 0; k <= kBlocks; ++k) {
        const float s = k * kPitch;
        input.AddGround(s, 0, s + kStreet, kCitySize, 0, NavMesh::kRoad);
        input.AddGround(0, s, kCitySize, s + kStreet, 0, NavMesh::kRoad);
    }
    int block = 0;
    for (int bx = 0; bx < kBlocks; ++bx) {
        for (int bz = 0; bz < kBlocks; ++bz, ++block) {
            // Block 0 spans 10 to 100: the street takes the first 10 m of each pitch and the block
            // the other 90.
            const float x0 = bx * kPitch + kStreet, x1 = (bx + 1) * kPitch;
            const float z0 = bz * kPitch + kStreet, z1 = (bz + 1) * kPitch;
            // Picks blocks 3, 10, 17 and so on up to 94, which makes 14 parks out of 100. The loop
            // header advances the block number, so the continue below does not upset the count.
            if (block % 7 == 3) {
                input.AddGround(x0, z0, x1, z1, kKerb, NavMesh::kGrass);
                continue;
            }
            const float m = 3.0f, alley = 8.0f;
            const float xm = (x0 + x1) * 0.5f, zm = (z0 + z1) * 0.5f;
            const int walk = NavMesh::kWalkable;
            // Two sides of the ring run the full width and the other two stop 3 m short at both
            // ends, so no corner is laid twice.
            input.AddGround(x0, z0, x1, z0 + m, kKerb, walk);
            input.AddGround(x0, z1 - m, x1, z1, kKerb, walk);
            input.AddGround(x0, z0 + m, x0 + m, z1 - m, kKerb, walk);
            input.AddGround(x1 - m, z0 + m, x1, z1 - m, kKerb, walk);
            // This alley runs the whole depth inside the ring; the two arms after it end at its
            // edges, which keeps the centre of the cross from being laid twice.
            input.AddGround(xm - alley / 2, z0 + m, xm + alley / 2, z1 - m, kKerb, walk);
            input.AddGround(x0 + m, zm - alley / 2, xm - alley / 2, zm + alley / 2, kKerb, walk);
            input.AddGround(xm + alley / 2, zm - alley / 2, x1 - m, zm + alley / 2, kKerb, walk);
            // Heights run from 12 to 36 m and depend only on the block number, so each build gets
            // the same city. Block 1 gives 37 % 25 = 12, hence 24 m.
            const float height = 12.0f + static_cast<float>((block * 37) % 25);
            // Index 0 is the building before the alley and index 1 the one after it. In block 0,
            // with its middle at 55, they span 13 to 51 and 59 to 97.
            const float lo[2] = {x0 + m, xm + alley / 2};
            const float hi[2] = {xm - alley / 2, x1 - m};
            const float loz[2] = {z0 + m, zm + alley / 2};
            const float hiz[2] = {zm - alley / 2, z1 - m};
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    input.AddBox({lo[i], kKerb, loz[j]}, {hi[i], kKerb + height, hiz[j]});
        }
    }
    return input;
}

NavMesh& CityMesh() {
    // Built on the first call and kept until the process ends. A failed build aborts, since the
    // benchmarks would otherwise time queries on a mesh without a city.
    static NavMesh* mesh = [] {
        auto* m = new NavMesh();
        if (!m->Build(City()))
            std::abort();
        return m;
    }();
    return *mesh;
}

// The point is uniform over the whole square at road height, so it can also fall on a road, in a
// park or inside a building.
glm::vec3 RandomCityPoint(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0.0f, kCitySize);
    return {u(rng), 0.0f, u(rng)};
}

void BM_BuildCity(benchmark::State& state) {
    NavBuildInput input = City();
    // The benchmark argument sets the thread count; the input is prepared once, outside the
    // timing.
    input.settings.buildThreads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        NavMesh mesh;
        if (!mesh.Build(input))
            state.SkipWithError("build failed");
        state.counters["tiles"] = mesh.tileCount();
        state.counters["polygons"] = mesh.polygonCount();
    }
    state.counters["triangles"] = static_cast<double>(input.areas.size());
}
// Wall time is reported because the default, the CPU time of the main thread, would leave out work
// done on other threads.
BENCHMARK(BM_BuildCity)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pedestrian's next wander point: a random walkable point within 50 m.
void BM_RandomPointInRadius(benchmark::State& state) {
    NavMesh& mesh = CityMesh();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Shares rng with RandomCityPoint(), so the centres and the picks around them draw from one
    // sequence.
    const std::function<float()> random = [&] { return unit(rng); };
    std::int64_t found = 0;
    for (auto _ : state) {
        const auto hit = mesh.RandomPointInRadius(RandomCityPoint(rng), static_cast<float>(state.range(0)),
                                                  kWalkableMask, random);
        found += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RandomPointInRadius)->ArgName("radius")->Arg(50)->Arg(100);

// A police spawn: the nearest walkable point within 70 m (or walkable and road within 120 m).
void BM_SamplePosition(benchmark::State& state) {
    NavMesh& mesh = CityMesh();
    std::mt19937 rng(2);
    const float reach = static_cast<float>(state.range(0));
    // A reach of 70 searches pavements only, while 120 admits roads too, so the two arguments
    // differ in mask as well as in distance.
    const int mask = reach > 100.0f ? kWalkableAndRoad : kWalkableMask;
    for (auto _ : state) {
        glm::vec3 p = RandomCityPoint(rng);
        p.y = 5.0f;
        benchmark::DoNotOptimize(mesh.SamplePosition(p, reach, mask));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePosition)->ArgName("reach")->Arg(70)->Arg(120);

// Paths between random points: across the whole city, or within 150 m.
void BM_FindPath(benchmark::State& state) {
    NavMesh& mesh = CityMesh();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> offset(-150.0f, 150.0f);
    const bool local = state.range(0) != 0;
    double length = 0.0;
    std::int64_t complete = 0;
    for (auto _ : state) {
        const glm::vec3 a = RandomCityPoint(rng);
        // Each axis gets its own offset, so local ends can lie up to about 212 m apart (150 times
        // the square root of 2), and b may land beyond the city's edge.
        glm::vec3 b = local ? a + glm::vec3(offset(rng), 0.0f, offset(rng)) : RandomCityPoint(rng);
        const NavPath path = mesh.FindPath(a, b, kWalkableAndRoad, 20.0f);
        // Added before the status is looked at, so the mean length includes paths that are not
        // complete.
        length += path.length;
        complete += path.status == NavPathStatus::Complete;
        benchmark::DoNotOptimize(path);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["mean_m"] = length / static_cast<double>(state.iterations());
    state.counters["complete"] = static_cast<double>(complete) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindPath)->ArgName("local")->Arg(0)->Arg(1);

// One 1/60 s frame of a crowd of pedestrians walking to random points nearby.
void BM_CrowdFrame(benchmark::State& state) {
    NavMesh& mesh = CityMesh();
    const int agents = static_cast<int>(state.range(0));
    NavCrowd crowd(mesh, agents);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::function<float()> random = [&] { return unit(rng); };
    // The middle of the 1010 m city, which is the centre of the crossing of the roads that start
    // at 500.
    const glm::vec3 centre{505.0f, 0.0f, 505.0f};
    std::vector<NavAgentId> ids;
    NavAgentParams params;
    params.areaMask = kWalkableMask;
    for (int i = 0; i < agents; ++i) {
        // An agent without a start point is skipped, so ids can hold fewer than the requested
        // number; the item count uses its size for that reason.
        const auto at = mesh.RandomPointInRadius(centre, 60.0f, kWalkableMask, random);
        if (!at)
            continue;
        const NavAgentId id = crowd.AddAgent(at->position, params);
        ids.push_back(id);
    }
    int frame = 0;
    for (auto _ : state) {
        // Runs on frames 0, 120, 240 and so on, which is every 2 s of crowd time. Agents still
        // walking keep their destination, and the cost of finding new ones is part of the timed
        // frame.
        if (frame++ % 120 == 0)
            for (NavAgentId id : ids)
                if (!crowd.HasPath(id) || crowd.IsStopped(id))
                    if (const auto to =
                            mesh.RandomPointInRadius(crowd.Position(id), 40.0f, kWalkableMask, random))
                        crowd.SetDestination(id, to->position);
        crowd.Update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_CrowdFrame)->ArgName("agents")->Arg(25)->Arg(100);

}  // namespace
}  // namespace engine
