#pragma once

#include "platform/reflect.hpp"

namespace game {

/// The loading cover shown when a phone-call mission is accepted: every activation waits `loadTime`
/// seconds of scaled time, and 1 s later it opens the mission's objective panel, seats the player in the
/// mission tank on the tank level, and hides itself.
class FakeLoading : public engine::Behaviour {
    GANGCITY_TYPE(FakeLoading)
    float loadTime = 3.f;
    float updateInterval = 0.1f;

    void Start() override;
    void OnEnable() override;
    void Update() override;

    /// Starts the wait unless it is running.
    void StartFakeLoading();
    /// Ends the cover now.
    void ActiveNextScene();

    [[nodiscard]] bool IsLoading() const { return isLoading; }

private:
    float timer = 0.f;
    bool isLoading = false;
};

}  // namespace game
