#pragma once

#include <string>

#include "platform/assets.hpp"

namespace engine {
class Engine;
}

namespace game::scenes {

inline constexpr const char* kTitle = "Title";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kGameplay = "GangsterGamePlay";
inline constexpr const char* kIntro = "Intro";

/// What a run's scenes are built with.
struct SceneOptions {
    /// False runs the whole game without any ad façade (every flow takes its no-façade path).
    bool withAds = true;
    /// Where the version check reads its remote configuration (a JSON file or an http(s) address).
    std::string remoteConfigSource = (engine::AssetsFolder() / "remote_config.json").string();
    /// The cross promotion file host's base address (https, or http on the loopback host); empty: none.
    std::string crossPromotionBase;
    /// The city file the gameplay scene stands in; empty: the game's own.
    std::string cityFile;
};

/// Reads the city file the gameplay scene would stand in (`file`, or the game's own when empty), once
/// per file; empty when it loads, else a readable error naming the file and the field. A program checks
/// it before a run, so a bad city stops it instead of playing a scene without a city.
[[nodiscard]] std::string CheckGameplayCity(const std::string& file);

/// Makes the title, "MainMenu", "Intro" and "GangsterGamePlay" scenes loadable on `engine`.
void RegisterScenes(engine::Engine& engine, const SceneOptions& options);

}  // namespace game::scenes
