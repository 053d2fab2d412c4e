/*
 * Spins the fortune wheel in the real menu and checks where it stops, what it pays and when
 * another spin may start. StartSpinTo picks the segment directly, so the angle and the prize can
 * be worked out beforehand; onClickSpinNow and Spin1 go through the rules for free spins. A spin
 * passes through two stages, the turning and then a pause before the prize is paid, and the waits
 * follow these stages. The second fixture ages the stored reference moment of the free-spin timer
 * and checks its text, its grant and the times at which it writes the key.
 */
#include <gtest/gtest.h>

#include "economy/datasaver.hpp"
#include "economy/fortune_wheel.hpp"
#include "game_fixture.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {
namespace {

using gangcity::testing::GameFixture;

/// The menu with the wheel's panel open (its controller wakes then) and a known spin: 4 s, two turns.
class Wheel : public GameFixture {
protected:
    void SetUp() override {
        engine->clock().SetLocal(2026, 12, 24, 10, 0, 0);
        engine->store().SetInt("onceAdded", 1);
        engine->store().SetInt("Privacy", 1);
        LoadScene("MainMenu");
        Tap("MenuPanel/SpinWheelBtn");
        engine->Frames(2);
        // Both lookups come after the tap that opens the panel. If either fails, the fatal
        // assertion keeps the test body from running on a null pointer.
        wheel = FortuneWheel::Get();
        config = FortuneWheelConfig::Get();
        ASSERT_NE(wheel, nullptr);
        ASSERT_NE(config, nullptr);
        // With these two values a spin to segment a turns 2 × 360 + a × 30 degrees in 4 s.
        config->duration = 4;
        config->speedMultiplier = 2;
    }
    int Coins() const { return DATASAVER::instance().Coins(); }

