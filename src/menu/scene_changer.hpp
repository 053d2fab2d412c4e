#pragma once

#include <string>

#include "menu/loading_countdown.hpp"
#include "platform/ui.hpp"

namespace game {

/// The loading screen on a loading panel: every activation fills the bar over `loadTime` seconds of scaled
/// time, waits 1 s and loads the target scene (or "MainMenu" on the title scene's loader).
class SceneChanger : public LoadingCountdown {
    GANGCITY_TYPE(SceneChanger)
    engine::Ref<engine::Image> FillableImage;
    std::string SceneName;
    bool titleScene = false;

    void Start() override;
    void OnEnable() override;

    /// Loads the target scene now.
    void ActiveNextScene() override;

protected:
    void ShowProgress(float progress) override;
};

}  // namespace game
