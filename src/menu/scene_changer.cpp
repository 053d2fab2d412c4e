#include "menu/scene_changer.hpp"

#include <algorithm>

#include "economy/currency.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

GANGCITY_DESCRIBE(SceneChanger, engine::Behaviour) {
    t.Field("loadTime", &SceneChanger::loadTime)
        .Field("SceneName", &SceneChanger::SceneName)
        .Field("titleScene", &SceneChanger::titleScene)
        .Field("FillableImage", &SceneChanger::FillableImage)
        .Op("StartFakeLoading", &SceneChanger::StartFakeLoading)
        .Op("ActiveNextScene", &SceneChanger::ActiveNextScene)
        .Op("IsLoading", &SceneChanger::IsLoading);
}

void SceneChanger::Start() {
    engine::Time::SetTimeScale(1);
    engine::PrefsStore& store = engine::Engine::Current().store();
    store.SetFloat(keys::kMusicVolume, 1.f);
    if (store.GetInt(keys::kAmmoAddedOnce) != 1) {
        store.SetInt(keys::kAmmoAddedOnce, 1);
        PrefsManager::SetExtraAmmoRifle(currency::SaturatingAdd(PrefsManager::ExtraAmmoRifle(), 200));
        PrefsManager::SetExtraAmmoPistol(currency::SaturatingAdd(PrefsManager::ExtraAmmoPistol(), 100));
        PrefsManager::SetExtraAmmoShotgun(currency::SaturatingAdd(PrefsManager::ExtraAmmoShotgun(), 50));
        PrefsManager::SetExtraAmmoRPG(currency::SaturatingAdd(PrefsManager::ExtraAmmoRPG(), 20));
    }
}

void SceneChanger::OnEnable() {
    // Every activation restarts the fill.
    if (FillableImage) FillableImage->fillAmount = 0.f;
    timer = 0.f;
    isLoading = true;
}

void SceneChanger::StartFakeLoading() {
    if (isLoading) return;
    if (FillableImage) FillableImage->fillAmount = 0.f;
    timer = 0.f;
    isLoading = true;
}

void SceneChanger::Update() {
    if (!isLoading) return;
    timer += engine::Time::deltaTime();
    const float fill = loadTime > 0.f ? std::clamp(timer / loadTime, 0.f, 1.f) : 1.f;
    if (FillableImage) FillableImage->fillAmount = fill;
    if (fill >= 1.f) {
        isLoading = false;
        Invoke(&SceneChanger::ActiveNextScene, 1.f);
    }
}

void SceneChanger::ActiveNextScene() { engine::Engine::Current().LoadScene(titleScene ? "MainMenu" : SceneName); }

}  // namespace game
