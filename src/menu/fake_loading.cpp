#include "menu/fake_loading.hpp"

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"

namespace game {

GANGCITY_DESCRIBE(FakeLoading, LoadingCountdown) {}

void FakeLoading::Start() { engine::Engine::Current().store().SetFloat(keys::kMusicVolume, 1.f); }

void FakeLoading::OnEnable() {
    const GameManager* gm = GameManager::Instance.get();
    if (gm && gm->admobHandler) {
        gm->admobHandler->ShowMediumBannerAd();
        gm->admobHandler->HideLeftBanner();
    }
    Restart();
}

void FakeLoading::ActiveNextScene() {
    CallMissionhandler* director = CallMissionhandler::instance.get();
    if (director && director->MisObjPanel) director->MisObjPanel->SetActive(true);
    if (GameManager* gm = GameManager::Instance.get()) gm->OtherPanelactive = true;
    if (director) director->EnterInTank();
    gameObject().SetActive(false);
}

}  // namespace game
