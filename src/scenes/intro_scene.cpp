#include "menu/go_to_main_scene.hpp"
#include "scenes/persistent_objects.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/scenes.hpp"

namespace game::scenes {

namespace {
// The film runs this long before it hands over to play.
constexpr float kFilmSeconds = 12.f;
}  // namespace

/// The opening film "Intro": its environment, the film, a skip button and a plain cover shown while
/// play loads.
void BuildIntroScene(const SceneOptions& options) {
    EnsurePersistentObjects(options);
    engine::GameObject& root = Object("GoToMainScene");
    auto& director = root.AddComponent<GoToMainScene>();
    director.Scenename = kGameplay;
    director.Env = &Object("Env", nullptr, false);
    engine::GameObject& film = Object("CutScene");
    auto& player = film.AddComponent<CutScenePlayer>();
    player.length = kFilmSeconds;
    player.director = &director;
    director.CutScene = &film;
    engine::Button& skip = ButtonFor("SkipBtn", nullptr, &director, &GoToMainScene::OnSkip);
    skip.gameObject().SetActive(false);
    director.SkipBtn = &skip.gameObject();
    director.Loading = &Panel("Loading");
}

}  // namespace game::scenes
