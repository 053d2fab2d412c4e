// Writes navigation caches of small worlds, as this build writes them, into the folder named on the
// command line: the seeds of fuzz_nav_cache (the cache format follows the build, so they are made fresh).
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_common.hpp"
#include "platform/navigation/nav_build_input.hpp"
#include "platform/navigation/nav_mesh.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_nav_seed FOLDER\n");
        return 2;
    }
    gangcity::fuzz::SilenceLog();
    const std::filesystem::path folder = argv[1];
    for (int world = 0; world < 3; ++world) {
        engine::NavBuildInput input;
        input.settings.cellSize = 0.5f;
        input.settings.tileSize = world == 0 ? 64.f : 16.f;
        input.AddGround(0, 0, 40.f + 20.f * world, 40, 0, engine::NavMesh::kWalkable);
        if (world > 0) input.AddGround(10, 10, 20, 20, 0.1f, engine::NavMesh::kRoad);
        if (world > 1) input.AddBox({25, 0, 5}, {30, 2, 30});
        engine::NavMesh mesh;
        if (!mesh.Build(input) || !mesh.Save(folder / ("world" + std::to_string(world) + ".navmesh"))) return 1;
    }
    return 0;
}
