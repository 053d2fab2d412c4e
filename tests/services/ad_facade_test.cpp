/*
 * Checks the shared advertising front end, with a spy handler in place of a real network: which
 * advertisement it asks for, and when it lets the game continue. The spy records calls by name and
 * a callback target counts grants and continuations, while engine.Advance moves time to exact
 * moments of the loading sequence. The sequence tests rest on one timetable: the interstitial is
 * asked for 1.5 seconds after the request, the continuation runs at 1.6, and the panel is closed
 * by 1.7.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.hpp"
#include "services/admob_handler.hpp"
#include "services/loading_ads.hpp"
#include "services_fixture.hpp"

namespace game::testing {
namespace {

// Provides one spy and one target per test; tests that need a fresh alternation or several
// receivers make more of them.
class Facade : public ServicesTest {
protected:
    SpyHandler& spy = MakeSpy();
    CallbackTarget& target = MakeTarget();

    AfterLoading Continuation(CallbackTarget& t) {
        return engine::Delegate::Bind(&t, &CallbackTarget::Continue);
    }
};

TEST_F(Facade, RewardedVideoTriesOneKindPerCallAlternatingWhateverTheOutcome) {
    struct Case {
        bool radReady;
        bool iradReady;
        // What each of three successive calls asked and did.
        std::vector<std::vector<std::string>> calls;
    };
    // Each row lists three successive calls. The kind asked alternates, rewarded first, and a kind
    // that is not ready leads to the NoAd panel instead of a try with the other kind: with just
    // the interstitial kind ready, the first and third calls show nothing.
    const Case cases[] = {
        {false, false, {{"RAD_CanShowAd", "NoAd"}, {"IRAD_CanShowAd", "NoAd"}, {"RAD_CanShowAd", "NoAd"}}},
        {false,
         true,
         {{"RAD_CanShowAd", "NoAd"},
          {"IRAD_CanShowAd", "ShowRewardedInterstitiaiAd"},
          {"RAD_CanShowAd", "NoAd"}}},
        {true,
         false,
         {{"RAD_CanShowAd", "RAD_ShowAd"}, {"IRAD_CanShowAd", "NoAd"}, {"RAD_CanShowAd", "RAD_ShowAd"}}},
        {true,
         true,
         {{"RAD_CanShowAd", "RAD_ShowAd"},
          {"IRAD_CanShowAd", "ShowRewardedInterstitiaiAd"},
          {"RAD_CanShowAd", "RAD_ShowAd"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "rewarded " << c.radReady << ", rewarded interstitial " << c.iradReady);
        // The turn is kept in the handler, so each row needs a new one to start with the rewarded
        // kind again.
        SpyHandler& handler = MakeSpy();
        handler.radReady = c.radReady;
        handler.iradReady = c.iradReady;
        for (const auto& expected : c.calls) {
            handler.calls.clear();
            handler.NoAd->SetActive(false);
            handler.ShowRewardedVideo(engine::Delegate::Bind(&target, &CallbackTarget::Grant));
            // The panel is not a recorded call, so its state is added to the list by hand to
            // compare both in one step.
            if (handler.NoAd->activeSelf())
                handler.calls.emplace_back("NoAd");
            EXPECT_EQ(handler.calls, expected);
        }
        // The spy never reports an earned reward, and asking for or showing an advertisement must
        // not pay by itself. The target is shared, so this covers the earlier rows too.
        EXPECT_EQ(target.grants, 0);
    }
}

TEST_F(Facade, TheContinuationRunsAfterOnePointSixSecondsAndThePanelClosesWithItOrJustAfter) {
    struct Case {
        bool isTimeScaled;
        bool panelUpWhenContinued;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.isTimeScaled ? "time scaled" : "not time scaled");
        CallbackTarget& t = MakeTarget();
        // Lets the target note whether the panel was still up at the moment it was continued,
        // which cannot be seen from outside after Advance returns.
        t.watched = spy.Loading;
        const double start = engine.time();
        spy.calls.clear();
        spy.ShowInt(Continuation(t), c.isTimeScaled);
        EXPECT_TRUE(spy.Loading->activeSelf());

        // Steps to either side of each event: 1.45 is before the interstitial, 1.5 is at it, and
        // 1.6 is at the continuation.
        engine.Advance(1.45);
        EXPECT_EQ(spy.Count("IadShowAd"), 0);
        engine.Advance(0.05);
        EXPECT_EQ(spy.Count("IadShowAd"), 1);
        EXPECT_EQ(spy.Count("IadShowAd_MainMenu"), 0);
        EXPECT_EQ(t.continued, 0);
        engine.Advance(0.1);
        ASSERT_EQ(t.continued, 1);
        EXPECT_NEAR(t.continuedAt - start, 1.6, 1e-3);
        EXPECT_EQ(t.panelUpWhenContinued, c.panelUpWhenContinued);
        EXPECT_EQ(spy.Loading->activeSelf(), c.panelUpWhenContinued);
        engine.Advance(0.1);
        EXPECT_FALSE(spy.Loading->activeSelf());
        // Waits long enough for a second round, to show that the sequence does not repeat.
        engine.Advance(3);
        EXPECT_EQ(t.continued, 1);
        EXPECT_EQ(spy.Count("IadShowAd"), 1);
    }
}

TEST_F(Facade, TheMainMenuSequenceAsksForTheMainMenuInterstitial) {
    spy.ShowInt_MainMenu(Continuation(target), true);
    engine.Advance(1.6);
    EXPECT_EQ(spy.Count("IadShowAd_MainMenu"), 1);
    EXPECT_EQ(spy.Count("IadShowAd"), 0);
    EXPECT_EQ(target.continued, 1);
}

TEST_F(Facade, ASecondRequestWhileThePanelIsUpReplacesTheContinuationAndStartsNoSecondSequence) {
    CallbackTarget& older = MakeTarget("Older");
    CallbackTarget& newer = MakeTarget("Newer");
    spy.ShowInt(Continuation(older), true);
    engine.Advance(0.5);
    spy.ShowInt(Continuation(newer), true);
    // 0.5 + 1.1 = 1.6 seconds after the first request. The newer continuation therefore runs on
    // the first request's timetable, 1.1 seconds after its own call.
    engine.Advance(1.1);
    EXPECT_EQ(newer.continued, 1);
    EXPECT_EQ(older.continued, 0);
    EXPECT_FALSE(spy.Loading->activeSelf());
    engine.Advance(5);
    EXPECT_EQ(newer.continued, 1);
    EXPECT_EQ(older.continued, 0);
    EXPECT_EQ(spy.Count("IadShowAd"), 1);
}

TEST_F(Facade, ARequestDuringTheCloseOfAnEndedSequenceGetsASequenceOfItsOwn) {
    CallbackTarget& first = MakeTarget("First");
    CallbackTarget& second = MakeTarget("Second");
    spy.ShowInt(Continuation(first), false);
    // At 1.65 the continuation has run but the unscaled panel is still up, the short gap in which
    // a new request must not be taken for a replacement.
    engine.Advance(1.65);
    ASSERT_EQ(first.continued, 1);
    ASSERT_TRUE(spy.Loading->activeSelf());
    const double asked = engine.time();
    spy.ShowInt(Continuation(second), false);
    // Goes well past the moment when the first sequence would have closed the panel.
    engine.Advance(1.0);
    EXPECT_TRUE(spy.Loading->activeSelf()) << "the old close must not hide the new sequence";
    engine.Advance(0.6);
    ASSERT_EQ(second.continued, 1);
    EXPECT_NEAR(second.continuedAt - asked, 1.6, 1e-3);
    engine.Advance(0.1);
    EXPECT_FALSE(spy.Loading->activeSelf());
    EXPECT_EQ(first.continued, 1);
    EXPECT_EQ(spy.Count("IadShowAd"), 2);
}

TEST_F(Facade, ASequenceStandsStillWhileTheTimeScaleIsZero) {
    spy.ShowInt(Continuation(target), true);
    engine.Advance(1.0);
    engine.SetTimeScale(0);
    engine.Advance(10);
    EXPECT_EQ(spy.Count("IadShowAd"), 0);
    EXPECT_EQ(target.continued, 0);
    EXPECT_TRUE(spy.Loading->activeSelf());
    engine.SetTimeScale(1);
    // The 10 seconds at scale zero do not count: 1.0 before and 0.6 after make up the 1.6.
    engine.Advance(0.6);
    EXPECT_EQ(spy.Count("IadShowAd"), 1);
    EXPECT_EQ(target.continued, 1);
}

TEST_F(Facade, AContinuationRunsOnceEvenWhenThePanelIsShownAgainByHand) {
    spy.ShowInt(Continuation(target), true);
    engine.Advance(1.7);
    ASSERT_EQ(target.continued, 1);
    spy.Loading->SetActive(true);
    engine.Advance(2);
    // Activating the panel by itself starts a sequence and asks for another interstitial, but the
    // continuation was used up by the first run.
    EXPECT_EQ(spy.Count("IadShowAd"), 2);
    EXPECT_EQ(target.continued, 1);
}

TEST_F(Facade, AnAbsentContinuationStillRunsTheSequenceToItsEnd) {
    spy.ShowInt(AfterLoading{}, true);
    engine.Advance(1.7);
    EXPECT_EQ(spy.Count("IadShowAd"), 1);
    EXPECT_FALSE(spy.Loading->activeSelf());
}

TEST_F(Facade, WithoutItsLoadingPanelTheFacadeCarriesOnAtOnce) {
    spy.Loading = nullptr;
    engine::LogCapture log;
    spy.ShowInt(Continuation(target), true);
    // No time is advanced here: the continuation has to run inside ShowInt, or a missing panel
    // would leave the game waiting.
    EXPECT_EQ(target.continued, 1);
    EXPECT_EQ(log.ErrorCount(), 1);
}

}  // namespace
}  // namespace game::testing
