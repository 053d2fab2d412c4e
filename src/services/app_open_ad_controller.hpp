#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/game_object.hpp"
#include "platform/kit/online/ad_networks.hpp"
#include "platform/reflect.hpp"
#include "services/admob_handler.hpp"

namespace game {

/// Shows an app-open advertisement when the player returns to the application, unless one of the game's
/// own full-screen advertisements was opened since the last return. Lives on the persistent ad object.
class AppOpenAdController : public engine::Behaviour {
    GANGCITY_TYPE(AppOpenAdController)
    /// The first network's test unit for app-open advertisements, used in test mode and by default.
    static constexpr const char* kTestUnit = "sim-test-app-open";
    /// How long a loaded app-open advertisement stays usable, in 100-ns ticks of the device clock (4 h).
    static constexpr std::int64_t kLifetimeTicks = 4LL * 3600 * 10000000LL;

    /// The one controller, registered when it is created.
    static engine::Ref<AppOpenAdController> Instance;

    std::string _adUnitId = kTestUnit;
    /// The façade whose small banners are hidden while the advertisement is up.
    engine::Ref<AdmobHandler> handler;
    /// One of the game's own full-screen advertisements has been opened since the application last
    /// returned to the foreground.
    bool AdShowing = false;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    /// An advertisement is held, can be shown and is younger than 4 hours by the device clock.
    [[nodiscard]] bool IsAdAvailable() const;
    void LoadAppOpenAd();
    void ShowAppOpenAd();

    /// The unit asked for: the test unit while the façade is in test mode, else `_adUnitId`.
    [[nodiscard]] std::string UnitId() const;

private:
    std::shared_ptr<engine::FullScreenAd> appOpenAd;
    /// When the held advertisement stops being usable, in ticks of the device clock.
    std::int64_t _expireTime = 0;
    bool onScreen_ = false;
};

}  // namespace game
