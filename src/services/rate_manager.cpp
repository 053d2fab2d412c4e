#include "services/rate_manager.hpp"

#include <cmath>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/kit/online/review_service.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/app_open_ad_controller.hpp"

namespace game {

engine::Ref<rateManager> rateManager::instance;
engine::Ref<rateUsManager> rateUsManager::instance;

GANGCITY_DESCRIBE(rateManager, engine::Behaviour) {
    t.Field("rateObject", &rateManager::rateObject).Op("activeRateUs", &rateManager::activeRateUs);
}

GANGCITY_DESCRIBE(ReviewHandling, engine::Behaviour) {
    t.Field("Hand", &ReviewHandling::Hand)
        .Field("ReviewPannel", &ReviewHandling::ReviewPannel)
        .Field("ReviewObject", &ReviewHandling::ReviewObject)
        .Op("FillStars", &ReviewHandling::FillStars)
        .Op("LetterClick", &ReviewHandling::LetterClick)
        .Op("starClick", &ReviewHandling::starClick);
}

GANGCITY_DESCRIBE(ReviewManger, engine::Behaviour) {
    t.Field("count", &ReviewManger::count);
}

GANGCITY_DESCRIBE(rateUsManager, engine::Behaviour) {
    t.Field("rateUsObject", &rateUsManager::rateUsObject).Op("activeRateUs", &rateUsManager::activeRateUs);
}

namespace {

engine::PrefsStore& Store() {
    return engine::Engine::Current().store();
}

}  // namespace

// ---- rateManager ----

void rateManager::Awake() {
    if (instance && instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(transform().root().gameObject());
}

void rateManager::OnDestroy() {
    if (instance.get() == this)
        instance.reset();
}

void rateManager::activeRateUs() {
    if (rateObject)
        rateObject->SetActive(true);
    if (GameManager::Instance)
        GameManager::Instance->OtherPanelactive = true;
    engine::Time::SetTimeScale(0);
    engine::AudioListener::SetVolume(0);
}

// ---- ReviewHandling ----

int ReviewHandling::StarsFor(float fillAmount) {
    // 5 × 0.6f is 3.0000001 in single precision; rounding first keeps it at exactly three stars.
    const double rounded = std::round(5.0 * static_cast<double>(fillAmount) * 1e4) / 1e4;
    int stars = 0;
    while (stars < 5 && static_cast<double>(stars) < rounded)
        ++stars;
    return stars;
}

void ReviewHandling::FillStars(float fillAmount) {
    const double rounded = std::round(5.0 * static_cast<double>(fillAmount) * 1e4) / 1e4;
    const int stars = StarsFor(fillAmount);
    for (int k = 0; k < stars && k < static_cast<int>(AllStars.size()); ++k)
        if (const auto& star = AllStars[static_cast<std::size_t>(k)])
            star->SetActive(true);
    if (rounded < 3.0) {
        LetterClick();
    } else {
        // Returning from the store shows no app-open advertisement.
        if (AppOpenAdController* c = AppOpenAdController::Instance.get())
            c->AdShowing = true;
        if (ReviewObject)
            ReviewObject->SetActive(true);
        Store().SetInt(keys::kRateUsStatus, 5);
    }
    StartCoroutine(Close());
    if (Hand)
        Hand->SetActive(false);
    engine::AudioListener::SetVolume(1);
    engine::Time::SetTimeScale(1);
}

void ReviewHandling::LetterClick() {
    Store().SetInt(keys::kRateUsStatus, 5);
}

void ReviewHandling::starClick(std::string name) {
    engine::Engine::Current().Service<engine::Analytics>().Send(name);
}

engine::Routine ReviewHandling::Close() {
    co_await engine::WaitForSeconds{0.5f};
    if (ReviewPannel)
        ReviewPannel->SetActive(false);
    if (GameManager::Instance)
        GameManager::Instance->OtherPanelactive = false;
}

// ---- ReviewManger ----

void ReviewManger::Start() {
    engine::Ref<ReviewManger> self(this);
    auto& service = engine::Engine::Current().Service<engine::ReviewService>();
    service.RequestReviewFlow([self](std::optional<engine::ReviewService::ReviewInfo> info,
                                     std::optional<std::string> error) {
        if (!self)
            return;
        if (error || !info) {
            engine::Log::Info("ReviewManger: no store review ({})", error.value_or("no information"));
            return;
        }
        engine::Engine::Current().Service<engine::ReviewService>().LaunchReviewFlow(
            *info, [](std::optional<std::string> launchError) {
                if (launchError)
                    engine::Log::Info("ReviewManger: the review flow did not start ({})", *launchError);
            });
    });
}

// ---- rateUsManager ----

void rateUsManager::Start() {
    if (Store().GetInt(keys::kRateUsStatus) != 0)
        return;
    if (!instance) {
        instance = this;
        engine::DontDestroyOnLoad(transform().root().gameObject());
    } else if (instance.get() != this) {
        engine::Destroy(gameObject());
    }
}

void rateUsManager::OnDestroy() {
    if (instance.get() == this)
        instance.reset();
}

void rateUsManager::activeRateUs() {
    if (Store().GetInt(keys::kRateUsStatus) != 0)
        return;
    if (rateUsObject)
        rateUsObject->SetActive(true);
    engine::Time::SetTimeScale(0.3f);
    engine::AudioListener::SetVolume(0);
}

}  // namespace game
