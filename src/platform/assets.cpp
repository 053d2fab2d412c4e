#include "platform/assets.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

namespace engine {
namespace {

std::optional<std::filesystem::path>& Chosen() {
    // One per process: where the program's files are does not change from one engine to the next.
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace

bool IsAssetsFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_regular_file(folder / "city.json", ec);
}

std::filesystem::path FindAssetsFolder(std::vector<std::string>* tried) {
    auto consider = [tried](const std::filesystem::path& folder, const std::string& why) {
        if (IsAssetsFolder(folder)) return true;
        if (tried) tried->push_back(folder.string() + " (" + why + ")");
        return false;
    };
    // A folder the user names decides: a wrong one is reported, never passed over for another.
    if (const char* env = std::getenv("GANGCITY_ASSETS"); env && *env)
        return consider(env, "GANGCITY_ASSETS") ? std::filesystem::path(env) : std::filesystem::path();
    const std::filesystem::path program = ProgramFolder();
    if (program.empty()) {
        if (tried) tried->push_back("the program's own folder (unknown)");
        return {};
    }
    const std::filesystem::path installed = (program.parent_path() / "share" / "gangcity").lexically_normal();
    if (consider(installed, "beside the program")) return installed;
    // A build tree names the source tree's assets in a file at its top; its programs sit a few folders below.
    for (std::filesystem::path at = program; !at.empty(); at = at.parent_path()) {
        std::ifstream marker(at / "gangcity-assets.txt");
        std::string named;
        if (marker && std::getline(marker, named) && !named.empty()) {
            if (consider(named, "named by " + (at / "gangcity-assets.txt").string())) return named;
            break;
        }
        if (at == at.parent_path()) break;
    }
    return {};
}

const std::filesystem::path& AssetsFolder() {
    std::optional<std::filesystem::path>& folder = Chosen();
    if (!folder) folder = FindAssetsFolder();
    return *folder;
}

void SetAssetsFolder(std::filesystem::path folder) { Chosen() = std::move(folder); }

}  // namespace engine
