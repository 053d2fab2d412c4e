/*
 * Stops play for the rating panel and starts it again once stars are chosen. activeRateUs freezes
 * time and sound; FillStars lights the stars, stores the answer, restores both and starts Close,
 * which hides the panel half a second later. The first rateManager to wake persists across scenes,
 * and later ones destroy themselves.
 */
#include "services/rate_manager.hpp"

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

engine::Ref<rateManager> rateManager::instance;

GANGCITY_DESCRIBE(rateManager, engine::Behaviour) {
    t.Field("rateObject", &rateManager::rateObject).Op("activeRateUs", &rateManager::activeRateUs);
}

GANGCITY_DESCRIBE(ReviewHandling, engine::Behaviour) {
    t.Op("FillStars", &ReviewHandling::FillStars).Op("LetterClick", &ReviewHandling::LetterClick);
}

void rateManager::Awake() {
    if (instance && instance != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(transform().root().gameObject());
}

void rateManager::OnDestroy() {
    // A duplicate destroyed by Awake is not the instance, so it must leave the reference alone.
    if (instance == this) instance = nullptr;
}

void rateManager::activeRateUs() {
    if (rateObject) rateObject->SetActive(true);
    if (GameManager::Instance) GameManager::Instance->OtherPanelactive = true;
    engine::Time::SetTimeScale(0);
    engine::AudioListener::SetVolume(0);
}

void ReviewHandling::FillStars(float f) {
    for (int k = 0; k < static_cast<int>(AllStars.size()) && static_cast<float>(k) < 5.f * f; ++k)
        if (AllStars[static_cast<std::size_t>(k)]) AllStars[static_cast<std::size_t>(k)]->gameObject().SetActive(true);
    // Both branches store the same status 5; only the upper one also shows ReviewObject.
    if (f < 0.6f) {
        LetterClick();
    } else {
        if (ReviewObject) ReviewObject->SetActive(true);
        engine::Engine::Current().store().SetInt(keys::kRateUsStatus, 5);
    }
    StartCoroutine(Close());
    if (Hand) Hand->SetActive(false);
    engine::AudioListener::SetVolume(1);
    engine::Time::SetTimeScale(1);
}

void ReviewHandling::LetterClick() { engine::Engine::Current().store().SetInt(keys::kRateUsStatus, 5); }

engine::Routine ReviewHandling::Close() {
    // The wait runs on scaled time, so it ends only once FillStars has set the time scale back to
    // 1.
    co_await engine::WaitForSeconds{0.5f};
    if (ReviewPannel) ReviewPannel->SetActive(false);
    if (GameManager::Instance) GameManager::Instance->OtherPanelactive = false;
}

}  // namespace game
