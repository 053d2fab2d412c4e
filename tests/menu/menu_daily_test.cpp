/*
 * Checks the player name editor, the daily missions and the third character's countdown, mostly
 * through what they leave in the engine's store. The name test loads the real menu scene. The
 * others run on an empty scene, where a component is created by hand and one frame lets it start,
 * so they show how the components cope when the objects they normally work with are absent.
 */
#include <gtest/gtest.h>

#include "economy/datasaver.hpp"
#include "game_fixture.hpp"
#include "menu/go_to_main_scene.hpp"
#include "menu/menu_manager.hpp"
#include "missions/daily_missions.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"

namespace game {
namespace {

using gangcity::testing::GameFixture;

class Profile : public GameFixture {};

TEST_F(Profile, TypedNamesAndDatesArePlainTextOfAtMostSixteenBytes) {
    LoadScene("MainMenu");
    struct Case {
        std::string typed, stored;
    };
    auto* editor = Find("ProfilePanel/nameAgepanel")->GetComponent<SaveAndGetPlayerName>();
    auto* field = Find("ProfilePanel/nameAgepanel/input")->GetComponent<engine::InputField>();
    // Tab and newline are removed, not replaced by spaces. The limit counts bytes: the 19 typed in
    // the third case are cut to 16.
    for (const Case& c : {Case{"Tony", "Tony"}, Case{"Tab\tand\nnewline", "Tabandnewline"},
                          Case{"0123456789abcdefXYZ", "0123456789abcdef"},
                          // Cut at a whole character: "é" takes two bytes and would be split at 16.
                          Case{"abcdefghijklmno\xc3\xa9", "abcdefghijklmno"}}) {
        // Typed past the field, as a paste or a script would.
        field->text = c.typed;
        editor->SaveNameData();
        EXPECT_EQ(engine->store().GetString("InputData"), c.stored) << c.typed;
    }
}

class NoScene : public ::testing::Test {
protected:
    NoScene() {
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
        // A fixed wall clock, so that the stored times and the hours elapsed since them are the
        // same on each run.
        engine.clock().SetLocal(2026, 12, 24, 10, 0, 0);
    }
    engine::Engine engine;
};

TEST_F(NoScene, ADailyResetWithNoMissionsToResetKeepsTheOldResetTime) {
    // 30 hours back is past the 24 hour interval, so a reset is due and the missing manager is the
    // sole reason it does not happen. Moving the time on here would lose that day's reset.
    const std::string old = engine::DateTimeText::Format(engine.clock().Now().AddSeconds(-30 * 3600.0), "en-US");
    engine.store().SetString("LastMissionResetTime", old);
    engine::GameObject::Create("DailyMissionsRewardClaim").AddComponent<DailyMissionsRewardClaim>();
    engine.Frames(1);
    EXPECT_EQ(engine.store().GetString("LastMissionResetTime"), old);
    // With the manager there the reset applies and the time moves on.
    engine::GameObject::Create("DailyMissionsManager").AddComponent<DailyMissionsManager>();
    // A new object is needed because the reset is decided when the component starts, and the first
    // one has already started.
    engine::GameObject::Create("DailyMissionsRewardClaim2").AddComponent<DailyMissionsRewardClaim>();
    engine.Frames(1);
    EXPECT_NE(engine.store().GetString("LastMissionResetTime"), old);
}

TEST_F(NoScene, AManagerWithoutAnyPanelObjectsEvaluatesResetsAndClaimsSafely) {
    engine::GameObject::Create("DailyMissionsManager").AddComponent<DailyMissionsManager>();
    auto& claims = engine::GameObject::Create("DailyMissionsRewardClaim").AddComponent<DailyMissionsRewardClaim>();
    engine.Frames(1);
    // 6 km and 5 police both reach their thresholds, so two rewards wait to be claimed.
    DATASAVER::instance().SetTotalDriveVehicle(6.f);
    DATASAVER::instance().SetPoliceKilled(5);
    EXPECT_EQ(engine.store().GetInt("RewardClaimCount"), 2);
    // The waiting count never goes below 0, even when the store had lost it.
    engine.store().SetInt("RewardClaimCount", 0);
    // The mission is complete, so the claim still pays; taking one off a count of 0 would
    // otherwise leave -1. The exact comparison of coins below relies on the player starting with
    // none.
    claims.ClaimRewardKMSDriven();
    EXPECT_EQ(engine.store().GetInt("RewardClaimCount"), 0);
    EXPECT_EQ(DATASAVER::instance().Coins(), kDrivingMissionReward);
    DailyMissionsRewardClaim::onResetMissions.Raise();
    EXPECT_EQ(DATASAVER::instance().PoliceKilled(), 0);
}

// Thresholds are inclusive: 5 police, 10 civilians and 5 km complete a mission, while 4, 9 and
// 4.99 do not.
TEST_F(NoScene, MissionsCompleteAtTheirThresholds) {
    engine::GameObject::Create("DailyMissionsManager").AddComponent<DailyMissionsManager>();
    engine.Frames(1);
    struct Case {
        const char* name;
        // A plain function pointer taking float lets one table serve both the integer counters and
        // the distance; the lambdas convert and may capture nothing.
        void (*set)(float);
        float below, at;
        bool (*complete)();
    };
    for (const Case c : {Case{"police", [](float v) { DATASAVER::instance().SetPoliceKilled(static_cast<int>(v)); }, 4, 5,
                              &DailyMissionsManager::PoliceComplete},
                         Case{"civilians", [](float v) { DATASAVER::instance().SetCivilianKilled(static_cast<int>(v)); }, 9,
                              10, &DailyMissionsManager::CiviliansComplete},
                         Case{"driving", [](float v) { DATASAVER::instance().SetTotalDriveVehicle(v); }, 4.99f, 5.f,
                              &DailyMissionsManager::DrivingComplete}}) {
        c.set(c.below);
        EXPECT_FALSE(c.complete()) << c.name;
        c.set(c.at);
        EXPECT_TRUE(c.complete()) << c.name;
    }
}

TEST_F(NoScene, TheThirdCharactersCountdownStartsOnceAndUnreadableTicksStartItAgain) {
    // Creates a new component per call, as a later visit to the scene would, so the remaining
    // seconds must come from the store and not from the object.
    auto start = [this] {
        auto& third = engine::GameObject::Create("ActiveThirdCharacter").AddComponent<ActiveThirdCharacter>();
        engine.Frames(1);
        return third.TimeRemaining();
    };
    EXPECT_NEAR(start(), 24 * 3600.0, 1.0);
    const std::string first = engine.store().GetString("LastExecutionTime");
    EXPECT_EQ(engine.store().GetInt("Unlocked"), 1);
    engine.clock().Advance(3600);
    // An hour later the second start finds the first one's time and reports 23 hours. Had it
    // written its own, the countdown would begin again with each visit.
    EXPECT_NEAR(start(), 23 * 3600.0, 1.0);
    EXPECT_EQ(engine.store().GetString("LastExecutionTime"), first);
    engine.store().SetString("LastExecutionTime", "garbage");
    // Has to exist before the start that reads the damaged value, or the message quoting it would
    // be missed.
    engine::LogCapture log;
    EXPECT_NEAR(start(), 24 * 3600.0, 1.0);
    EXPECT_TRUE(log.Contains("garbage"));
    EXPECT_NE(engine.store().GetString("LastExecutionTime"), "garbage");
}

}  // namespace
}  // namespace game
