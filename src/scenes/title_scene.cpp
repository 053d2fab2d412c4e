#include "menu/scene_changer.hpp"
#include "scenes/persistent_objects.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/scenes.hpp"

namespace game::scenes {

/// The title scene: the persistent services come up, and its loading panel opens "MainMenu".
void BuildTitleScene(const SceneOptions& options) {
    EnsurePersistentObjects(options);
    engine::GameObject& loading = Panel("Loading", nullptr, true);
    auto& loader = loading.AddComponent<SceneChanger>();
    loader.FillableImage = &FillImage("FillableImage", &loading, 0.f);
    loader.titleScene = true;
    loader.SceneName = kMainMenu;
}

}  // namespace game::scenes
