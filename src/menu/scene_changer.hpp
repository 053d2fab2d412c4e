#pragma once

#include <string>

#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// The loading screen on a loading panel: every activation fills the bar over `loadTime` seconds of scaled
/// time, waits 1 s and loads the target scene (or "MainMenu" on the title scene's loader).
class SceneChanger : public engine::Behaviour {
    GANGCITY_TYPE(SceneChanger)
    engine::Ref<engine::Image> FillableImage;
    float loadTime = 3.f;
    float updateInterval = 0.1f;
    std::string SceneName;
    bool titleScene = false;

    void Start() override;
    void OnEnable() override;
    void Update() override;

    /// Starts the fill unless it is running.
    void StartFakeLoading();
    /// Loads the target scene now.
    void ActiveNextScene();

    [[nodiscard]] bool IsLoading() const { return isLoading; }

private:
    float timer = 0.f;
    bool isLoading = false;
};

}  // namespace game
