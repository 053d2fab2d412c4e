#pragma once

#include "menu/loading_countdown.hpp"

namespace game {

/// The loading cover shown when a phone-call mission is accepted: every activation waits `loadTime`
/// seconds of scaled time, and 1 s later it opens the mission's objective panel, seats the player in the
/// mission tank on the tank level, and hides itself.
class FakeLoading : public LoadingCountdown {
    GANGCITY_TYPE(FakeLoading)

    void Start() override;
    void OnEnable() override;

    /// Ends the cover now.
    void ActiveNextScene() override;
};

}  // namespace game
