#pragma once

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <string>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "game_fixture.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/physics/collider.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/ads_manager.hpp"
#include "services/ads_timer_manger.hpp"

namespace gangcity::testing {

/// Scene options of a game without any ad façade.
inline game::scenes::SceneOptions WithoutAds() {
    game::scenes::SceneOptions options;
    options.withAds = false;
    return options;
}

/// The gameplay scene with the helpers the shop, building, phone and panel tests share.
class PanelsScene : public CityFixture {
protected:
    using CityFixture::CityFixture;

    void SetUp() override {
        CityFixture::SetUp();
        if (HasFatalFailure()) return;
        // Nothing in these tests may end them by killing the player.
        gm->PlayerController->health = gm->PlayerController->maxHealth = 1e6f;
    }

    [[nodiscard]] int Coins() const { return game::DATASAVER::instance().Coins(); }
    void SetCoins(int coins) { game::DATASAVER::instance().SetCoins(coins); }
    [[nodiscard]] int StoredInt(const std::string& key) { return engine->store().GetInt(key); }
    [[nodiscard]] bool Shown(const std::string& path) {
        engine::GameObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    [[nodiscard]] bool Interactable(const std::string& path) {
        engine::GameObject* o = Find(path);
        auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
        return button && button->interactable;
    }

    /// Both rewarded kinds are ready, and the viewer watches to the end unless told otherwise.
    void RewardsReady(bool earns = true) {
        Ads().SetViewerEarns(earns);
        GameFixture::RewardsReady();
    }
    /// Lets the interstitial cool-down run out, so a gated interstitial is due.
    void InterstitialDue() {
        Advance(5.5);
        ASSERT_TRUE(game::AdsTimerManger::instance && game::AdsTimerManger::instance->canPlayAd);
    }

    /// A wall across the diagonal of delivery point `point`, its middle `metres` from the ray's start.
    engine::GameObject& WallBefore(const engine::Transform& point, float metres) {
        const glm::vec3 start = point.position() + glm::vec3(0.f, 0.5f, 0.f);
        const glm::vec3 diagonal = glm::normalize(point.forward() + point.right());
        engine::GameObject& wall = engine::GameObject::Create("TestWall");
        wall.transform().SetPositionAndRotation(start + diagonal * metres,
                                                glm::quatLookAt(-diagonal, glm::vec3(0.f, 1.f, 0.f)));
        auto& box = wall.AddComponent<engine::BoxCollider>();
        box.size = {6.f, 4.f, 0.2f};
        box.Refresh();
        return wall;
    }
    [[nodiscard]] engine::Transform& CarPoint() const { return gm->transformToInstantiateProduct->transform(); }
    [[nodiscard]] engine::Transform& HeliPoint() const {
        return *gm->Character->transform().Find("transformToInstantiateProductHeli");
    }
    [[nodiscard]] engine::GameObject* Clone(const std::string& name) const { return engine->FindObject(name + "(Clone)"); }
};

}  // namespace gangcity::testing
