// The navigation cache reader on any bytes: a file it accepts is handed to Detour and answers queries;
// anything else is refused with a reason. Seeds are caches of small worlds written by this build.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "fuzz_common.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/navigation/nav_mesh_file.hpp"

namespace {

namespace fs = std::filesystem;

fs::path g_file;

// Where the file's checksum of its tile records sits, and where those records begin (see
// nav_mesh_file.hpp for the layout).
constexpr std::size_t kChecksumAt = 128;
constexpr std::size_t kBodyAt = kChecksumAt + 8;

// A mutated file nearly always fails its checksum first; with the checksum made right again the
// mutations reach the tile checks and Detour behind them.
std::vector<unsigned char> WithChecksumFixed(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.size() < kBodyAt) return bytes;
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = kBodyAt; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    std::memcpy(bytes.data() + kChecksumAt, &h, sizeof h);
    return bytes;
}

void Check(const std::vector<unsigned char>& bytes) {
    engine::nav_internal::NavMeshData parsed;
    std::string reason;
    const auto status = engine::nav_internal::ParseNavMeshBytes(bytes, std::nullopt, parsed, reason);
    if (status != engine::nav_internal::NavFileStatus::Loaded) {
        if (reason.empty()) std::abort();
        return;
    }
    // Accepted: through the file, into Detour, and a few queries over it.
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    engine::NavMesh mesh;
    if (mesh.Load(g_file)) {
        const glm::vec3 lo = parsed.info.boundsMin, hi = parsed.info.boundsMax;
        const glm::vec3 mid = (lo + hi) * 0.5f;
        (void)mesh.SamplePosition(mid, 50.f, -1);
        (void)mesh.FindPath(lo, hi, -1);
        (void)mesh.FindPath(mid, hi, -1);
    }
}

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
    Check(std::vector<unsigned char>(data, data + size));
    Check(WithChecksumFixed(data, size));
    return 0;
}
