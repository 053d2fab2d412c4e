/*
 * Implements the shared fixtures that run the real game scenes: loading a scene, finding and
 * tapping objects, and making rewarded ads ready. Helpers report failures to GoogleTest
 * themselves. A fatal failure ends only the helper, so a caller that needs its result has to
 * check.
 */
#include "game_fixture.hpp"

#include <filesystem>

#include "core/game_manager.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/ui.hpp"
#include "services/ads_manager.hpp"

namespace gangcity::testing {

// The data folder is declared before the engine, so it exists when its path is passed here and is
// removed only after the engine is gone.
GameFixture::GameFixture(std::uint64_t seed, game::scenes::SceneOptions options)
    : engine(MakeGameEngine(data.str(), seed, options)) {}

void GameFixture::LoadScene(const std::string& name) {
    engine->LoadScene(name);
    engine->Frames(2);
    ASSERT_EQ(engine->activeScene().name(), name);
}

void CityFixture::SetUp() {
    LoadScene("GangsterGamePlay");
    // The ASSERT inside LoadScene returns from that function alone, so the failure is asked for
    // before the scene is used.
    if (HasFatalFailure()) return;
    gm = game::GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
}

engine::GameObject* GameFixture::Find(const std::string& path) {
    engine::GameObject* o = engine->FindObject(path);
    // Records the failure without stopping and still returns null, so callers test the pointer
    // before using it.
    if (!o) ADD_FAILURE() << "no object " << path;
    return o;
}

void GameFixture::Tap(const std::string& path) {
    engine::GameObject* o = engine->FindObject(path);
    ASSERT_NE(o, nullptr) << path;
    auto* button = o->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(button->Click()) << path << " is not clickable";
}

engine::AdSimulation& GameFixture::Ads() { return engine->Service<engine::AdSimulation>(); }

void GameFixture::RewardsReady() {
    // The order matters: fill is switched on first, then both loads are requested, and only then
    // are the answers delivered.
    Ads().SetFill(engine::AdKind::Rewarded, true);
    Ads().SetFill(engine::AdKind::RewardedInterstitial, true);
    auto* ads = engine->FindObjectOfType<game::AdsManager>(true);
    ASSERT_NE(ads, nullptr);
    ads->RAD_Load_Ad();
    ads->LoadRewardedInterstitial();
    Ads().DeliverLoads();
}

int GameFixture::Logged(const std::string& name) const { return engine->Service<engine::Analytics>().Count(name); }

}  // namespace gangcity::testing
