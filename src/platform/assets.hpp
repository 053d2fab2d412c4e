#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

/// The folder of the game's read-only data files (city.json, remote_config.json, promotion/). It is one
/// setting of the whole process, like the program's own location: SetAssetsFolder fixes it (the program's
/// `--assets`); otherwise the first call looks for it with FindAssetsFolder. Empty when nothing was found.
[[nodiscard]] const std::filesystem::path& AssetsFolder();

/// Fixes the assets folder for the rest of the process.
void SetAssetsFolder(std::filesystem::path folder);

/// Where the running program's assets are, in this order: the folder named by the environment variable
/// GANGCITY_ASSETS (when set, it alone decides); `share/gangcity` beside the program's own folder (an installed program in
/// PREFIX/bin reads PREFIX/share/gangcity); the folder written in a `gangcity-assets.txt` file in the
/// program's folder or one above it (the build tree writes one at its top). A folder counts only when it
/// holds city.json. Empty when none does; `tried` (when given) then lists the places looked at.
[[nodiscard]] std::filesystem::path FindAssetsFolder(std::vector<std::string>* tried = nullptr);

/// Whether `folder` holds the game's assets (its city.json is there).
[[nodiscard]] bool IsAssetsFolder(const std::filesystem::path& folder);

}  // namespace engine