    FortuneWheel* wheel = nullptr;
    FortuneWheelConfig* config = nullptr;
};

TEST_F(Wheel, ASpinToSegmentThreeEndsAt810DegreesAfterFourSeconds) {
    wheel->StartSpinTo(3);
    EXPECT_TRUE(wheel->spinning);
    Advance(2.0);
    EXPECT_TRUE(wheel->spinning);
    // Eased out: at half the time 1 − 0.5³ of the 810° travel is done (708.75°, read as 348.75°).
    EXPECT_NEAR(wheel->WheelAngle(), 348.75f, 6.f);
    // 4.05 s in all: the wheel has stopped, but the prize is not paid yet, so the balances read
    // below are those before the payment.
    Advance(2.05);
    EXPECT_NEAR(wheel->WheelAngle(), 90.f, 1e-3f);  // 810 = 2 × 360 + 3 × 30
    EXPECT_EQ(wheel->SelectedReward(), 3);
    const int before = Coins();
    const int nos = engine->store().GetInt("NOS");
    // Covers the pause between the stop and the payment, after which the spin counts as finished.
    Advance(2.6);
    EXPECT_FALSE(wheel->spinning);
    EXPECT_TRUE(wheel->SpinRewardPanel->activeSelf());
    EXPECT_TRUE(wheel->Nos->activeSelf());
    EXPECT_FALSE(wheel->Cash->activeSelf());
    // Segment 3 gives one NOS on top of its entry in the prize table, which is paid in coins.
    EXPECT_EQ(engine->store().GetInt("NOS"), nos + 1);
    EXPECT_EQ(Coins(), before + config->prizes[3]);
}

TEST_F(Wheel, EverySegmentEndsUnderThePointerAndPaysItsPrizeOnce) {
    for (int a = 0; a < 12; ++a) {
        const int before = Coins();
        wheel->StartSpinTo(a);
        Advance(4.05);
        // The selected segment is known once the wheel stands still; the landed one is checked
        // after the payment.
        EXPECT_EQ(wheel->SelectedReward(), a) << "segment " << a;
        Advance(2.6);
        EXPECT_EQ(wheel->LandedSegment(), a);
        EXPECT_EQ(Coins(), before + config->prizes[static_cast<std::size_t>(a)]) << "segment " << a;
        // The double-reward grant pays the landed prize once more, once.
        wheel->AfterAd();
        // The second call finds the double already used, so the total stays at twice the prize.
        wheel->AfterAd();
        EXPECT_EQ(Coins(), before + 2 * config->prizes[static_cast<std::size_t>(a)]) << "segment " << a;
        EXPECT_EQ(wheel->DoubleRewardtxt->text, FortuneWheel::DoubleText(a));
        wheel->RewardDoublePanel->SetActive(false);
        // The free-spin segments (0 and 6) let the next tap spin again.
        EXPECT_EQ(wheel->freeSpin, a == 0 || a == 6) << "segment " << a;
        // Cleared by hand, so that a free spin won on segment 0 or 6 does not carry over into the
        // check of the next segment.
        wheel->freeSpin = false;
    }
}

TEST_F(Wheel, LeavingTheWheelMidSpinStillGivesThePrizeAndTheWheelSpinsAgainLater) {
    const int before = Coins();
    wheel->StartSpinTo(8);
    Advance(1.0);
    // Hiding the wheel one second into the spin settles it at once: the prize is paid and the
    // segment recorded with no further time passing.
    Find("spinWheel")->SetActive(false);
    EXPECT_FALSE(wheel->spinning);
    EXPECT_EQ(Coins(), before + config->prizes[8]);
    EXPECT_EQ(wheel->LandedSegment(), 8);
    // Runs past the moment the spin would have stopped by itself. The balance at the end holds
    // prize 8 once, so nothing is paid a second time here.
    Advance(3.0);
    Find("spinWheel")->SetActive(true);
    EXPECT_TRUE(wheel->spinButton->interactable);
    EXPECT_TRUE(wheel->SpinRewardPanel->activeSelf());
    EXPECT_TRUE(wheel->Cash->activeSelf());
    EXPECT_NEAR(wheel->WheelAngle(), 240.f, 1e-3f);  // 2 × 360 + 8 × 30 = 960
    wheel->StartSpinTo(2);
    // 4 s of turning and the pause before the payment fit into 6.7 s, so this spin is over when
    // its result is read.
    Advance(6.7);
    EXPECT_EQ(wheel->LandedSegment(), 2);
    EXPECT_EQ(Coins(), before + config->prizes[8] + config->prizes[2]);
}

TEST_F(Wheel, TheDrawNeverRepeatsThePreviousSegment) {
    // Plants the previous draw, so the very first number already has a value to avoid. Each draw
    // is stored under the same key, which is how the next one knows what to leave out.
    engine->store().SetInt("RadomValue", 5);
    int previous = 5;
    for (int i = 0; i < 200; ++i) {
        const int a = wheel->RandomNumberRange();
        ASSERT_NE(a, previous);
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 12);
        previous = a;
    }
    EXPECT_EQ(engine->store().GetInt("RadomValue"), previous);
}

TEST_F(Wheel, TheFirstSpinIsFreeAtZeroCoinsAndIsUsedOnlyWhenASpinStarts) {
    ASSERT_EQ(Coins(), 0);
    EXPECT_EQ(engine->store().GetInt("FirstTime"), 0);
    wheel->StartSpinTo(1);  // a spin already running: the free first spin is not spent on a refused tap
    wheel->onClickSpinNow();
    EXPECT_EQ(engine->store().GetInt("FirstTime"), 0);
    Advance(6.7);
    wheel->onClickSpinNow();
    EXPECT_EQ(engine->store().GetInt("FirstTime"), 1);
    EXPECT_TRUE(wheel->spinning);
    Advance(6.7);
    // A won free spin is kept while a spin runs, and used by the next tap once it has stopped.
    wheel->freeSpin = true;
    // Segment 6 is itself a free-spin segment, so the flag is still set after this spin has
    // stopped.
    wheel->StartSpinTo(6);
    wheel->onClickSpinNow();
    EXPECT_TRUE(wheel->freeSpin);
    Advance(6.7);
    EXPECT_TRUE(wheel->freeSpin);
    wheel->onClickSpinNow();
    EXPECT_TRUE(wheel->spinning);
    EXPECT_FALSE(wheel->freeSpin);
    // The tap above drew its segment at random and may have won another free spin, hence the
    // condition on the last check.
    Advance(6.7);
    // Anything but a free-spin segment: the next tap does nothing.
    if (!wheel->freeSpin) {
        wheel->onClickSpinNow();
        EXPECT_FALSE(wheel->spinning);
    }
}

