#pragma once

#include "platform/reflect.hpp"

namespace game {

/// The wait the game's loading screens share: every activation starts `loadTime` seconds of scaled time
/// (`StartFakeLoading` starts one when none runs), and 1 s after the wait ends `ActiveNextScene` runs.
class LoadingCountdown : public engine::Behaviour {
    GANGCITY_TYPE(LoadingCountdown)
    float loadTime = 3.f;
    float updateInterval = 0.1f;

    void Update() override;

    /// Starts the wait unless it is running.
    void StartFakeLoading();
    /// Ends the wait now with what the screen opens.
    virtual void ActiveNextScene() = 0;

    [[nodiscard]] bool IsLoading() const { return isLoading; }

protected:
    /// Starts the wait from its beginning.
    void Restart();
    /// Shows how far the wait is, from 0 to 1: at each start and on every frame of it.
    virtual void ShowProgress([[maybe_unused]] float progress) {}

private:
    float timer = 0.f;
    bool isLoading = false;
};

}  // namespace game
