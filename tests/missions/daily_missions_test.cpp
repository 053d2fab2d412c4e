/*
 * Follows the daily missions through the real gameplay scene: the reset after 24 hours, claiming
 * rewards, and measuring driven distance. Tests set the clock and the store first and then call
 * Start(), because the reset is decided from the stored time while the scene starts. Counters
 * changed through DATASAVER raise updates that light the claim buttons and badges, and the tests
 * check the store, the coins and those objects together.
 */
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "game_fixture.hpp"
#include "temp_dir.hpp"
#include "test_support.hpp"
#include "missions/daily_missions.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {
namespace {

using gangcity::testing::GameFixture;

/// The gameplay scene started at a known wall-clock time, with the store prepared beforehand.
class DailyMissions : public GameFixture {
protected:
    // Can be called repeatedly; it fetches the game manager again since each load may bring a new
    // one. Pointers to scene objects taken before a call should be looked up again after it.
    void Start() {
        LoadScene("GangsterGamePlay");
        gm = GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
    }
    void SetUpClock() { engine->clock().SetLocal(2026, 12, 24, 10, 0, 0); }
    // Set the clock first, because the stored time is counted back from the engine's current time.
    // An empty culture writes the invariant form.
    void StoreLastReset(double secondsAgo, const std::string& culture = "en-US") {
        engine->store().SetString("LastMissionResetTime",
                                  engine::DateTimeText::Format(engine->clock().Now().AddSeconds(-secondsAgo), culture));
    }
    DATASAVER& saver() { return DATASAVER::instance(); }
    bool Active(const std::string& path) { return Find(path)->activeInHierarchy(); }

