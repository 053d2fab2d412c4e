#include "services/ads_timer_manger.hpp"

#include "platform/engine.hpp"

namespace game {

engine::Ref<AdsTimerManger> AdsTimerManger::instance;

GANGCITY_DESCRIBE(AdsTimerManger, engine::Behaviour) {
    t.Field("lastAdTime", &AdsTimerManger::lastAdTime)
        .Field("canPlayAd", &AdsTimerManger::canPlayAd)
        .Field("timerRunning", &AdsTimerManger::timerRunning)
        .Op("ShowAd", &AdsTimerManger::ShowAd);
}

namespace {

// Less than a frame: lastAdTime is a float, so a restart late in a long run is rounded by a few
// microseconds and must not push the permit to the next frame.
constexpr double kTolerance = 1e-3;

}  // namespace

void AdsTimerManger::Awake() {
    instance = this;
}

void AdsTimerManger::Start() {
    instance = this;
    lastAdTime = engine::Time::time();
}

void AdsTimerManger::Update() {
    if (!timerRunning)
        return;
    if (engine::Time::timeAsDouble() - static_cast<double>(lastAdTime) >= kCoolDown - kTolerance) {
        canPlayAd = true;
        timerRunning = false;
    }
}

void AdsTimerManger::OnDestroy() {
    if (instance == this)
        instance = nullptr;
}

void AdsTimerManger::ShowAd() {
    if (!canPlayAd)
        return;
    lastAdTime = engine::Time::time();
    canPlayAd = false;
    timerRunning = true;
}

}  // namespace game
