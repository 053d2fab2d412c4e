// The navigation cache reader on any bytes: a file it accepts is handed to Detour and answers queries;
// anything else is refused with a reason. Seeds are caches of small worlds written by this build.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "fuzz_common.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/navigation/nav_mesh_file.hpp"

namespace {

namespace fs = std::filesystem;

fs::path g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gangcity::fuzz::SilenceLog();
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path folder = base / ("gangcity-fuzz-nav-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    g_file = folder / "city.navmesh";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::nav_internal::NavMeshData parsed;
    std::string reason;
    const auto status = engine::nav_internal::ParseNavMeshBytes(std::span<const unsigned char>(data, size),
                                                                std::nullopt, parsed, reason);
    if (status != engine::nav_internal::NavFileStatus::Loaded) {
        if (reason.empty()) std::abort();
        return 0;
    }
    // Accepted: through the file, into Detour, and a few queries over it.
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::NavMesh mesh;
    if (mesh.Load(g_file)) {
        const glm::vec3 lo = parsed.info.boundsMin, hi = parsed.info.boundsMax;
        const glm::vec3 mid = (lo + hi) * 0.5f;
        (void)mesh.SamplePosition(mid, 50.f, -1);
        (void)mesh.FindPath(lo, hi, -1);
        (void)mesh.FindPath(mid, hi, -1);
    }
    return 0;
}