TEST_F(Wheel, TheTimersSpinButtonSpinsOnlyWhileATimerSpinWaits) {
    wheel->Spin1();
    EXPECT_FALSE(wheel->spinning);
    // The flag belongs to the class, not to a wheel, and the spin that uses it clears it.
    TimerForSpin::isSpinActivated = true;
    wheel->Spin1();
    EXPECT_TRUE(wheel->spinning);
    EXPECT_FALSE(TimerForSpin::isSpinActivated.get());
    // A tap during the spin is dropped, not kept for later: after the stop the wheel stays still.
    wheel->Spin1();
    Advance(6.7);
    EXPECT_FALSE(wheel->spinning);
    wheel->Spin1();
    EXPECT_FALSE(wheel->spinning);
}

// Steps of nine degrees would take 40 lights for a full circle; 33 leave seven places empty.
// Lights 0 to 6 sit at index × 9, and from light 7 on at (index + 7) × 9: 7 gives 126, 32 gives
// 351. The angles run clockwise, so they read back as 360 less that value.
TEST_F(Wheel, ThirtyThreeRimLightsSitNineDegreesApartLeavingAGap) {
    ASSERT_EQ(wheel->lightObjs.size(), 33u);
    EXPECT_FLOAT_EQ(wheel->anglePerLight, 9.f);
    EXPECT_FLOAT_EQ(wheel->anglePerReward, 30.f);
    auto angle = [&](std::size_t i) { return wheel->lightObjs[i]->transform().localEulerAngles().z; };
    EXPECT_NEAR(angle(0), 0.f, 1e-3f);
    EXPECT_NEAR(angle(6), 360.f - 54.f, 1e-3f);
    EXPECT_NEAR(angle(7), 360.f - 126.f, 1e-3f);
    EXPECT_NEAR(angle(32), 360.f - 351.f, 1e-3f);
}

TEST_F(Wheel, FiveClicksAtOnceAndASixthIsDropped) {
    for (int i = 0; i < 6; ++i) wheel->PlayHitClip();
    int playing = 0;
    // An empty slot in the pool is skipped, not counted as playing.
    for (const auto& source : wheel->audSource) playing += source && source->isPlaying() ? 1 : 0;
    EXPECT_EQ(playing, 5);
    // A click is short: the pool is free again a moment later.
    Advance(0.2);
    playing = 0;
    for (const auto& source : wheel->audSource) playing += source && source->isPlaying() ? 1 : 0;
    EXPECT_EQ(playing, 0);
}

/// The free-spin timer at a reference moment `ago` seconds before now.
class SpinTimer : public GameFixture {
protected:
    // The store is filled before the scene loads, as the timer takes its reference from there.
    // FirstTime is set to 1, so the free first spin is already spent and only the timer can grant
    // one.
    void Open(double ago, const std::string& culture = "en-US") {
        engine->clock().SetLocal(2026, 12, 24, 10, 0, 0);
        engine->device().culture = culture;
        engine->store().SetInt("onceAdded", 1);
        engine->store().SetInt("FirstTime", 1);
        const engine::DateTime then = engine->clock().Now().AddSeconds(-ago);
        engine->store().SetString("TIMER_KEY", engine::DateTimeText::Format(then, culture));
        LoadScene("MainMenu");
        Tap("MenuPanel/SpinWheelBtn");
        engine->Frames(1);
    }
    engine::GameObject* timer() { return Find("timer4Spin"); }
};

