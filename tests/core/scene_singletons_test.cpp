/*
 * Runs the same two checks on the class-wide handle of each listed scene singleton: it is set as
 * soon as the component is added, and it reads empty once the object is destroyed or the engine
 * itself is gone. The fixture gives each test a fresh engine with an empty scene and captures the
 * log, and its destructor fails the test on an error line other than the expected one. The handles
 * are statics that outlive the engine, so a stale one would carry over into the next test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "core/game_manager.hpp"
#include "missions/daily_missions.hpp"
#include "menu/menu_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "services/ads_timer_manger.hpp"
#include "services/rate_manager.hpp"
#include "vehicles/heli_manager.hpp"

namespace game {
namespace {

// Each scene singleton with its class-wide handle.
template <typename T, engine::Ref<T>& handle>
struct Singleton {
    using Type = T;
    static engine::Ref<T>& Handle() { return handle; }
};

template <typename S>
class SceneSingleton : public ::testing::Test {
protected:
    SceneSingleton() {
        engine->RegisterScene("Empty", [](engine::Scene&) {});
        engine->LoadSceneImmediate("Empty");
    }
    ~SceneSingleton() override {
        // The only error expected: the menu controller on its own has no ad façade to drive.
        const std::string expected = "error: MenuManager: the menu runs without an ad façade\n";
        std::string rest = log.Text();
        // Erasing in a loop copes with the line appearing several times or not at all; what is
        // left must hold no other error.
        for (std::size_t at; (at = rest.find(expected)) != std::string::npos;) rest.erase(at, expected.size());
        EXPECT_EQ(rest.find("error: "), std::string::npos) << rest;
    }

    engine::LogCapture log;
    // Declared after the log, so it is destroyed first and the capture is still in place while the
    // engine shuts down.
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
};

using Singletons = ::testing::Types<Singleton<GameManager, GameManager::Instance>,
                                    Singleton<MenuManager, MenuManager::instance>,
                                    Singleton<CallMissionhandler, CallMissionhandler::instance>,
                                    Singleton<HeliManager, HeliManager::instance>,
                                    Singleton<AdsTimerManger, AdsTimerManger::instance>,
                                    Singleton<rateManager, rateManager::instance>,
                                    Singleton<DailyMissionsManager, DailyMissionsManager::instance>>;
TYPED_TEST_SUITE(SceneSingleton, Singletons);

TYPED_TEST(SceneSingleton, IsSetWhenTheObjectWakesAndReadsEmptyOnceItIsDestroyed) {
    using T = typename TypeParam::Type;
    EXPECT_FALSE(TypeParam::Handle());
    T& component = engine::GameObject::Create("singleton").AddComponent<T>();
    // Set in Awake: readable before the object's first frame.
    EXPECT_EQ(TypeParam::Handle(), &component);
    engine::Destroy(component.gameObject());
    this->engine->Frames(1);
    EXPECT_FALSE(TypeParam::Handle());
}

TYPED_TEST(SceneSingleton, ReadsEmptyOnceItsEngineIsGone) {
    using T = typename TypeParam::Type;
    T& component = engine::GameObject::Create("singleton").AddComponent<T>();
    this->engine->Frames(1);
    EXPECT_EQ(TypeParam::Handle(), &component);
    // The component reference dangles from here on, so the checks below go only through the static
    // handle.
    this->engine.reset();
    EXPECT_FALSE(TypeParam::Handle());
    EXPECT_EQ(TypeParam::Handle().get(), nullptr);
}

}  // namespace
}  // namespace game
