/*
 * Ties each scene name to the function that builds it, so loading a scene by name runs its
 * builder.
 */
#include "scenes/scenes.hpp"

#include "platform/engine.hpp"

namespace game::scenes {

void BuildTitleScene(const SceneOptions& options);
void BuildMainMenuScene(const SceneOptions& options);
void BuildGameplayScene(const SceneOptions& options);
void BuildIntroScene(const SceneOptions& options);

void RegisterScenes(engine::Engine& engine, const SceneOptions& options) {
    // Each lambda copies the options, because a builder can run after the caller's object is gone.
    engine.RegisterScene(kTitle, [options](engine::Scene&) { BuildTitleScene(options); });
    engine.RegisterScene(kMainMenu, [options](engine::Scene&) { BuildMainMenuScene(options); });
    engine.RegisterScene(kGameplay, [options](engine::Scene&) { BuildGameplayScene(options); });
    engine.RegisterScene(kIntro, [options](engine::Scene&) { BuildIntroScene(options); });
}

}  // namespace game::scenes
