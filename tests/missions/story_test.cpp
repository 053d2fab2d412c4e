/*
 * Tests the story missions: the call, the briefing, the countdown, and the reward or failure that
 * ends a level. Most tests store a level, load the gameplay scene, play the call up to the running
 * countdown and then cause events directly, such as kills, wrecks or a shortened time. They check
 * the coins, the stored level and the panels, above all that a reward is paid once and that a
 * failed level is offered again. The roaming gangs have their own counter and reward, which must
 * stay apart from those of the missions.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "game_fixture.hpp"
#include "missions/call_mission_handler.hpp"
#include "missions/checkpoint.hpp"
#include "missions/gangsters.hpp"
#include "missions/triggershandler.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/store/prefs_store.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_common.hpp"

namespace gangcity::testing {
namespace {

using game::CallMissionhandler;
using game::GameManager;

// Asks the saver anew at each call, so the amount is current even after a payment inside the same
// test.
std::int32_t Coins() { return game::DATASAVER::instance().Coins(); }

// Holds the scene's manager and director for the tests. Both pointers belong to the loaded scene
// and have to be fetched again after each load.
class Story : public GameFixture {
public:
    using GameFixture::Tap;

    // Runs before any scene is loaded, so the game starts from these values. With zero coins at
    // the start, the amounts in the tests are exactly what the missions paid.
    void SetUp() override {
        engine->store().SetInt(game::keys::kRateUsStatus, 5);
        engine->store().SetInt(game::keys::kCoins, 0);
    }

    /// Loads the scene with `level` stored and plays the call up to the running countdown. The interstitial
    /// is not due yet, so the set-up follows the accept button at once.
    void StartLevel(int level) {
        // Stored before the load and loaded anew each time, so the method can be called repeatedly
        // in one test with different levels and starts from a new scene.
        engine->store().SetInt(game::keys::kCurrentLevel, level);
        LoadScene("GangsterGamePlay");
        gm = GameManager::Instance.get();
        director = CallMissionhandler::instance.get();
        ASSERT_NE(director, nullptr);
        gm->PlayerController->immortal = true;
        // Rings at once instead of waiting for the scheduled call.
        director->ShowCallPanel();
        Tap("CallMissionhandler/callPanel/acceptButton");
        // The briefing panel with the start button comes some time after the call is accepted; 4.2
        // s is enough for it to be there.
        Advance(4.2);
        Tap("CallMissionhandler/MisObjPanel/StartMission");
        ASSERT_TRUE(director->StartMisTimer);
        // The countdown's start made the character mortal; the gangsters' shots are not what is tested.
        gm->PlayerController->immortal = true;
    }

    // Kills the first living gangsters of the level, skipping empty entries and dead ones. It
    // steps no time, so callers advance the clock themselves before they look for the reward.
    void KillGangsters(int count) {
        int killed = 0;
        for (const auto& enemy : director->LevelEnemies) {
            if (killed == count) break;
            if (!enemy) continue;
            auto* ai = enemy->GetComponent<engine::AICharacter>();
            if (ai && !ai->IsDead()) {
                ai->Kill();
                ++killed;
            }
        }
        ASSERT_EQ(killed, count);
    }

    [[nodiscard]] bool Shown(const char* path) { return Find(path)->activeInHierarchy(); }

    GameManager* gm = nullptr;
    CallMissionhandler* director = nullptr;
};

// ---- money exactly once ----

TEST_F(Story, AGangsterMissionPaysOnceHoweverManyGangstersDiePastTheFifth) {
    // Level 0 has six gangsters and asks for five kills. The reward is 1000 for the task and 500
    // for the time, so 1500 coins are there 0.6 s after the fifth kill.
    StartLevel(0);
    KillGangsters(5);
    Advance(0.6);
    EXPECT_EQ(Coins(), 1500);
    // The sixth gangster and four more reported kills make a second "fifth kill".
    KillGangsters(1);
    // Reports kills without gangsters, since one was left. With the sixth they bring the total to
    // ten, which would pay twice if the count were taken in fives.
    for (int i = 0; i < 4; ++i) director->OnkillGangster();
    Advance(1);
    EXPECT_EQ(Coins(), 1500);
    Tap("CallMissionhandler/RewardPanel/OnClickContinue");
    EXPECT_EQ(engine->store().GetInt(game::keys::kCurrentLevel), 1);
}

// The counter on screen runs on to 8 while the payment stays at that of the fifth, so display and
// reward must not depend on each other.
TEST_F(Story, CiviliansCountedPastTheFifthPayNothingMore) {
    StartLevel(5);
    for (int i = 0; i < 8; ++i) director->CivKiled();
    Advance(1);
    EXPECT_EQ(Coins(), 1500);
    EXPECT_EQ(director->civiliankilled->text, "8");
}

TEST_F(Story, TheDoubleRewardPaysAtMostOnceAndEveryPanelOpensFresh) {
    StartLevel(0);
    KillGangsters(5);
    Advance(0.6);
    // Two earned advertisements land for one panel (two quick taps).
    director->AfterwatchVideo();
    director->AfterwatchVideo();
    // The first call doubles 1500 to 3000 and the second adds nothing. The panel's task figure
    // doubles as well, from 1000 to 2000.
    EXPECT_EQ(Coins(), 3000);
    EXPECT_EQ(director->TaskRewardTxt->text, "2000");
    Tap("CallMissionhandler/RewardPanel/OnClickContinue");
    director->AfterwatchVideo();
    EXPECT_EQ(Coins(), 3000) << "no double reward without an open reward panel";

    // The next completion shows the plain figures again.
    director->ShowCallPanel();
    Tap("CallMissionhandler/callPanel/acceptButton");
    Advance(4.2);
    Tap("CallMissionhandler/MisObjPanel/StartMission");
    // This is the level after the one just won, so its reward comes on top: 3000 and 1500 make
    // 4500. The panel must not keep the doubled figures or the hidden button from last time.
    KillGangsters(5);
    Advance(0.6);
    EXPECT_EQ(director->TaskRewardTxt->text, "1000");
    EXPECT_EQ(director->TimeRewardTxt->text, "500");
    EXPECT_FALSE(director->DoubleRewardPanel->activeSelf());
    EXPECT_TRUE(director->DoubleRewardbtn->activeSelf());
    EXPECT_EQ(Coins(), 4500);
}

TEST_F(Story, ACompletionLandingAfterTheTimeRanOutPaysNothing) {
    StartLevel(0);
    // The reward follows the fifth kill with a short delay. With 0.2 s left, the time runs out
    // inside that delay, and the failure has to cancel the payment that is already on its way.
    director->CMT = 0.2f;
    KillGangsters(5);
    Advance(0.6);
    EXPECT_TRUE(director->FailPanel->activeSelf());
    EXPECT_FALSE(director->RewardPanel->activeSelf());
    EXPECT_EQ(Coins(), 0);
}

// After the player continues, the level is over, but one of its six gangsters is still about.
// Kills reported from then on must not add up to another completed mission, although five of them
// are reported here.
TEST_F(Story, LeftoverGangstersKilledInFreeRoamNeitherPayNorAdvance) {
    StartLevel(0);
    KillGangsters(5);
    Advance(0.6);
    Tap("CallMissionhandler/RewardPanel/OnClickContinue");
    Advance(3.1);
    EXPECT_EQ(director->LevelEnemyCount(), 1) << "the gangster left after a completion stays";
    for (int i = 0; i < 5; ++i) director->OnkillGangster();
    Advance(1);
    EXPECT_EQ(Coins(), 1500);
    EXPECT_EQ(engine->store().GetInt(game::keys::kCurrentLevel), 1);
    EXPECT_FALSE(director->RewardPanel->activeSelf());
}

// ---- roaming gangs ----

class RoamingGangs : public Story {
protected:
    // The base set-up has to come first, because it fills the store that the scene is loaded with.
    // No mission is started, so the tests begin in free roam.
    void SetUp() override {
        Story::SetUp();
        LoadScene("GangsterGamePlay");
        gm = GameManager::Instance.get();
        director = CallMissionhandler::instance.get();
        gm->PlayerController->immortal = true;
    }
    // Builds the scene path from the area and the index: "Docks" and 0 give
    // eNV/EnemyGangs/Docks/enemies[0].
    engine::GameObject& Gangster(const std::string& area, int i) {
        return *Find("eNV/EnemyGangs/" + area + "/enemies[" + std::to_string(i) + "]");
    }
    // Gang members sleep as inactive objects until their area is entered, so this one is switched
    // on before it is killed.
    void Kill(engine::GameObject& gangster) {
        gangster.SetActive(true);
        gangster.GetComponent<engine::AICharacter>()->Kill();
    }
};

TEST_F(RoamingGangs, EveryThirdKillPaysAfterOneAndAHalfSecondsInSlowMotionUntilContinue) {
    auto* reward = game::EnemyKillMissionhandler::instance.get();
    ASSERT_NE(reward, nullptr);
    // One kill in each of three areas shows that the count is shared between the gangs and not
    // kept per area.
    Kill(Gangster("Docks", 0));
    Kill(Gangster("Industrial", 0));
    Kill(Gangster("Uptown", 0));
    // The reward is due 1.5 s after the third kill, and the checks at 1.4 s and 1.6 s lie on both
    // sides of it.
    Advance(1.4);
    EXPECT_EQ(Coins(), 0);
    Advance(0.2);
    EXPECT_EQ(Coins(), 1500);
    EXPECT_TRUE(reward->RewardPanel->activeSelf());
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.25f);
    EXPECT_EQ(reward->TaskRewardTxt->text, "1000");
    reward->AfterwatchVideo();
    reward->AfterwatchVideo();
    EXPECT_EQ(Coins(), 3000);
    // Continuing brings the time scale back from 0.25 to 1. Without that the next 1.6 s would be
    // only 0.4 s of game time, too short for the second reward.
    Tap("EnemyKillMissionhandler/RewardPanel/OnClickContinue");
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.f);
    // Index 0 in the docks is already dead, so the next three are used. They are kills four to six
    // and raise the coins from 3000 to 4500.
    for (int i = 1; i <= 3; ++i) Kill(Gangster("Docks", i));
    Advance(1.6);
    EXPECT_EQ(Coins(), 4500) << "the sixth kill pays again";
    EXPECT_EQ(reward->TaskRewardTxt->text, "1000");
    EXPECT_FALSE(reward->DoubleRewardPanel->activeSelf());
}

TEST_F(RoamingGangs, MissionAndRoamingKillsNeverCross) {
    auto* reward = game::EnemyKillMissionhandler::instance.get();
    // Two roaming kills leave the count one short of a reward, so a single mission kill counted by
    // mistake would trigger a payment and show in the coins.
    Kill(Gangster("Docks", 0));
    Kill(Gangster("Docks", 1));
    engine->Frames(2);
    EXPECT_EQ(reward->TotalKilled, 2);
    EXPECT_EQ(director->TotalKilled, 0);
    director->ShowCallPanel();
    Tap("CallMissionhandler/callPanel/acceptButton");
    Advance(4.2);
    Tap("CallMissionhandler/MisObjPanel/StartMission");
    gm->PlayerController->immortal = true;
    // Kills the whole level group, not just the five that are needed, so that surplus mission
    // kills are covered too.
    for (const auto& enemy : director->LevelEnemies) enemy->GetComponent<engine::AICharacter>()->Kill();
    engine->Frames(2);
    EXPECT_EQ(reward->TotalKilled, 2);
    Advance(2);
    EXPECT_EQ(Coins(), 1500) << "the mission's reward only";
}

TEST_F(RoamingGangs, AnAreaWakesOnlyItsSleepingGangstersAndGoesTwoSecondsAfterItsThirdKill) {
    engine::GameObject& area = *Find("eNV/EnemyGangs/Docks/Area");
    // The player stands in the area, so the gang's distance check keeps its gangsters awake.
    gm->Character->transform().SetPosition(area.transform().position());
    auto* wake = area.GetComponent<game::CheckPlayerDistance>();
    engine::GameObject& awake = Gangster("Docks", 0);
    awake.SetActive(true);
    // The two gangsters are moved to positions that are not their own. Entering the area must
    // leave the active one at the origin and bring the sleeping one from (5, 0, 5) to its marked
    // place.
    awake.transform().SetPosition({0.f, 0.f, 0.f});
    Gangster("Docks", 1).transform().SetPosition({5.f, 0.f, 5.f});
    // Reports the player's entry directly, so the test does not depend on the physics noticing an
    // overlap.
    engine::Physics::SimulateTriggerEnter(*gm->Character->GetComponent<engine::Collider>(),
                                          *area.GetComponent<engine::Collider>());
    EXPECT_EQ(awake.transform().position(), glm::vec3(0.f)) << "an active gangster stays where it is";
    engine::GameObject& woken = Gangster("Docks", 1);
    EXPECT_TRUE(woken.activeSelf());
    EXPECT_EQ(woken.transform().position(), Find("eNV/EnemyGangs/Docks/enemiesposition[1]")->transform().position());

    for (int i = 0; i < 3; ++i) Gangster("Docks", i).GetComponent<engine::AICharacter>()->Kill();
    // The third roaming kill also opens the slow-motion reward 1.5 s later; the player continues at once.
    Advance(1.6);
    Tap("EnemyKillMissionhandler/RewardPanel/OnClickContinue");
    // Slow motion began at 1.5 s, so the 1.6 s stepped so far are about 1.525 s of game time. This
    // step leads to about 1.875 s, still short of the two seconds, and the next to about 2.075 s.
    Advance(0.35);
    EXPECT_TRUE(area.activeSelf());
    Advance(0.2);
    EXPECT_FALSE(area.activeSelf());
    EXPECT_TRUE(Gangster("Docks", 3).activeInHierarchy()) << "the area's living gangsters stay";
    // Raises the count from 3 to 4. The switch-off belongs to the third kill alone, so later kills
    // must not schedule it again.
    wake->CheckIfAllKilled();
    EXPECT_EQ(wake->totalkilled, 4);
    EXPECT_FALSE(wake->IsInvoking(&game::CheckPlayerDistance::Off)) << "a fourth kill schedules nothing";
}

// ---- timers and endings ----

TEST(StoryTimeText, CountdownTextIsHoursMinutesSeconds) {
    // The function is static, so it can be tested without loading a scene.
    struct Case {
        float seconds;
        const char* text;
    };
    // Fractions are cut off, not rounded: 75.4 s is one minute and 15 s, and 59.99 s stays at 59.
    // The last row covers a countdown that a frame has carried just below zero, which must read as
    // zero.
    for (const Case& c : std::vector<Case>{{75.4f, "00:01:15"},
                                           {0.f, "00:00:00"},
                                           {59.99f, "00:00:59"},
                                           {3600.f, "01:00:00"},
                                           {240.f, "00:04:00"},
                                           {-0.01f, "00:00:00"}})
        EXPECT_EQ(CallMissionhandler::TimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(Story, TheCountdownFailsAtZeroButNotAfterACompletionAndStopsWithTime) {
    StartLevel(0);
    // After the 0.05 s step 75.35 s remain, which still shows as 00:01:15.
    director->CMT = 75.4f;
    Advance(0.05);
    EXPECT_EQ(director->MisTimeTxt->text, "00:01:15");
    engine->SetTimeScale(0);
    // Thirty seconds would take the countdown to about 45 s if it ran on unscaled time.
    Advance(30);
    EXPECT_NEAR(director->CMT, 75.35f, 0.05f) << "time scale 0 stops the countdown";
    engine->SetTimeScale(1);
    director->CMT = 1.f;
    Advance(1.2);
    EXPECT_TRUE(director->FailPanel->activeSelf());
    // A failure replaces the clock text with a plain 0, not 00:00:00, and clears away the level's
    // gangsters.
    EXPECT_EQ(director->MisTimeTxt->text, "0");
    EXPECT_EQ(director->LevelEnemyCount(), 0);
}

TEST_F(Story, ACompletedMissionShowsNoFailureWhenItsTimeRunsOut) {
    StartLevel(0);
    // The reverse of the case where time runs out first: the completion lands within the second
    // that is left. The three seconds stepped afterwards go well past the old limit, so a
    // countdown still running would bring up the failure panel.
    director->CMT = 1.f;
    KillGangsters(5);
    Advance(3);
    EXPECT_TRUE(director->RewardPanel->activeSelf());
    EXPECT_FALSE(director->FailPanel->activeSelf());
}

TEST_F(Story, NoCallRingsWhileTimeStands) {
    LoadScene("GangsterGamePlay");
    engine->SetTimeScale(0);
    // Far longer than the wait for a call, which comes within the 50 s stepped below once time
    // runs again.
    Advance(80);
    EXPECT_FALSE(Shown("CallMissionhandler/callPanel"));
    engine->SetTimeScale(1);
    Advance(50);
    EXPECT_TRUE(Shown("CallMissionhandler/callPanel"));
}

/// Every way a running mission ends without a reward: the same level comes again and its gangsters go.
TEST_F(Story, EveryEndingWithoutRewardOffersTheLevelAgainWithoutItsGangsters) {
    // One way to end a running level, with the level it needs. The car endings use level 3, where
    // a car has to be stolen.
    struct Ending {
        const char* name;
        int level;
        // Takes the fixture as an argument because the lambdas capture nothing, and because the
        // director and manager are new objects after each StartLevel.
        void (*end)(Story&);
    };
    const std::vector<Ending> endings{
        {"leave", 0, [](Story& s) { s.Tap("CallMissionhandler/LeaveMisBtn"); }},
        {"time-out", 0, [](Story& s) { s.director->CMT = 0.01f; }},
        {"death", 0, [](Story& s) { s.gm->ONFallInWater(); }},
        {"car to steal wrecked with nobody in it", 3,
         [](Story& s) { s.director->PlayerCar1->GetComponent<game::VehicleHealth>()->Damage(1000.f); }},
        {"car to steal wrecked with the player in it", 3,
         [](Story& s) {
             // Seats the player through the call that follows the advertisement, so no
             // advertisement has to be played.
             s.director->PlayerCar1->GetComponent<game::VechicleManager>()->EnterAfterAd();
             s.director->PlayerCar1->GetComponent<game::VehicleHealth>()->Damage(1000.f);
         }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        StartLevel(e.level);
        // Makes sure there are gangsters to remove; otherwise the zero expected after the ending
        // would prove nothing.
        ASSERT_GT(director->LevelEnemyCount(), 0);
        e.end(*this);
        Advance(0.5);
        EXPECT_FALSE(director->PlayingMis);
        EXPECT_FALSE(director->StartMisTimer);
        EXPECT_EQ(director->LevelEnemyCount(), 0);
        EXPECT_FALSE(director->levels[static_cast<std::size_t>(e.level)]->activeSelf());
        // Not each ending has to open the failure panel, so it is dismissed only if it is there.
        if (director->FailPanel->activeSelf()) Tap("CallMissionhandler/FailPanel/ContinueOnMisEnd");
        // Leaves time for a late reward or level change to land before the stored level and the
        // coins are compared. The coins are set to zero once for the whole test, so a payment in
        // one round would also show in the rounds after it.
        Advance(2);
        EXPECT_EQ(engine->store().GetInt(game::keys::kCurrentLevel), e.level);
        EXPECT_EQ(Coins(), 0);
    }
}

// ---- speed objective ----

TEST_F(Story, TheSpeedObjectiveCountsOnlyThePlayersCarFromTheGaugesTwoHundred) {
    // Level 4 is won by speed. The player has to sit in the level's own car, and a police car is
    // added to show that another vehicle's speed does not count.
    StartLevel(4);
    engine::GameObject* car = director->PlayerCar.get();
    ASSERT_NE(car, nullptr);
    car->GetComponent<game::VechicleManager>()->EnterAfterAd();
    ASSERT_TRUE(gm->InCar);
    engine::GameObject* police = engine::Instantiate(gm->PoliceCarMoold, {50.f, 0.f, 50.f}, glm::quat(1, 0, 0, 0));
    engine->Frames(2);
    // With time standing still, physics does not slow the cars or pull them down, so the speed
    // read in the next frame is the one that was set.
    engine->SetTimeScale(0);
    // Converts to metres per second along the vehicle's own forward axis; 121.6 km/h is about 33.8
    // m/s. One frame is then enough for the speed to be noticed.
    auto drive = [&](engine::GameObject& vehicle, float kmh) {
        vehicle.GetComponent<engine::Rigidbody>()->SetVelocity(vehicle.transform().forward() * (kmh / 3.6f));
        engine->Frames(1);
    };
    drive(*police, 130.f);
    EXPECT_FALSE(director->SpeedAchieved) << "a police car at 130 km/h is not the player's car";
    // The gauge's 200 is reached between 121.5 and 121.6 km/h of actual speed, so these two steps
    // enclose the limit.
    drive(*car, 121.5f);
    EXPECT_FALSE(director->SpeedAchieved);
    drive(*car, 121.6f);
    EXPECT_TRUE(director->SpeedAchieved);
    engine->SetTimeScale(1);
    Advance(0.6);
    EXPECT_TRUE(director->RewardPanel->activeSelf());
    EXPECT_EQ(Coins(), 1500);
}

// The call is accepted but the briefing's start button is not tapped, so no countdown runs. The
// car goes at 40 m/s, which is 144 km/h and well above what the objective needs.
TEST_F(Story, TheSpeedObjectiveWaitsForTheCountdown) {
    engine->store().SetInt(game::keys::kCurrentLevel, 4);
    LoadScene("GangsterGamePlay");
    director = CallMissionhandler::instance.get();
    director->ShowCallPanel();
    Tap("CallMissionhandler/callPanel/acceptButton");
    gm = GameManager::Instance.get();
    director->PlayerCar->GetComponent<game::VechicleManager>()->EnterAfterAd();
    engine->SetTimeScale(0);
    director->PlayerCar->GetComponent<engine::Rigidbody>()->SetVelocity({0.f, 0.f, 40.f});
    engine->Frames(2);
    EXPECT_FALSE(director->SpeedAchieved) << "the briefing is not the countdown";
}

// ---- marker, delivery, bad data ----

TEST_F(Story, TheDestinationMarkerGrowsAndRisesWithThePlayersDistance) {
    LoadScene("GangsterGamePlay");
    engine::GameObject& marker = engine::GameObject::Create("Marker");
    marker.AddComponent<game::CheckpointScaler>();
    gm = GameManager::Instance.get();
    // A distance from the player and the marker's expected size and height. Heights are absolute,
    // so the marker's own y, set to the player's below, has to be replaced.
    struct Case {
        float distance, scale, height;
    };
    // Between 1 m and 10 m both values grow evenly, from 0.5 to 2 and from 0 to 5. At 5.5 m, the
    // middle, that gives 0.5 + 0.75 = 1.25 and 2.5. Nearer than 1 m and farther than 10 m the end
    // values hold.
    for (const Case& c : std::vector<Case>{{0.5f, 0.5f, 0.f}, {1.f, 0.5f, 0.f}, {5.5f, 1.25f, 2.5f},
                                           {10.f, 2.f, 5.f}, {20.f, 2.f, 5.f}}) {
        // Read again for each row, since the character may have moved during the frame before.
        const glm::vec3 player = gm->Character->transform().position();
        marker.transform().SetPosition({player.x + c.distance, player.y, player.z});
        engine->Frames(1);
        EXPECT_NEAR(marker.transform().localScale().x, c.scale, 1e-4f) << c.distance;
        EXPECT_NEAR(marker.transform().position().y, c.height, 1e-4f) << c.distance;
    }
}

TEST_F(Story, TheDeliveryIgnoresTheCarsOtherFlags) {
    StartLevel(3);
    auto* triggers = director->PlayerCar1->GetComponent<game::Triggershandler>();
    // The flag is cleared on purpose, as the delivery must not depend on it.
    triggers->Vehicle = false;
    director->Lvl4EndP->SetActive(true);
    // Reports the car's arrival at the end point directly. The reward is checked without stepping
    // time, so a delivery pays inside the trigger call itself.
    engine::Physics::SimulateTriggerEnter(*director->PlayerCar1->GetComponent<engine::Collider>(),
                                          *director->Lvl4EndP->GetComponent<engine::Collider>());
    EXPECT_FALSE(director->Lvl4EndP->activeSelf());
    EXPECT_TRUE(director->RewardPanel->activeSelf());
    EXPECT_EQ(Coins(), 1500);
}

// A negative level cannot be used as an index. The call falls back to level 0, whose hint is the
// one expected, and leaves a message in the log.
TEST_F(Story, ANegativeStoredLevelOffersLevelZero) {
    engine->store().SetInt(game::keys::kCurrentLevel, -3);
    LoadScene("GangsterGamePlay");
    director = CallMissionhandler::instance.get();
    engine::LogCapture log;
    director->ShowCallPanel();
    EXPECT_TRUE(Shown("CallPnlObjHInt[0]"));
    EXPECT_TRUE(log.Contains("negative"));
}

// Level 9 needs index 9, but three of the arrays are cut to three entries and the level's spawn
// list to two. Each short array should be reported, hence at least four errors.
TEST_F(Story, ShortLevelArraysAreReportedAndNeverReadPastTheirEnd) {
    engine->store().SetInt(game::keys::kCurrentLevel, 9);
    LoadScene("GangsterGamePlay");
    director = CallMissionhandler::instance.get();
    director->MisVehicles.resize(3);
    director->LvlSp.resize(3);
    director->MisTime.resize(3);
    director->EnemySpw[9].SpEnem.resize(2);
    engine::LogCapture log;
    // Runs the start-up check again, because the arrays were cut after the scene had loaded.
    director->Start();
    EXPECT_GE(log.ErrorCount(), 4);
    director->ShowCallPanel();
    Tap("CallMissionhandler/callPanel/acceptButton");
    Advance(4.5);
    // Play goes on with what is there: two spawn points give two gangsters, and without a vehicle
    // entry for the level there is no car.
    EXPECT_EQ(director->LevelEnemyCount(), 2);
    EXPECT_EQ(director->PlayerCar.get(), nullptr);
}

}  // namespace
}  // namespace gangcity::testing