TEST_F(SpinTimer, TwentyThreeHoursOldCountsDownAndAtZeroGrantsOneSpinAndHidesItself) {
    Open(23 * 3600);
    EXPECT_TRUE(timer()->activeSelf());
    const std::string text = timer()->GetComponent<engine::Text>()->text;
    // The wait is 24 hours, so one is left. Either text is right, depending on whether a moment
    // has passed since the reference was written.
    EXPECT_TRUE(text == "Next Free Spin: 1:00:00" || text == "Next Free Spin: 0:59:59") << text;
    EXPECT_FALSE(TimerForSpin::isSpinActivated.get());
    // Moves the clock without running the engine for an hour; the frames after it let the timer
    // notice.
    engine->clock().Advance(3600);
    engine->Frames(2);
    EXPECT_FALSE(timer()->activeSelf());
    EXPECT_TRUE(TimerForSpin::isSpinActivated.get());
    EXPECT_EQ(timer()->GetComponent<engine::Text>()->text, "One Free Spin Available");
    EXPECT_TRUE(Find("SpinButton")->GetComponent<engine::Button>()->interactable);
    // Hiding wrote the new reference moment: now.
    const auto stored = engine::DateTimeText::Parse(engine->store().GetString("TIMER_KEY"), "en-US");
    ASSERT_TRUE(stored);
    EXPECT_NEAR(engine->clock().Now().SecondsSince(*stored), 0.0, 1.5);
}

TEST_F(SpinTimer, TheReferenceIsWrittenOnPauseAndReadUnderAnotherCulture) {
    Open(3600, "de-DE");
    engine->SetPaused(true);
    engine->SetPaused(false);
    const std::string written = engine->store().GetString("TIMER_KEY");
    EXPECT_TRUE(engine::DateTimeText::Parse(written, "de-DE")) << written;
    // The device now reads another culture: the invariant fallback is tried... de-DE text is not
    // invariant, so it keeps the value it had; invariant text does read.
    engine->device().culture = "en-US";
    const engine::DateTime before = engine->clock().Now();
    engine->store().SetString("TIMER_KEY", engine::DateTimeText::Format(before.AddSeconds(-7200), ""));
    timer()->SetActive(false);
    // Written again because hiding the timer puts its own reference into the key, over the text
    // set before. Showing it reads the key.
    engine->store().SetString("TIMER_KEY", engine::DateTimeText::Format(before.AddSeconds(-7200), ""));
    timer()->SetActive(true);
    engine->Frames(1);
    const std::string text = timer()->GetComponent<engine::Text>()->text;
    // 24 hours less the two that have passed, and a little more: the text begins with 21:59, and
    // the seconds are left open.
    EXPECT_EQ(text.rfind("Next Free Spin: 21:59:", 0), 0u) << text;
    // Unreadable text leaves the reference where it was.
    engine::LogCapture log;
    timer()->SetActive(false);
    engine->store().SetString("TIMER_KEY", "not a date");
    timer()->SetActive(true);
    engine->Frames(1);
    EXPECT_EQ(timer()->GetComponent<engine::Text>()->text.rfind("Next Free Spin: 21:59:", 0), 0u);
    EXPECT_TRUE(log.Contains("TIMER_KEY"));
    // Quitting writes the reference the timer holds.
    engine->Quit();
    const auto quit = engine::DateTimeText::Parse(engine->store().GetString("TIMER_KEY"), "en-US");
    ASSERT_TRUE(quit);
    // The two-hour-old reference is back in the key in place of the unreadable text.
    EXPECT_NEAR(before.SecondsSince(*quit), 7200.0, 1.5);
}

}  // namespace
}  // namespace game
