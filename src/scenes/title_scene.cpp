#include "menu/scene_changer.hpp"
#include "scenes/persistent_objects.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/scenes.hpp"
#include "world/camera_behaviours.hpp"

namespace game::scenes {

/// The title scene: the persistent services come up, and its loading panel opens "MainMenu".
void BuildTitleScene(const SceneOptions& options) {
    EnsurePersistentObjects(options);
    engine::GameObject& loading = Panel("Loading", nullptr, true);
    auto& loader = loading.AddComponent<SceneChanger>();
    loader.FillableImage = &FillImage("FillableImage", &loading, 0.f);
    loader.titleScene = true;
    loader.SceneName = kMainMenu;
    // Small devices draw at a lower resolution for the whole run.
    Object("ResolutionScaler").AddComponent<ResolutionScaler>().resolutionScale = 0.9f;
}

}  // namespace game::scenes
