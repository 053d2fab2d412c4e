#include "menu/fake_loading.hpp"

#include <algorithm>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"

namespace game {

GANGCITY_DESCRIBE(FakeLoading, engine::Behaviour) {
    t.Field("loadTime", &FakeLoading::loadTime)
        .Field("updateInterval", &FakeLoading::updateInterval)
        .Op("StartFakeLoading", &FakeLoading::StartFakeLoading)
        .Op("ActiveNextScene", &FakeLoading::ActiveNextScene)
        .Op("IsLoading", &FakeLoading::IsLoading);
}

void FakeLoading::Start() { engine::Engine::Current().store().SetFloat(keys::kMusicVolume, 1.f); }

void FakeLoading::OnEnable() {
    const GameManager* gm = GameManager::Instance.get();
    if (gm && gm->admobHandler) {
        gm->admobHandler->ShowMediumBannerAd();
        gm->admobHandler->HideLeftBanner();
    }
    isLoading = true;
    timer = 0.f;
}

void FakeLoading::StartFakeLoading() {
    if (isLoading) return;
    timer = 0.f;
    isLoading = true;
}

void FakeLoading::Update() {
    if (!isLoading) return;
    timer += engine::Time::deltaTime();
    if (std::min(timer / loadTime, 1.f) >= 1.f) {
        isLoading = false;
        Invoke(&FakeLoading::ActiveNextScene, 1.f);
    }
}

void FakeLoading::ActiveNextScene() {
    CallMissionhandler* director = CallMissionhandler::instance.get();
    if (director && director->MisObjPanel) director->MisObjPanel->SetActive(true);
    if (GameManager* gm = GameManager::Instance.get()) gm->OtherPanelactive = true;
    if (director) director->EnterInTank();
    gameObject().SetActive(false);
}

}  // namespace game
