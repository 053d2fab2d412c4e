#include "menu/loading_countdown.hpp"

#include <algorithm>

#include "platform/engine.hpp"

namespace game {

namespace {

// Seconds between the end of the wait and what the screen opens.
constexpr float kNextSceneDelay = 1.f;

}  // namespace

GANGCITY_DESCRIBE(LoadingCountdown, engine::Behaviour) {
    t.Field("loadTime", &LoadingCountdown::loadTime)
        .Field("updateInterval", &LoadingCountdown::updateInterval)
        .Op("StartFakeLoading", &LoadingCountdown::StartFakeLoading)
        .Op("ActiveNextScene", &LoadingCountdown::ActiveNextScene)
        .Op("IsLoading", &LoadingCountdown::IsLoading);
}

void LoadingCountdown::Restart() {
    ShowProgress(0.f);
    timer = 0.f;
    isLoading = true;
}

void LoadingCountdown::StartFakeLoading() {
    if (!isLoading) Restart();
}

void LoadingCountdown::Update() {
    if (!isLoading) return;
    timer += engine::Time::deltaTime();
    // Without a load time the wait is over at once.
    const float progress = loadTime > 0.f ? std::clamp(timer / loadTime, 0.f, 1.f) : 1.f;
    ShowProgress(progress);
    if (progress >= 1.f) {
        isLoading = false;
        Invoke(&LoadingCountdown::ActiveNextScene, kNextSceneDelay);
    }
}

}  // namespace game
