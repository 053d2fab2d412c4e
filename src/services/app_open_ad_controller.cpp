/*
 * Holds one app-open advertisement at a time and shows it when the application returns to the
 * foreground. LoadAppOpenAd replaces the held one and attaches its callbacks; closing or failing
 * to open starts the next load, which keeps the cycle going. AdShowing suppresses the return that
 * follows a full-screen advertisement, while onScreen_ tells LoadAppOpenAd whether the held one
 * may be destroyed.
 */
#include "services/app_open_ad_controller.hpp"

#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "services/ads_manager.hpp"

namespace game {

using engine::Log;

engine::Ref<AppOpenAdController> AppOpenAdController::Instance;

GANGCITY_DESCRIBE(AppOpenAdController, engine::Behaviour) {
    using C = AppOpenAdController;
    t.Field("_adUnitId", &C::_adUnitId)
        .Field("handler", &C::handler)
        .Field("AdShowing", &C::AdShowing)
        .Op("IsAdAvailable", &C::IsAdAvailable)
        .Op("LoadAppOpenAd", &C::LoadAppOpenAd)
        .Op("ShowAppOpenAd", &C::ShowAppOpenAd);
}

void AppOpenAdController::Awake() {
    Instance = this;
}

void AppOpenAdController::OnDestroy() {
    // Clears the registration only if it is still this object's, so destroying an older controller
    // does not unregister a newer one.
    if (Instance.get() == this)
        Instance.reset();
}

std::string AppOpenAdController::UnitId() const {
    // A null handler, or a façade that is not an AdsManager, gives null here and so selects
    // _adUnitId. The mode is read again for each load.
    const auto* manager = dynamic_cast<const AdsManager*>(handler.get());
    return manager && manager->TestModeAds ? std::string(kTestUnit) : _adUnitId;
}

void AppOpenAdController::LoadAppOpenAd() {
    if (appOpenAd) {
        // An advertisement still on screen is only released, not destroyed under the viewer.
        if (!onScreen_)
            appOpenAd->Destroy();
        appOpenAd.reset();
    }
    Log::Info("Loading the app open ad.");
    engine::Ref<AppOpenAdController> self(this);
    engine::Engine::Current().Service<engine::AdNetworks>().First().Load(
        engine::AdFormat::AppOpen, UnitId(),
        [self](std::shared_ptr<engine::FullScreenAd> ad, std::optional<engine::AdError> error) {
            AppOpenAdController* c = self.get();
            if (!c)
                return;
            // The old advertisement was already let go, so after a failure nothing is held and
            // IsAdAvailable answers false until another load succeeds.
            if (!ad || error) {
                const std::string why = error ? error->message : "no advertisement and no error";
                if (error && error->code == engine::kAdErrorNoFill)
                    Log::Info("app open ad failed to load an ad with error : {}", why);
                else
                    Log::Error("app open ad failed to load an ad with error : {}", why);
                return;
            }
            Log::Info("App open ad loaded with response : {}", ad->ResponseInfo());
            // Four hours are 144,000,000,000 ticks. The comparison in IsAdAvailable is strict, so
            // at exactly that age the advertisement no longer counts as available.
            c->_expireTime = engine::Engine::Current().clock().NowTicks() + kLifetimeTicks;
            c->appOpenAd = ad;
            ad->OnAdPaid = [](std::int64_t value, const std::string& currency) {
                Log::Info("App open ad paid {} {}.", value, currency);
            };
            ad->OnAdImpressionRecorded = [] { Log::Info("App open ad recorded an impression."); };
            ad->OnAdClicked = [] { Log::Info("App open ad was clicked."); };
            ad->OnAdFullScreenContentOpened = [] { Log::Info("App open ad full screen content opened."); };
            // Captures the controller and not the advertisement, which would otherwise own a
            // callback that owns it and never be freed.
            ad->OnAdFullScreenContentClosed = [self] {
                AppOpenAdController* cc = self.get();
                if (!cc)
                    return;
                // Cleared before the reload so that LoadAppOpenAd destroys the finished
                // advertisement instead of merely releasing it.
                cc->onScreen_ = false;
                cc->LoadAppOpenAd();
                if (cc->handler) {
                    cc->handler->ShowLeftBannerAd();
                    cc->handler->ShowRightBannerAd();
                }
                Log::Info("App open ad full screen content closed.");
            };
            ad->OnAdFullScreenContentFailed = [self](const engine::AdError& e) {
                AppOpenAdController* cc = self.get();
                if (!cc)
                    return;
                cc->onScreen_ = false;
                Log::Error("App open ad failed to open full screen content with error : {}", e.message);
                cc->LoadAppOpenAd();
            };
        });
}

bool AppOpenAdController::IsAdAvailable() const {
    return appOpenAd && appOpenAd->CanShowAd() && engine::Engine::Current().clock().NowTicks() < _expireTime;
}

void AppOpenAdController::OnApplicationPause(bool paused) {
    // Going to the background does nothing.
    if (paused)
        return;
    // The mark is used up by one return: after an advertisement the first return shows nothing,
    // and the next one may show again.
    const bool wasShowing = AdShowing;
    AdShowing = false;
    onScreen_ = false;
    if (!wasShowing && IsAdAvailable())
        ShowAppOpenAd();
}

void AppOpenAdController::ShowAppOpenAd() {
    if (!appOpenAd || !appOpenAd->CanShowAd()) {
        Log::Error("App open ad is not ready yet.");
        return;
    }
    if (handler) {
        handler->HideLeftBanner();
        handler->HideRightBanner();
    }
    Log::Info("Showing app open ad.");
    // Its own return to the foreground must not show another one.
    AdShowing = true;
    // Both marks are set before Show, so a callback that runs during the call can clear onScreen_
    // without being overwritten.
    onScreen_ = true;
    appOpenAd->Show();
}

}  // namespace game
