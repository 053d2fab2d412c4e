/*
 * Plays the ball game with the dog from the tap on the throw button to the return, with and
 * without an interstitial, and checks how the dog follows its player. The first tests watch
 * nextBall, isFetchingBall, isFollowingPlayer and adShow as time runs, and count the balls in the
 * scene. The later ones swap the dog's player for two bare objects far from the city, which lets
 * them set speed and height exactly. The dog then has to choose its animation, visibility and
 * position from those.
 */
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "game_fixture.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render.hpp"
#include "services/ads_timer_manger.hpp"
#include "world/dog_controller.hpp"

namespace gangcity::testing {
namespace {

using game::dogController;

class Dog : public GameFixture {
protected:
    // The rating status is stored before the scene loads. The dog is taken from the game manager,
    // so both pointers are valid only after the load.
    void SetUp() override {
        engine->store().SetInt(game::keys::kRateUsStatus, 5);
        LoadScene("GangsterGamePlay");
        gm = game::GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        dog = gm->Dog->GetComponent<dogController>();
        ASSERT_NE(dog, nullptr);
        gm->PlayerController->immortal = true;
    }
    // Sets by hand what the interstitial timer would decide, so the next tap takes the chosen
    // branch.
    void SetInterstitialDue(bool due) { game::AdsTimerManger::instance->canPlayAd = due; }
    // Balls are found as root objects by their clone name. One whose destruction is already
    // requested may still be listed, so it is left out.
    [[nodiscard]] int Balls() {
        int n = 0;
        for (engine::GameObject* o : engine->activeScene().Roots())
            if (o->name == "ballMould(Clone)" && !o->IsDestroyRequested()) ++n;
        return n;
    }
    /// Runs until the dog follows again (at most `limit` seconds); false when it never does.
    bool UntilBack(double limit) {
        // Looks every 0.1 s. nextBall has to be clear as well, so a throw still under way does not
        // count as back.
        for (double t = 0; t < limit; t += 0.1) {
            Advance(0.1);
            if (dog->isFollowingPlayer && !dog->nextBall) return true;
        }
        return false;
    }
    game::GameManager* gm = nullptr;
    dogController* dog = nullptr;
};

TEST_F(Dog, WhileTheInterstitialCoolsTheBallFliesAfterTheThrowRoutineAndTheDogBringsItBack) {
    SetInterstitialDue(false);
    Tap("HUDCanvas/BallThrowBtn");
    EXPECT_TRUE(dog->nextBall);
    EXPECT_FALSE(dog->adShow);
    // No ball at 0.6 s and one at 0.7 s: the ball leaves in between, after the throw routine.
    Advance(0.6);
    EXPECT_EQ(Balls(), 0);
    Advance(0.1);
    EXPECT_EQ(Balls(), 1);
    EXPECT_TRUE(dog->isFetchingBall);
    EXPECT_FALSE(dog->isFollowingPlayer);
    // One ball at a time.
    Tap("HUDCanvas/BallThrowBtn");
    Advance(1);
    // At most one, not exactly one, because the dog may already have taken the ball by now.
    EXPECT_LE(Balls(), 1);
    ASSERT_TRUE(UntilBack(20));
    EXPECT_EQ(Balls(), 0);
    EXPECT_FALSE(dog->adShow);
    EXPECT_EQ(engine->Service<engine::Analytics>().Count("Dog_Collect_Ball"), 1);
}

TEST_F(Dog, AfterTheInterstitialTheBallComesOneSixPlusTheThrowAndPressesWaitForTheDog) {
    SetInterstitialDue(true);
    Tap("HUDCanvas/BallThrowBtn");
    EXPECT_TRUE(dog->adShow);
    EXPECT_FALSE(game::AdsTimerManger::instance->canPlayAd) << "the interstitial timer restarts";
    // Made due again, so the second tap could show another interstitial if it were let through.
    // The single analytics entry at the end shows that it was not.
    SetInterstitialDue(true);
    Tap("HUDCanvas/BallThrowBtn");
    // The wait of 1.6 s plus the throw of 0.6 to 0.7 s puts the ball between 2.2 and 2.3 s, which
    // the two checks enclose.
    Advance(2.2);
    EXPECT_EQ(Balls(), 0);
    Advance(0.1);
    EXPECT_EQ(Balls(), 1);
    ASSERT_TRUE(UntilBack(20));
    EXPECT_FALSE(dog->adShow);
    EXPECT_EQ(engine->Service<engine::Analytics>().Count("Dog_Collect_Ball"), 1) << "the second press did nothing";
}

// The handler is removed before the tap. One second is longer than the 0.7 s a throw takes, so a
// ball would have shown up.
TEST_F(Dog, WithoutAnAdFacadeNoBallIsThrown) {
    gm->admobHandler = nullptr;
    Tap("HUDCanvas/BallThrowBtn");
    Advance(1);
    EXPECT_FALSE(dog->nextBall);
    EXPECT_EQ(Balls(), 0);
}

TEST_F(Dog, ReactivatedMidFetchTheDogDropsTheBallAndFollows) {
    SetInterstitialDue(false);
    Tap("HUDCanvas/BallThrowBtn");
    Advance(0.7);
    ASSERT_TRUE(dog->isFetchingBall);
    gm->Dog->SetActive(false);
    gm->Dog->SetActive(true);
    // Too short for a normal return, so the ball has to vanish and the flags reset through the
    // reactivation itself.
    Advance(0.05);
    EXPECT_EQ(Balls(), 0);
    EXPECT_TRUE(dog->isFollowingPlayer);
    EXPECT_FALSE(dog->isFetchingBall);
    EXPECT_FALSE(dog->nextBall);
}

/// A player of its own, far from the city: a body moving at a set speed, or hanging at a set height.
class DogAlone : public Dog {
protected:
    // The dog reads speed from one object and height from the other, so each can be set alone.
    // Without gravity and drag the body keeps its speed, and the kinematic player stays at the
    // height it is given. The base SetUp has to run first, since it fetches the dog.
    void SetUp() override {
        Dog::SetUp();
        engine::GameObject& p = engine::GameObject::Create("DogPlayer");
        p.transform().SetPosition({3000.f, 0.f, 3000.f});
        body = &p.AddComponent<engine::Rigidbody>();
        body->useGravity = false;
        body->drag = 0.f;
        engine::GameObject& h = engine::GameObject::Create("HangingPlayer");
        h.transform().SetPosition({3000.f, 0.f, 3100.f});
        move = &h.AddComponent<engine::ThirdPersonController>();
        move->SetKinematic(true);
        dog->player = &p;
        dog->playerMove = move;
    }
    engine::Rigidbody* body = nullptr;
    engine::ThirdPersonController* move = nullptr;
};

struct Pace {
    const char* name;
    float speed;
    bool walking;
    bool running;
};

class DogPace : public DogAlone, public ::testing::WithParamInterface<Pace> {};

// Walking starts at 0.1 inclusive and ends below 1, while running starts above 1. A speed of
// exactly 1 is therefore neither, and the dog stands.
TEST_P(DogPace, ThePlayersSpeedPicksStandingWalkingOrRunning) {
    const Pace p = GetParam();
    body->SetVelocity({p.speed, 0.f, 0.f});
    engine->Frames(3);
    // Set again so that the last two frames before the reading run at the exact speed.
    body->SetVelocity({p.speed, 0.f, 0.f});
    engine->Frames(2);
    auto* animator = gm->Dog->GetComponent<engine::Animator>();
    EXPECT_EQ(animator->GetBool("IsWalking"), p.walking);
    EXPECT_EQ(animator->GetBool("IsRunning"), p.running);
}

INSTANTIATE_TEST_SUITE_P(Table, DogPace,
                         ::testing::Values(Pace{"Still", 0.05f, false, false}, Pace{"SlowestWalk", 0.1f, true, false},
                                           Pace{"Walk", 0.6f, true, false}, Pace{"AtTheThreshold", 1.f, false, false},
                                           Pace{"Run", 1.5f, false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DogAlone, TheDogIsHiddenWhileThePlayerIsMoreThanFourMetresUp) {
    auto* mesh = gm->Dog->GetComponentInChildren<engine::Renderer>(true);
    ASSERT_NE(mesh, nullptr);
    const glm::vec3 spot = gm->Character->transform().position() + glm::vec3(0.f, 0.f, 3.f);
    // Height counts from the ground at this spot, not from zero. At 3.9 the dog is shown, at 4.2
    // hidden, and back at 0 it has to reappear.
    const float ground = move->GroundHeightAt(spot);
    for (auto [height, visible] : {std::pair{3.9f, true}, {4.2f, false}, {0.f, true}}) {
        move->transform().SetPosition({spot.x, ground + height, spot.z});
        engine->Frames(3);
        EXPECT_EQ(mesh->enabled(), visible) << height;
    }
}

TEST_F(DogAlone, FollowingKeepsBesideAndAheadOfThePlayer) {
    Advance(3);
    const engine::Transform& p = dog->player->transform();
    // The place to keep is 2 ahead, 2 to the right and 1 up, which is 3 units from the player. It
    // is built from the player's own axes, so it turns with the player.
    const glm::vec3 expected = p.position() + p.forward() * 2.f + p.right() * 2.f + glm::vec3(0.f, 1.f, 0.f);
    EXPECT_LT(glm::distance(dog->transform().position(), expected), 0.05f);
}

}  // namespace
}  // namespace gangcity::testing
