/*
 * Fills reward panels and passes coin payments and banner requests on to the currency and ad code.
 * Opening a panel only shows amounts and pays nothing. Panel objects and texts may be unset, and
 * each step on an unset one is skipped.
 */
#include "missions/mission_rewards.hpp"

#include "core/game_manager.hpp"
#include "economy/currency.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"

namespace game::rewards {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

void SetText(const engine::Ref<engine::Text>& text, const char* value) {
    if (text) text->text = value;
}

}  // namespace

void OpenPanel(const Panel& p) {
    SetActive(p.panel, true);
    SetText(p.taskText, "1000");
    SetText(p.timeText, "500");
    SetActive(p.doublePanel, false);
    SetActive(p.doubleButton, true);
}

void PayDouble(const Panel& p) {
    SetActive(p.doubleButton, false);
    SetText(p.taskText, "2000");
    SetText(p.timeText, "1000");
    // The base reward of 1500 (1000 + 500) is paid neither here nor in OpenPanel. This adds the
    // second 1500, which brings the total to the 3000 shown below.
    AddCoins(kReward);
    SetActive(p.doublePanel, true);
    SetText(p.doubleText, "3000");
}

void AddCoins(std::int32_t amount) { currency::AddCoins(amount); }

AdmobHandler* Facade() {
    GameManager* gm = GameManager::Instance.get();
    return gm ? gm->admobHandler.get() : nullptr;
}

bool InterstitialDue() { return AdsTimerManger::instance && AdsTimerManger::instance->canPlayAd; }

void ShowMediumBanner(bool medium) {
    AdmobHandler* facade = Facade();
    if (!facade) return;
    if (medium) {
        facade->ShowMediumBannerAd();
        facade->HideLeftBanner();
    } else {
        facade->HideMediunBanner();
        facade->ShowLeftBannerAd();
    }
}

}  // namespace game::rewards