    GameManager* gm = nullptr;
};

TEST_F(DailyMissions, TheResetComesOnceTheIntervalHasPassedFromTheLastResetWhicheverWayTheClockMoved) {
    struct Case {
        const char* name;
        double secondsAgo;  // negative: the stored time lies in the future
        bool resets;
    };
    // Exactly 24 hours already resets. A stored time 5 hours in the future gives a negative age
    // and does not, so setting the clock back gains nothing.
    for (const Case c : {Case{"23 h", 23 * 3600.0, false}, Case{"24 h", 24 * 3600.0, true},
                         Case{"clock set back", -5 * 3600.0, false}, Case{"three days on", 72 * 3600.0, true}}) {
        // Lets go of the previous engine first, then gives the case a folder and store of its own,
        // so no counters leak from one case to the next.
        engine.reset();
        gangcity::testing::TempDir folder;
        engine = gangcity::testing::MakeGameEngine(folder.str());
        SetUpClock();
        // A police count, a claimed mark and 900 driven metres: a reset must clear all three, and
        // without one all three must survive the load.
        saver().SetPoliceKilled(7);
        saver().SetPoliceRewardClaimed(1);
        engine->store().SetFloat("TotalDistance", 900.f);
        StoreLastReset(c.secondsAgo);
        const std::string before = engine->store().GetString("LastMissionResetTime");
        Start();
        EXPECT_EQ(saver().PoliceKilled(), c.resets ? 0 : 7) << c.name;
        EXPECT_EQ(saver().PoliceRewardClaimed(), c.resets ? 0 : 1) << c.name;
        EXPECT_FLOAT_EQ(engine->store().GetFloat("TotalDistance"), c.resets ? 0.f : 900.f) << c.name;
        const std::string after = engine->store().GetString("LastMissionResetTime");
        if (c.resets)
            EXPECT_NE(after, before) << c.name;
        else
            EXPECT_EQ(after, before) << c.name;
        // A second start in the same hour resets nothing more.
        saver().SetPoliceKilled(3);
        Start();
        EXPECT_EQ(saver().PoliceKilled(), 3) << c.name;
        // The engine goes before the folder it stores into, which leaves scope at the end of this
        // pass.
        engine.reset();
    }
    // Puts back an engine on the fixture's own data folder, since the loop leaves the fixture
    // without one.
    engine = gangcity::testing::MakeGameEngine(data.str());
}

TEST_F(DailyMissions, ResetTimesWrittenUnderOneCultureReadUnderAnotherAndUnreadableOnesStartAgain) {
    SetUpClock();
    engine->device().culture = "de-DE";
    saver().SetCivilianKilled(4);
    // Written in the invariant form before the culture changed: read by the fallback, and 30 h old.
    StoreLastReset(30 * 3600.0, "");
    Start();
    EXPECT_EQ(saver().CivilianKilled(), 0);
    // The reset writes its new time in the device's culture, so the next start reads it without
    // the fallback.
    EXPECT_TRUE(engine::DateTimeText::Parse(engine->store().GetString("LastMissionResetTime"), "de-DE"));
    saver().SetCivilianKilled(4);
    // Unreadable text has no age, so nothing is reset: the count stays 4, a message names the key,
    // and a new readable time starts the interval again.
    engine->store().SetString("LastMissionResetTime", "yesterday");
    {
        engine::LogCapture log;
        Start();
        EXPECT_TRUE(log.Contains("LastMissionResetTime"));
    }
    EXPECT_EQ(saver().CivilianKilled(), 4);
    EXPECT_TRUE(engine::DateTimeText::Parse(engine->store().GetString("LastMissionResetTime"), "de-DE"));
}

TEST_F(DailyMissions, EachMissionIsClaimedOncePerResetAndARefusedClaimPaysNothing) {
    SetUpClock();
    Start();
    auto* claims = Find("DailyMissionsRewardClaim")->GetComponent<DailyMissionsRewardClaim>();
    // Taken as a baseline, so the checks hold whatever amount the player starts with.
    const int coins = saver().Coins();
    // Not complete yet: refused.
    saver().SetPoliceKilled(4);
    claims->ClaimRewardPoliceKilled();
    EXPECT_EQ(saver().Coins(), coins);
    EXPECT_EQ(saver().PoliceRewardClaimed(), 0);
    // The fifth kill makes it claimable and lights the badges; a sixth changes only the counter.
    saver().SetPoliceKilled(5);
    EXPECT_TRUE(Find("ClaimPoliceKilled")->activeSelf());
    EXPECT_TRUE(gm->Notifier1->activeSelf());
    EXPECT_TRUE(gm->Notifier2->activeSelf());
    EXPECT_EQ(engine->store().GetInt("RewardClaimCount"), 1);
    saver().SetPoliceKilled(6);
    EXPECT_EQ(engine->store().GetInt("RewardClaimCount"), 1);
    EXPECT_EQ(Find("TotalPoliceKilled")->GetComponent<engine::Text>()->text, "6");
    // Completing the other two missions brings the waiting count from 1 to 3, one for each
    // unclaimed reward.
    saver().SetCivilianKilled(10);
    saver().SetTotalDriveVehicle(5.f);
    EXPECT_EQ(engine->store().GetInt("RewardClaimCount"), 3);

    struct Claim {
        // A pointer to member function lets the loop run the three claims through the same checks.
        void (DailyMissionsRewardClaim::*op)();
        const char* control;
        const char* mark;
        int pays;
    };
    // Rises by 500, 400 and 300, so 1200 above the baseline at the end, while the waiting count
    // goes 3, 2, 1, 0.
    int expected = coins;
    int waiting = 3;
    for (const Claim c : {Claim{&DailyMissionsRewardClaim::ClaimRewardPoliceKilled, "ClaimPoliceKilled", "ClaimedPoliceKilled", 500},
                          Claim{&DailyMissionsRewardClaim::ClaimRewardCivilianKilled, "ClaimCivilianKilled", "ClaimedCivilianKilled", 400},
                          Claim{&DailyMissionsRewardClaim::ClaimRewardKMSDriven, "ClaimKMSDriven", "ClaimedKMSDriven", 300}}) {
        (claims->*c.op)();
        expected += c.pays;
        --waiting;
        EXPECT_EQ(saver().Coins(), expected) << c.control;
        EXPECT_FALSE(Find(c.control)->activeSelf()) << c.control;
        EXPECT_TRUE(Find(c.mark)->activeSelf()) << c.mark;
        EXPECT_EQ(engine->store().GetInt("RewardClaimCount"), waiting);
        // The badge stays lit while a reward is still waiting and goes out with the third claim.
        EXPECT_EQ(gm->Notifier1->activeSelf(), waiting > 0);
        // The same claim again pays nothing.
        (claims->*c.op)();
        EXPECT_EQ(saver().Coins(), expected) << c.control;
    }
    EXPECT_EQ(engine->store().GetInt("RewardClaimCount"), 0);
    // The daily reset brings every mission back to the start.
    DailyMissionsRewardClaim::onResetMissions.Raise();
    EXPECT_EQ(saver().PoliceKilled(), 0);
    EXPECT_EQ(saver().DrivenKMSRewardClaimed(), 0);
    EXPECT_FALSE(Find("ClaimedPoliceKilled")->activeSelf());
    EXPECT_FALSE(gm->Notifier1->activeSelf());
}

TEST_F(DailyMissions, TheTrackerCountsDrivenMetresOnlyWhileDrivingAndBelowFiveKilometres) {
    SetUpClock();
    Start();
    auto* tracker = gm->gameObject().GetComponent<DriveDistanceCheck>();
    ASSERT_NE(tracker, nullptr);
    // On foot the controller keeps it off.
    EXPECT_FALSE(tracker->enabled());
    // Starts at the origin, so the x coordinate is the distance driven in metres.
    engine::GameObject& car = engine::GameObject::Create("TestCar");
    gm->CurrentVehicle = &car;
    // Records the car's position before switching the tracker on. In the other order, or without
    // it, distance could be measured from an old position.
    auto drive = [&] {
        tracker->AfterEnterCarSaveLocatn();
        tracker->SetEnabled(true);
    };
    drive();
    car.transform().SetPosition({100.f, 0.f, 0.f});
    engine->Frames(1);
    // 100 metres are stored as 100 in TotalDistance but reported as 0.1 in kilometres, shown with
    // two decimals.
    EXPECT_EQ(Find("distanceText")->GetComponent<engine::Text>()->text, "0.10");
    EXPECT_NEAR(saver().TotalDriveVehicle(), 0.1f, 1e-4f);
    EXPECT_NEAR(engine->store().GetFloat("TotalDistance"), 100.f, 1e-3f);
    // A frame without a vehicle is skipped.
    gm->CurrentVehicle = nullptr;
    car.transform().SetPosition({300.f, 0.f, 0.f});
    engine->Frames(1);
    EXPECT_NEAR(saver().TotalDriveVehicle(), 0.1f, 1e-4f);
    // Just past 5 km it stops adding.
    gm->CurrentVehicle = &car;
    // The car now stands at 300 and drive() takes that as its start, so the move to 320 adds 20
    // metres: 4990 + 20 = 5010, or 5.01 km. The step that crosses 5 km counts in full, and the
    // next 100 metres add nothing.
    engine->store().SetFloat("TotalDistance", 4990.f);
    drive();
    car.transform().SetPosition({320.f, 0.f, 0.f});
    engine->Frames(1);
    EXPECT_NEAR(saver().TotalDriveVehicle(), 5.01f, 1e-3f);
    EXPECT_TRUE(Find("ClaimKMSDriven")->activeSelf());
    car.transform().SetPosition({420.f, 0.f, 0.f});
    engine->Frames(1);
    EXPECT_NEAR(saver().TotalDriveVehicle(), 5.01f, 1e-3f);
}

TEST_F(DailyMissions, TheControllerRunsTheTrackerWhileThePlayerDrivesBelowFiveKilometres) {
    SetUpClock();
    Start();
    auto* tracker = gm->gameObject().GetComponent<DriveDistanceCheck>();
    auto* car = Find("PlayerCar")->GetComponent<VechicleManager>();
    ASSERT_NE(car, nullptr);
    // Entering the car switches the tracker on and leaving switches it off; nothing here enables
    // it directly, unlike in the test before.
    car->EnterCar();
    EXPECT_TRUE(tracker->enabled());
    gm->ExitCar(false);
    EXPECT_FALSE(tracker->enabled());
    // At exactly 5 km the mission is complete, so entering the car again leaves the tracker off.
    saver().SetTotalDriveVehicle(5.f);
    car->EnterCar();
    EXPECT_FALSE(tracker->enabled());
}

TEST_F(DailyMissions, AReloadLeavesOneLiveSubscriberAndTheMenuHasNone) {
    SetUpClock();
    Start();
    // The second load replaces a scene whose components had subscribed. These events outlive the
    // scene, so a subscription not removed would make the count 2 and leave a handler on a
    // destroyed object.
    Start();
    EXPECT_EQ(saver().PolicekilledUpdate.Count(), 1u);
    EXPECT_EQ(DailyMissionsRewardClaim::onResetMissions.Count(), 1u);
    saver().SetPoliceKilled(5);
    EXPECT_TRUE(Find("ClaimPoliceKilled")->activeSelf());
    LoadScene("MainMenu");
    EXPECT_EQ(saver().PolicekilledUpdate.Count(), 0u);
    // With no subscriber left, changing the counter must simply run through; a leftover handler
    // would be called here.
    saver().SetPoliceKilled(6);
}

}  // namespace
}  // namespace game
