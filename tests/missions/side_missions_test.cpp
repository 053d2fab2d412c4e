/*
 * Plays the side missions in the loaded gameplay scene by tapping panels and stepping the game
 * clock, and checks the result on the mission manager, the scene objects and the preference store.
 * A test first writes the store and loads the scene, lets the phone ring after five seconds,
 * answers, starts the mission and then brings about its win or its time-out. The order matters,
 * because the manager sorts missions into available and completed from the stored keys. The last
 * part sets side calls against story calls, which compete for the player's attention, and checks
 * which of the two panels shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glm/geometric.hpp>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "game_fixture.hpp"
#include "missions/call_mission_handler.hpp"
#include "missions/enemy_carhealth.hpp"
#include "missions/mission.hpp"
#include "missions/mission_manager.hpp"
#include "missions/side_mission_events.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/text_reveal.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"

namespace gangcity::testing {
namespace {

using game::CallMissionhandler;
using game::GameManager;
using game::MissionManager;

// Each string serves twice: as the name of the mission's scene object, which Find looks up, and as
// the store key that holds 1 once the mission is won.
constexpr const char* kKill = "SideMission_KillGangsters";
constexpr const char* kEscort = "SideMission_Escort";
constexpr const char* kDestroy = "SideMission_DestroyCar";

/// The gameplay scene with the side missions, the story chain finished (so no story call rings unless a
/// test makes one) and the offer countdown stopped (its panels would hold the phone).
class SideMissions : public GameFixture {
protected:
    // The store has to be filled before LoadScene, since the missions are sorted by what is stored
    // at load. The callback runs after the defaults, so a test can replace them, as the
    // side-and-story test does when it sets the level back to 0. The assertions leave this helper
    // alone and do not end the calling test.
    void Load(std::function<void(engine::PrefsStore&)> store = {}) {
        engine->store().SetInt(game::keys::kRateUsStatus, 5);
        engine->store().SetInt(game::keys::kCurrentLevel, 17);
        if (store) store(engine->store());
        LoadScene("GangsterGamePlay");
        gm = GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        gm->CancelInvoke(&GameManager::TogglePanelVisibility);
        // Keeps gunfire from ending a test while long stretches of game time pass.
        gm->PlayerController->immortal = true;
        manager = engine->FindObjectOfType<MissionManager>();
        ASSERT_NE(manager, nullptr);
        // Not asserted here; the side-and-story test, which depends on it, checks it for null
        // itself.
        director = CallMissionhandler::instance.get();
    }
    /// Loads with every mission but `only` stored as completed, so `only` is the one offered.
    void LoadOffering(const char* only) {
        Load([only](engine::PrefsStore& s) {
            // The comparison is made on the text, because comparing two char pointers would
            // compare addresses. With `only` set to the kill mission, the escort and destroy keys
            // get 1 and the kill key stays unset.
            for (const char* key : {kKill, kEscort, kDestroy})
                if (std::string(key) != only) s.SetInt(key, 1);
        });
    }
    // Asks for activeInHierarchy, so a panel that is switched on under a hidden parent still
    // counts as not shown.
    [[nodiscard]] bool Shown(const std::string& path) { return Find(path)->activeInHierarchy(); }
    /// Answers the ringing call and starts the offered mission.
    void AnswerAndStart() {
        // The phone must be ringing already, so callers first step past the five seconds or past a
        // later ring. Picking up opens the mission panel, whose start button is tapped next.
        Tap("PhoneCall/pickUpButton");
        Tap("MissionPanel/MissionStart");
    }
    // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
    // function that returns a reference.
    template <typename T>
    T& MissionOn(const char* name) {
        auto* mission = Find(name)->GetComponent<T>();
        EXPECT_NE(mission, nullptr) << name;
        return *mission;
    }
    // Kills the first `count` gangsters in list order that are still alive. Dead ones are skipped,
    // so repeated calls with 1 work their way through the group. Asking for more than are left
    // alive fails the assertion.
    void KillGangsters(int count) {
        auto& kill = MissionOn<game::KillGangsterMission>(kKill);
        int killed = 0;
        for (const auto& enemy : kill.Enimes) {
            if (killed == count) break;
            auto* ai = enemy ? enemy->GetComponent<engine::AICharacter>() : nullptr;
            if (ai && !ai->IsDead()) {
                ai->Kill();
                ++killed;
            }
        }
        ASSERT_EQ(killed, count);
        // Gives the kills a moment of game time to be counted before the caller reads the progress
        // text or the win.
        Advance(0.05);
    }

    GameManager* gm = nullptr;
    MissionManager* manager = nullptr;
    CallMissionhandler* director = nullptr;
};

// The checks sit closely on both sides of each ring: 4.9 s and 5.1 s around the first, then 24.9 s
// and 25.2 s around the second, due at 25 s. Cancelling the first call leaves no mission started,
// while answering the second marks one as started even before the start button is tapped.
TEST_F(SideMissions, ThePhoneRingsAfterFiveSecondsAndAgainEveryTwentyUntilAnswered) {
    Load();
    Advance(4.9);
    EXPECT_FALSE(Shown("PhoneCall"));
    Advance(0.2);
    EXPECT_TRUE(Shown("PhoneCall"));
    Tap("PhoneCall/cancelButton");
    EXPECT_FALSE(Shown("PhoneCall"));
    EXPECT_FALSE(manager->MissionStarted);
    Advance(19.8);
    EXPECT_FALSE(Shown("PhoneCall"));
    Advance(0.3);
    EXPECT_TRUE(Shown("PhoneCall"));
    Tap("PhoneCall/pickUpButton");
    EXPECT_FALSE(Shown("PhoneCall"));
    EXPECT_TRUE(manager->MissionStarted);
    EXPECT_TRUE(Shown("MissionPanel"));
    // An answered call holds the phone: no more rings while its mission is offered.
    Advance(41);
    EXPECT_FALSE(Shown("PhoneCall"));
    // The 41 s above span two more twenty-second periods, at 45 s and 65 s, so a phone that was
    // not held would have brought the count to 4.
    EXPECT_EQ(manager->CallsRung(), 2);
    EXPECT_EQ(manager->CallsCancelled(), 1);
    EXPECT_EQ(manager->CallsAnswered(), 1);
}

// At fifty letters a second, 0.21 s gives 10.5 letters, of which the ten whole ones show. The odd
// hundredth keeps the check away from the exact moment the tenth letter appears.
TEST_F(SideMissions, TheDescriptionAppearsFiftyLettersASecondOfGameTime) {
    LoadOffering(kKill);
    Advance(5.1);
    Tap("PhoneCall/pickUpButton");
    const std::string& details = MissionOn<game::KillGangsterMission>(kKill).MissionDetails;
    auto* text = Find("MissionPanel/MissionDetail")->GetComponent<engine::Text>();
    EXPECT_EQ(text->text, "");
    Advance(0.21);
    EXPECT_EQ(text->text, details.substr(0, 10));
    // With the time scale at 0 the one second stepped next adds no letters; otherwise fifty more
    // would be due.
    engine->SetTimeScale(0);
    Advance(1);
    EXPECT_EQ(text->text, details.substr(0, 10)) << "stands while time stands";
    engine->SetTimeScale(1);
    // Five seconds reveal up to 250 more letters, so the description has to fit within about 260
    // for the full text to stand here.
    Advance(5);
    EXPECT_EQ(text->text, details);
}

// One stored state of the kill mission's key and whether the mission should then count as
// completed. An empty value means that the key is not written at all.
struct StoredKey {
    const char* name;
    std::optional<int> value;
    bool completed;
};

class StoredKeys : public SideMissions, public ::testing::WithParamInterface<StoredKey> {};

// Completion is tied to the exact value 1. A stored 2 leaves the mission available just like an
// absent key, so a check for any nonzero value would fail the second row.
TEST_P(StoredKeys, OnlyAOneMarksAMissionCompleted) {
    const StoredKey k = GetParam();
    Load([&k](engine::PrefsStore& s) {
        if (k.value) s.SetInt(kKill, *k.value);
    });
    auto& kill = MissionOn<game::KillGangsterMission>(kKill);
    EXPECT_EQ(kill.IsCompleted, k.completed);
    // True if the list holds the mission exactly once, so a duplicate entry reads as not being in
    // the list.
    const auto in = [&kill](const std::vector<engine::Ref<game::Mission>>& list) {
        return std::count(list.begin(), list.end(), engine::Ref<game::Mission>(&kill)) == 1;
    };
    // Together these two lines require the mission to be in one list and not in the other, while
    // the full list keeps its three missions whatever is stored.
    EXPECT_EQ(in(manager->completedMissions), k.completed);
    EXPECT_EQ(in(manager->availableMissions), !k.completed);
    EXPECT_EQ(manager->allMissions.size(), 3u);
}

// The row's name becomes the end of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, StoredKeys,
                         ::testing::Values(StoredKey{"one", 1, true}, StoredKey{"two", 2, false},
                                           StoredKey{"absent", std::nullopt, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// With nothing left to offer, the manager draws from the completed missions. Which of the three
// comes up is not assumed, so the test keeps a pointer to the one offered and checks that one.
TEST_F(SideMissions, WithEveryMissionWonEachOfferReplaysOneUntilItIsWonAgain) {
    Load([](engine::PrefsStore& s) {
        for (const char* key : {kKill, kEscort, kDestroy}) s.SetInt(key, 1);
    });
    EXPECT_TRUE(manager->availableMissions.empty());
    Advance(5.1);
    Tap("PhoneCall/pickUpButton");
    // The current mission is chosen when the call is answered, before the start button is tapped,
    // and the pointer is read below without a further check.
    ASSERT_TRUE(manager->currentMission);
    game::Mission* offered = manager->currentMission.get();
    Tap("MissionPanel/MissionStart");
    // Starting the replay takes one of the three out, which leaves two. The stored 1 remains, so a
    // replay that is broken off does not cost the player the earlier win.
    EXPECT_EQ(manager->completedMissions.size(), 2u) << "the replayed mission leaves the completed list";
    EXPECT_TRUE(manager->IsRunning(offered));
    EXPECT_EQ(engine->store().GetInt(offered->gameObject().name), 1) << "its key stays";
}

TEST_F(SideMissions, AKillCountsEveryGangsterAndHidesTheGroupThreeAndAHalfSecondsAfterTheLast) {
    LoadOffering(kKill);
    auto& kill = MissionOn<game::KillGangsterMission>(kKill);
    // Lowers the target below the size of the group, so that one gangster is still alive after the
    // win. It is set before the start, whose progress text already reads 0/3.
    kill.TotalEnemiesToKill = 3;
    Advance(5.1);
    AnswerAndStart();
    ASSERT_TRUE(manager->IsRunning(&kill));
    EXPECT_TRUE(Shown("SideMission_KillGangsters/MissionObject/MissionTXT"));
    EXPECT_EQ(kill.a->text, "TOTAL ");
    // The index is the number of kills, so entry i is the text expected after the i-th kill.
    const char* progress[] = {"0/3", "1/3", "2/3", "3/3"};
    EXPECT_EQ(kill.b->text, progress[0]);
    for (int i = 1; i <= 3; ++i) {
        KillGangsters(1);
        EXPECT_EQ(kill.b->text, progress[i]);
    }
    // The win is complete with the third kill: the phone is free, the timer hidden, the key stored
    // and the win counted. Only the hiding of the group waits.
    EXPECT_TRUE(kill.isGangsterKilled);
    EXPECT_FALSE(manager->MissionStarted) << "a win frees the phone";
    EXPECT_FALSE(Shown("Timer"));
    EXPECT_EQ(engine->store().GetInt(kKill), 1);
    EXPECT_EQ(manager->Won("KillGangsterMission"), 1);
    // KillGangsters already stepped 0.05 s after the last kill, so this check falls at 3.45 s and
    // the next at 3.65 s, on either side of the 3.5 s delay.
    Advance(3.4);
    EXPECT_TRUE(Shown("SideMission_KillGangsters/MissionObject"));
    Advance(0.2);
    EXPECT_FALSE(Shown("SideMission_KillGangsters/MissionObject"));
    EXPECT_EQ(kill.TotalEnemiesToKill, 3) << "the target is restored for a replay";
    // The fourth gangster, still standing, no longer counts.
    KillGangsters(1);
    // Still one win: a kill after the end must not be taken for progress in a mission that no
    // longer runs.
    EXPECT_EQ(manager->Won("KillGangsterMission"), 1);
}

// The limit is 150 s. Two frames in, slightly less than 150 s remain, which is cut down to 02:29.
// After 29.8 s more the rest is still just above 120 s and the text white; a further 0.3 s takes
// it below, to 01:59 in red.
TEST_F(SideMissions, TheCountdownShowsMinutesAndSecondsAndTurnsRedAtTwoMinutes) {
    LoadOffering(kKill);
    Advance(5.1);
    AnswerAndStart();
    auto* timer = Find("Timer/Timer_txt")->GetComponent<engine::Text>();
    EXPECT_TRUE(Shown("Timer"));
    EXPECT_EQ(Find("Timer/TimerTXT")->GetComponent<engine::Text>()->text, "TIMER");
    // Read straight after the start, before any frame is stepped, so the full limit is still
    // there.
    EXPECT_FLOAT_EQ(manager->LevelTime, 150.f);
    engine->Frames(2);
    EXPECT_EQ(timer->text, "02:29");
    EXPECT_EQ(timer->color, glm::vec4(1.f));
    Advance(29.8);
    EXPECT_GT(manager->LevelTime, 120.f);
    EXPECT_EQ(timer->color, glm::vec4(1.f));
    Advance(0.3);
    EXPECT_EQ(timer->text, "01:59");
    EXPECT_EQ(timer->color, glm::vec4(1.f, 0.f, 0.f, 1.f));
}

// With the car mission stored as completed, the kill and the escort remain, and either may come
// first. The test therefore reads the time limit and the type name from whichever mission is
// current instead of assuming an order.
TEST_F(SideMissions, EveryTimeOutFailsItsMissionOnceAndTheNextMissionCanTimeOutToo) {
    Load([](engine::PrefsStore& s) { s.SetInt(kDestroy, 1); });
    // Made after the load, so the error count at the end covers the play and not the scene's
    // set-up.
    engine::LogCapture log;
    Advance(5.1);
    AnswerAndStart();
    game::Mission* first = manager->currentMission.get();
    ASSERT_NE(first, nullptr);
    const float limit = first->time;
    // The half second beyond the limit takes the countdown through zero. The failure must then
    // release both the running mission and the hold on the phone.
    Advance(limit + 0.5);
    EXPECT_FALSE(manager->MissionStarted);
    EXPECT_FALSE(manager->MissionRunning());
    EXPECT_FALSE(Shown("Timer"));
    EXPECT_TRUE(manager->TimerPaused);
    EXPECT_TRUE(manager->isLevelFailed);
    const std::string kind = first->Type().name;
    EXPECT_EQ(manager->Failed(kind), 1);
    // Thirty seconds are longer than one ring period, so a new call comes in the meantime, and a
    // time-out that fired repeatedly would show in the count.
    Advance(30);
    EXPECT_EQ(manager->Failed(kind), 1) << "fails once";
    // The phone rings again; the other mission is offered (a failed one is not offered again).
    ASSERT_TRUE(Shown("PhoneCall"));
    AnswerAndStart();
    game::Mission* second = manager->currentMission.get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(manager->isLevelFailed) << "each start clears the failure";
    EXPECT_EQ(Find("Timer/Timer_txt")->GetComponent<engine::Text>()->color, glm::vec4(1.f)) << "white again";
    // The second time-out shows that the state left by the first, a paused timer and a set failure
    // flag, does not stop the next countdown.
    Advance(second->time + 0.5);
    EXPECT_EQ(manager->Failed(second->Type().name), 1);
    EXPECT_FALSE(manager->MissionStarted);
    EXPECT_TRUE(log.Contains(" Mission Failed!") || log.Contains("Escort Mission Failed!"));
    EXPECT_EQ(log.ErrorCount(), 0);
}

// A replay has to undo the first run: gangsters alive again, back where they stood, and the
// counter at zero. Starting positions are recorded once the mission runs and before anyone is
// moved.
TEST_F(SideMissions, AfterAWinThePhoneRingsAgainAndAReplayedKillCanBeWon) {
    LoadOffering(kKill);
    auto& kill = MissionOn<game::KillGangsterMission>(kKill);
    Advance(5.1);
    AnswerAndStart();
    std::vector<glm::vec3> spots;
    for (const auto& enemy : kill.Enimes) spots.push_back(enemy->transform().position());
    // The gangsters walk about and die wherever they are.
    kill.Enimes[0]->transform().SetPosition(spots[0] + glm::vec3(12.f, 0.f, 3.f));
    KillGangsters(4);
    EXPECT_EQ(manager->Won("KillGangsterMission"), 1);
    // One whole ring period, so a ring falls due within it whatever point of the cycle the win
    // came at.
    Advance(20);
    ASSERT_TRUE(Shown("PhoneCall")) << "calls come back after a win";
    // Only the kill is left to replay.
    std::erase_if(manager->completedMissions,
                  [&kill](const engine::Ref<game::Mission>& m) { return m.get() != &kill; });
    // The completed list had to be cut down before this call, because picking up chooses the
    // mission to replay from it.
    AnswerAndStart();
    ASSERT_TRUE(manager->IsRunning(&kill));
    for (std::size_t i = 0; i < kill.Enimes.size(); ++i) {
        auto* ai = kill.Enimes[i]->GetComponent<engine::AICharacter>();
        EXPECT_FALSE(ai->IsDead()) << i;
        // The first gangster was moved about 12.4 m away before dying, so it passes only if the
        // replay really moves it back. The half metre leaves room for a little walking after the
        // start.
        EXPECT_LT(glm::distance(kill.Enimes[i]->transform().position(), spots[i]), 0.5f) << i << " back at its spot";
    }
    EXPECT_EQ(kill.b->text, "0/4");
    KillGangsters(4);
    EXPECT_EQ(manager->Won("KillGangsterMission"), 2);
}

// Goes through the escort's states in order: offered, started with the player near, player too far
// away, and the witness at the target. Distances are set by moving the characters directly, so the
// test does not depend on walking a route.
TEST_F(SideMissions, TheWitnessFollowsThePlayerOnFootWithinFifteenMetresAndWinsAtTheTarget) {
    LoadOffering(kEscort);
    auto& escort = MissionOn<game::EscortMission>(kEscort);
    auto* follow = escort.gameObject().GetComponent<game::EscortWitness>();
    // Taken before anything moves, as the reference for the reset at the start and for the
    // player's distances below.
    const glm::vec3 home = escort.transform().position();
    Advance(5.1);
    Tap("PhoneCall/pickUpButton");
    // Offered, not started: the target reached counts nothing and the witness does not follow.
    escort.transform().SetPosition(escort.escortTarget->transform().position());
    gm->Character->transform().SetPosition(escort.escortTarget->transform().position() + glm::vec3(5.f, 0.f, 0.f));
    Advance(0.5);
    EXPECT_FALSE(escort.isEscorted);
    Tap("MissionPanel/MissionStart");
    EXPECT_LT(glm::distance(escort.transform().position(), home), 0.1f) << "the start puts the witness back";
    // Player 10 m away on foot: followed.
    gm->Character->transform().SetPosition(home + glm::vec3(10.f, 0.f, 0.f));
    Advance(1);
    EXPECT_TRUE(follow->IsFollowing());
    // They start 10 m apart, so less than 9 m after one second shows that the witness really
    // walked and did not merely report following.
    EXPECT_LT(glm::distance(escort.transform().position(), gm->Character->transform().position()), 9.f);
    // Player far away: the witness stands.
    gm->Character->transform().SetPosition(home + glm::vec3(60.f, 0.f, 0.f));
    Advance(1);
    EXPECT_FALSE(follow->IsFollowing());
    // Measured a second after the player left, so the witness has come to rest, and then compared
    // after another second.
    const glm::vec3 stood = escort.transform().position();
    Advance(1);
    EXPECT_LT(glm::distance(escort.transform().position(), stood), 0.05f);
    EXPECT_FALSE(escort.isEscorted);
    // Placed 2.9 m from the target, not on it: the win needs nearness, not an exact position.
    escort.transform().SetPosition(escort.escortTarget->transform().position() + glm::vec3(2.9f, 0.f, 0.f));
    Advance(0.1);
    EXPECT_TRUE(escort.isEscorted);
    EXPECT_EQ(manager->Won("EscortMission"), 1);
    EXPECT_EQ(engine->store().GetInt(kEscort), 1);
}

// A wreck counts as a mission win but adds neither a kill nor a police star. The replay uses the
// same car object again, so everything the wreck changed has to be set back.
TEST_F(SideMissions, WreckingTheRivalsCarWinsWithoutACrimeAndAReplayMakesTheCarWhole) {
    LoadOffering(kDestroy);
    auto& destroy = MissionOn<game::DestroyCarMission>(kDestroy);
    Advance(5.1);
    AnswerAndStart();
    ASSERT_TRUE(manager->IsRunning(&destroy));
    auto* health = destroy.Car->GetComponent<game::EnemyCarhealth>();
    ASSERT_NE(health, nullptr);
    // Kept for comparison, so the check does not rely on the count starting at zero.
    const int kills = gm->currentKills;
    // Plays the wreck by hand: no health, smoke on, then the zero-health event that reports the
    // win. The smoke gives the replay something to clear.
    health->health = 0.f;
    health->ActiveSmoke();
    health->OnHealthZero();
    EXPECT_EQ(manager->Won("DestroyCarMission"), 1);
    EXPECT_EQ(gm->currentKills, kills) << "no crime";
    EXPECT_EQ(gm->currentPoliceStars, 0);
    // The mission's objects stay for a while after the win and are gone by 3.1 s.
    Advance(3.1);
    EXPECT_FALSE(destroy.MissionObject->activeSelf());
    // Replay.
    Advance(20);
    ASSERT_TRUE(Shown("PhoneCall"));
    std::erase_if(manager->completedMissions,
                  [&destroy](const engine::Ref<game::Mission>& m) { return m.get() != &destroy; });
    AnswerAndStart();
    EXPECT_TRUE(destroy.Car->activeInHierarchy());
    // The health pointer taken before the first wreck is still used, because the car is restored
    // in place and not created anew.
    EXPECT_FLOAT_EQ(health->health, 100.f);
    EXPECT_FALSE(health->Smoke->activeSelf());
    EXPECT_FALSE(health->DestroyedBody->activeSelf());
    EXPECT_LT(glm::distance(destroy.Car->transform().position(), destroy.startPostion->transform().position()), 0.1f);
    // Wrecking the restored car again must count as a second win, so the first wreck may leave
    // nothing behind that blocks the event.
    health->health = 0.f;
    health->OnHealthZero();
    EXPECT_EQ(manager->Won("DestroyCarMission"), 2);
}

// A mission's object name is also its store key, so a win by a mission named like the coins key
// would write 1 over the player's coins. The manager has to drop such a mission with one error and
// keep the others.
TEST_F(SideMissions, AMissionNamedLikeAGameKeyIsLeftOutWithAnError) {
    Load();
    engine::LogCapture log;
    MissionManager* extra = nullptr;
    {
        // The mission list is set after the manager has been added, so the manager must not sort
        // its missions before this batch ends. The results are read after the closing brace for
        // the same reason.
        engine::Engine::ConstructionBatch batch;
        engine::GameObject& clash = engine::GameObject::Create(std::string(game::keys::kCoins));
        auto& bad = clash.AddComponent<game::CollectArtifactMission>();
        engine::GameObject& fine = engine::GameObject::Create("SideMission_Extra");
        auto& good = fine.AddComponent<game::CollectArtifactMission>();
        engine::GameObject& root = engine::GameObject::Create("ExtraManager");
        extra = &root.AddComponent<MissionManager>();
        extra->allMissions = {&bad, &good};
    }
    EXPECT_EQ(log.ErrorCount(), 1);
    ASSERT_EQ(extra->allMissions.size(), 1u);
    EXPECT_EQ(extra->allMissions.front()->gameObject().name, "SideMission_Extra");
    EXPECT_EQ(extra->availableMissions.size(), 1u);
}

// The object and its component exist in the scene, but a mission can be offered only if it is in
// the manager's list, which is searched here by name.
TEST_F(SideMissions, TheArtifactIsBuiltButNeverOffered) {
    Load();
    EXPECT_NE(Find("SideMission_Artifact")->GetComponent<game::CollectArtifactMission>(), nullptr);
    for (const auto& mission : manager->allMissions) EXPECT_NE(mission->gameObject().name, "SideMission_Artifact");
}

// ---- side and story calls ----

struct Coexistence {
    const char* name;
    /// Makes the situation before the side call falls due.
    std::function<void(GameManager&, CallMissionhandler&, MissionManager&)> before;
    /// What falls due: the side call, the story call, or both in one frame in either order.
    enum Due { Side, Story, SideThenStory, StoryThenSide } due;
    // The two panel flags describe what is visible once all due calls have been made, so a side
    // call that rang and was then replaced counts as not shown.
    bool sideShown;
    bool storyShown;
    /// The story call was put off by 45 to 50 s.
    bool storyPostponed;
};

class SideAndStory : public SideMissions, public ::testing::WithParamInterface<Coexistence> {};

// Level 0, written over the default, brings the story chain back. Due calls are made directly with
// no time stepped between them, which puts both in the same frame and lets the table fix their
// order.
TEST_P(SideAndStory, TheStoryAlwaysWins) {
    const Coexistence c = GetParam();
    Load([](engine::PrefsStore& s) { s.SetInt(game::keys::kCurrentLevel, 0); });
    ASSERT_NE(director, nullptr);
    // Both scheduled calls are removed first. A story call found pending at the end can then only
    // have been put off by the call made here, and no timer interferes.
    director->CancelInvoke(&CallMissionhandler::ShowCallPanel);
    manager->CancelInvoke(&MissionManager::StartCall);
    c.before(*gm, *director, *manager);
    switch (c.due) {
        case Coexistence::Side: manager->StartCall(); break;
        case Coexistence::Story: director->ShowCallPanel(); break;
        case Coexistence::SideThenStory:
            manager->StartCall();
            director->ShowCallPanel();
            break;
        case Coexistence::StoryThenSide:
            director->ShowCallPanel();
            manager->StartCall();
            break;
    }
    EXPECT_EQ(Shown("PhoneCall"), c.sideShown);
    EXPECT_EQ(Shown("CallMissionhandler/callPanel"), c.storyShown);
    EXPECT_EQ(director->IsInvoking(&CallMissionhandler::ShowCallPanel), c.storyPostponed);
    if (c.storyShown) {
        // A story call that takes over must leave no side mission marked as started, or the phone
        // would stay held.
        EXPECT_FALSE(manager->MissionStarted);
    }
}

using G = GameManager;
using C = CallMissionhandler;
using M = MissionManager;
// Changes nothing, for rows that test the state straight after loading.
const auto kIdle = [](G&, C&, M&) {};

// The three flags of a row are side shown, story shown and story postponed. An answered side call
// holds the phone, so a story call then shows nothing and is put off (false, false, true). A side
// call that merely rings is replaced at once (false, true, false), which is also the result when
// both fall due in one frame, in either order.
INSTANTIATE_TEST_SUITE_P(
    Table, SideAndStory,
    ::testing::Values(
        Coexistence{"SideAlone", kIdle, Coexistence::Side, true, false, false},
        Coexistence{"StoryPlaying", [](G&, C& c, M&) { c.PlayingMis = true; }, Coexistence::Side, false, false, false},
        Coexistence{"StoryRinging", [](G&, C& c, M&) { c.ShowCallPanel(); }, Coexistence::Side, false, true, false},
        Coexistence{"StoryFailed", [](G&, C& c, M&) { c.FailPanel->SetActive(true); }, Coexistence::Side, false, false,
                    false},
        Coexistence{"PanelOverPlay", [](G& g, C&, M&) { g.OtherPanelactive = true; }, Coexistence::Side, false, false,
                    false},
        Coexistence{"ShopOpen", [](G& g, C&, M&) { g.ShopOpened = true; }, Coexistence::Side, false, false, false},
        Coexistence{"MapOpen", [](G& g, C&, M&) { g.MapOpened = true; }, Coexistence::Side, false, false, false},
        Coexistence{"PhoneOpen", [](G& g, C&, M&) { g.MobileOpened = true; }, Coexistence::Side, false, false, false},
        Coexistence{"RampChallenge", [](G& g, C&, M&) { g.PlayingRampLvl = true; }, Coexistence::Side, false, false,
                    false},
        Coexistence{"SideAnsweredHoldsTheStory", [](G&, C&, M& m) { m.AnswerPhoneCall(); }, Coexistence::Story, false,
                    false, true},
        Coexistence{"SideRingingGivesWay", [](G&, C&, M& m) { m.StartCall(); }, Coexistence::Story, false, true, false},
        Coexistence{"SameFrameSideFirst", kIdle, Coexistence::SideThenStory, false, true, false},
        Coexistence{"SameFrameStoryFirst", kIdle, Coexistence::StoryThenSide, false, true, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The scene loads with the finished story level, and level 0 is stored afterwards, so the chain
// resumes while a side mission is already being played.
TEST_F(SideMissions, ARunningSideMissionPutsTheStoryCallOffUntilItEnds) {
    LoadOffering(kKill);
    // The story chain resumes at level 0.
    engine->store().SetInt(game::keys::kCurrentLevel, 0);
    Advance(5.1);
    AnswerAndStart();
    // Drops any call that is already scheduled, so the ring at the end can only come from the
    // postponement made by the next line.
    director->CancelInvoke(&CallMissionhandler::ShowCallPanel);
    director->ShowCallPanel();
    EXPECT_FALSE(Shown("CallMissionhandler/callPanel"));
    KillGangsters(4);
    // A postponed call comes back after 45 to 50 s, so 50.1 s covers the longest delay. Side calls
    // fall due several times meanwhile, yet the side phone must not be showing at the end.
    Advance(50.1);
    EXPECT_TRUE(Shown("CallMissionhandler/callPanel")) << "rings on its next try once the mission is won";
    EXPECT_FALSE(Shown("PhoneCall"));
}

}  // namespace
}  // namespace gangcity::testing
