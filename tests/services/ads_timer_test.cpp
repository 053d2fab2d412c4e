/*
 * Checks the ad cool-down of AdsTimerManger by stepping simulated game time and reading its two
 * flags. The timer takes its start time on its first frame, so the tests step one frame before
 * setting state by hand. From then on canPlayAd turns true, and timerRunning false, once five
 * seconds have passed since lastAdTime.
 */
#include <gtest/gtest.h>

#include "services/ads_timer_manger.hpp"
#include "services_fixture.hpp"

namespace game::testing {
namespace {

class AdsTimer : public ServicesTest {
protected:
    AdsTimerManger& timer = engine::GameObject::Create("AdsTimerManger").AddComponent<AdsTimerManger>();

    /// A restart as the game's flows make it.
    void Restart() {
        timer.lastAdTime = engine::Time::time();
        timer.canPlayAd = false;
        timer.timerRunning = true;
    }
};

TEST_F(AdsTimer, RegistersItselfAndCoolsDownFromItsFirstFrame) {
    EXPECT_EQ(AdsTimerManger::instance, &timer);
    engine.Frames(1);
    const float started = timer.lastAdTime;
    EXPECT_NEAR(started, engine.time(), 1e-6);
    engine.Advance(4.9);
    EXPECT_FALSE(timer.canPlayAd);
    // 4.9 + 0.1 brings the elapsed time to exactly the five-second mark.
    engine.Advance(0.1);
    EXPECT_TRUE(timer.canPlayAd);
    EXPECT_FALSE(timer.timerRunning);

    engine::Destroy(timer.gameObject());
    engine.Frames(1);
    EXPECT_EQ(AdsTimerManger::instance, nullptr);
}

TEST_F(AdsTimer, AGatedAdIsPermittedFiveSecondsOfGameTimeAfterTheRestartAndNotBefore) {
    engine.Frames(1);
    for (const auto& [elapsed, permitted] : {std::pair{4.9, false}, std::pair{5.0, true}}) {
        SCOPED_TRACE(elapsed);
        // Restarting inside the loop gives each case its own start time; otherwise the second
        // would inherit 4.9 seconds from the first.
        Restart();
        engine.Advance(elapsed);
        EXPECT_EQ(timer.canPlayAd, permitted);
        EXPECT_EQ(timer.timerRunning, !permitted);
    }
}

TEST_F(AdsTimer, TheCoolDownStandsStillAtTimeScaleZero) {
    engine.Frames(1);
    Restart();
    engine.Advance(3);
    engine.SetTimeScale(0);
    engine.Advance(10);
    EXPECT_FALSE(timer.canPlayAd);
    engine.SetTimeScale(1);
    // 3 + 1.9 is 4.9 seconds of scaled time, as the ten seconds at scale zero add nothing.
    engine.Advance(1.9);
    EXPECT_FALSE(timer.canPlayAd);
    engine.Advance(0.1);
    EXPECT_TRUE(timer.canPlayAd);
}

TEST_F(AdsTimer, ShowAdRestartsOnlyAPermittedTimerAndATimerWithBothFlagsOffStaysOff) {
    engine.Frames(1);
    timer.canPlayAd = true;
    timer.timerRunning = false;
    engine.Advance(1);
    timer.ShowAd();
    EXPECT_FALSE(timer.canPlayAd);
    EXPECT_TRUE(timer.timerRunning);
    const float restartedAt = timer.lastAdTime;
    EXPECT_NEAR(restartedAt, engine.time(), 1e-5);
    // A second later, an accepted ShowAd would move lastAdTime by one, so an unchanged value
    // proves the call was ignored.
    engine.Advance(1);
    timer.ShowAd();
    EXPECT_EQ(timer.lastAdTime, restartedAt);

    timer.canPlayAd = false;
    timer.timerRunning = false;
    engine.Advance(20);
    EXPECT_FALSE(timer.canPlayAd);
}

}  // namespace
}  // namespace game::testing
