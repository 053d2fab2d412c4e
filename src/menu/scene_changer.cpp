#include "menu/scene_changer.hpp"

#include "economy/currency.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

GANGCITY_DESCRIBE(SceneChanger, LoadingCountdown) {
    t.Field("SceneName", &SceneChanger::SceneName)
        .Field("titleScene", &SceneChanger::titleScene)
        .Field("FillableImage", &SceneChanger::FillableImage);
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

// Every activation restarts the fill.
void SceneChanger::OnEnable() { Restart(); }

void SceneChanger::ShowProgress(float progress) {
    if (FillableImage) FillableImage->fillAmount = progress;
}

void SceneChanger::ActiveNextScene() { engine::Engine::Current().LoadScene(titleScene ? "MainMenu" : SceneName); }

}  // namespace game
