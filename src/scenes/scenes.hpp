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
};

/// Makes the title, "MainMenu", "Intro" and "GangsterGamePlay" scenes loadable on `engine`.
void RegisterScenes(engine::Engine& engine, const SceneOptions& options);

}  // namespace game::scenes
