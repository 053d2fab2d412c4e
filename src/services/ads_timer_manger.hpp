#pragma once

#include "platform/reflect.hpp"

namespace game {

/// The interstitial cool-down: a gated interstitial may be shown once per 5.0 s of scaled game time. Users
/// read and write the public fields; the restart the game's flows use is GameManager::AfterAdShow.
class AdsTimerManger : public engine::Behaviour {
    GANGCITY_TYPE(AdsTimerManger)
    /// Seconds of scaled game time between two gated interstitials.
    static constexpr float kCoolDown = 5.0f;

    /// The one timer; registered when it is created, cleared when it is destroyed.
    static engine::Ref<AdsTimerManger> instance;

    /// Scaled game time since start-up when the last gated interstitial was started.
    float lastAdTime = 0.f;
    /// A gated interstitial may be shown now.
    bool canPlayAd = false;
    /// The cool-down is counting.
    bool timerRunning = true;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Starts a cool-down when one is permitted; otherwise nothing.
    void ShowAd();
};

}  // namespace game
