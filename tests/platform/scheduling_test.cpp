/*
 * Checks when delayed calls, repeating calls, coroutines and physics ticks run as engine time
 * moves. Tests schedule work on a behaviour, move the engine on by seconds, by frames or by one
 * long step, and read counters or a log. Expected counts follow from frames of 1/60 s, and many
 * waits end 0.05 s past a due time so that rounding to frames cannot decide the result. The last
 * test checks the random number ranges and needs no engine.
 */
#include <gtest/gtest.h>

#include "recorder.hpp"

namespace engine::testing {
namespace {

// Taking EngineFixture as a second base gives each test its own engine with the empty scene
// already loaded.
class Scheduling : public ::testing::Test, public EngineFixture {};

TEST_F(Scheduling, ADelayedCallNeverFiresWhileTheTimeScaleIsZero) {
    Recorder& r = MakeRecorder("a");
    r.Invoke(&Recorder::Fire, 1.f);
    engine.SetTimeScale(0);
    // The engine runs for 10 s, but game time stands still at scale 0, so the call stays pending
    // with its full second to go.
    engine.Advance(10);
    EXPECT_EQ(r.fired, 0);
    EXPECT_TRUE(r.IsInvoking(&Recorder::Fire));
    engine.SetTimeScale(1);
    engine.Advance(0.95);
    EXPECT_EQ(r.fired, 0);
    // Brings game time to 1.05 s, just past the delay of 1 s.
    engine.Advance(0.1);
    EXPECT_EQ(r.fired, 1);
    EXPECT_FALSE(r.IsInvoking(&Recorder::Fire));
}

TEST_F(Scheduling, AZeroDelayFiresOnALaterFrameNotInsideTheScheduler) {
    struct SelfScheduler : Behaviour {
        int fired = 0;
        void Go() { Invoke(&SelfScheduler::Hit, 0.f); }
        void Hit() { ++fired; }
    };
    auto& s = Make("s").AddComponent<SelfScheduler>();
    s.Go();
    EXPECT_EQ(s.fired, 0);
    engine.Frames(1);
    EXPECT_EQ(s.fired, 1);
}

TEST_F(Scheduling, DelayedCallsSurviveDeactivationAndDieWithTheirObject) {
    Recorder& r = MakeRecorder("a");
    Recorder& doomed = MakeRecorder("b");
    r.Invoke(&Recorder::Fire, 0.5f);
    doomed.Invoke(&Recorder::Fire, 0.5f);
    r.gameObject().SetActive(false);
    // The two recorders differ only here: one object is switched off and keeps its call, the other
    // is destroyed. "doomed" must not be read after the engine has advanced, as it no longer
    // exists.
    Destroy(doomed.gameObject());
    engine.Advance(1);
    EXPECT_EQ(r.fired, 1);
}

TEST_F(Scheduling, RepeatingCallsAreIndependentAndCancelByOperationRemovesThemAll) {
    Recorder& r = MakeRecorder("a");
    r.InvokeRepeating(&Recorder::Fire, 1.f, 1.f);
    r.InvokeRepeating(&Recorder::Fire, 1.f, 1.f);
    r.Invoke(&Recorder::Other, 2.5f);
    // Both repeaters fire at 1 s and 2 s, making 4 calls. A second registration of the same
    // operation must not replace the first.
    engine.Advance(2.05);
    EXPECT_EQ(r.fired, 4);
    r.CancelInvoke(&Recorder::Fire);
    EXPECT_FALSE(r.IsInvoking(&Recorder::Fire));
    EXPECT_TRUE(r.IsInvoking(&Recorder::Other));
    engine.Advance(3);
    EXPECT_EQ(r.fired, 4);
    EXPECT_EQ(r.others, 1);
}

TEST_F(Scheduling, RepeatingCallsKeepTheirOvershootAndDoNotDrift) {
    Recorder& r = MakeRecorder("a");
    // If each period were counted from the frame that fired instead of from the due time, small
    // overshoots could add up and fewer calls would fit into the 10 s.
    r.InvokeRepeating(&Recorder::Fire, 0.f, 0.25f);
    engine.Advance(10.0);
    EXPECT_EQ(r.fired, 41);  // at 0, 0.25, ... 10.0
}

TEST_F(Scheduling, CallsDueTogetherFireEarliestFirstAndWhatTheyScheduleWaitsForALaterFrame) {
    struct Chain : Behaviour {
        std::vector<std::string> log;
        void Late() { log.push_back("late"); }
        void Early() {
            log.push_back("early");
            Invoke(&Chain::Again, 0.f);
            // Dropped is due at 0.25 s, after Early at 0.2 s but in the same frame. The cancel
            // must therefore reach a call that is already due.
            CancelInvoke(&Chain::Dropped);
        }
        void Again() { log.push_back("again"); }
        void Dropped() { log.push_back("dropped"); }
    };
    auto& c = Make("c").AddComponent<Chain>();
    c.Invoke(&Chain::Late, 0.3f);
    c.Invoke(&Chain::Dropped, 0.25f);
    c.Invoke(&Chain::Early, 0.2f);
    engine.Step(0.5);  // all three are due in this one frame
    EXPECT_EQ(c.log, (std::vector<std::string>{"early", "late"}));
    EXPECT_TRUE(c.IsInvoking(&Chain::Again));
    engine.Frames(1);
    EXPECT_EQ(c.log, (std::vector<std::string>{"early", "late", "again"}));
    EXPECT_FALSE(c.IsInvoking());
}

TEST_F(Scheduling, ARepeatingCallMayCancelItselfAndCancellingOneOperationLeavesTheOthers) {
    struct Counter : Behaviour {
        int a = 0, b = 0;
        void A() {
            // Cancels the call that is running, on its third run at 1 s. The scheduler must not
            // put it back for another period afterwards.
            if (++a == 3) CancelInvoke(&Counter::A);
        }
        void B() { ++b; }
    };
    auto& c = Make("c").AddComponent<Counter>();
    auto& other = Make("o").AddComponent<Counter>();
    c.InvokeRepeating(&Counter::A, 0.f, 0.5f);
    c.InvokeRepeating(&Counter::B, 0.f, 0.5f);
    other.InvokeRepeating(&Counter::A, 0.f, 0.5f);
    engine.Advance(5);
    EXPECT_EQ(c.a, 3);
    // From 0 to 5 s in steps of 0.5 s there are 11 due times, both ends included.
    EXPECT_EQ(c.b, 11);
    // Calls belong to their behaviour: the cancel made by "c" does not stop this one, which
    // reaches 3 by itself.
    EXPECT_EQ(other.a, 3);
    other.CancelInvoke();
    EXPECT_FALSE(other.IsInvoking());
    EXPECT_TRUE(c.IsInvoking(&Counter::B));
}

TEST_F(Scheduling, ManyCancelledCallsLeaveTheLiveOnesOnTime) {
    // Each frame a long call is cancelled and scheduled again (a restarting timeout), next to one that
    // must fire on time.
    Recorder& r = MakeRecorder("a");
    r.Invoke(&Recorder::Other, 30.f);
    for (int i = 0; i < 1200; ++i) {
        // On the first pass nothing is pending yet, so cancelling must also work with no call to
        // cancel.
        r.CancelInvoke(&Recorder::Fire);
        r.Invoke(&Recorder::Fire, 100.f);
        engine.Frames(1);
    }
    EXPECT_EQ(r.others, 0);
    // The 1200 frames took 20 s, so this reaches 30.05 s, just past the live call. The last
    // restarted timeout is due at about 120 s and stays pending.
    engine.Advance(10.05);
    EXPECT_EQ(r.others, 1);
    EXPECT_EQ(r.fired, 0);
    EXPECT_TRUE(r.IsInvoking(&Recorder::Fire));
}

TEST_F(Scheduling, ARepeaterFiresOncePerPeriodWhileAnotherCallChurnsCallsInTheSamePass) {
    // The churner makes and cancels many long calls, so the queue of due times is tidied while a pass
    // runs, after the repeater before it has fired.
    struct Churn : Behaviour {
        int ticks = 0;
        void Tick() { ++ticks; }
        void Stir() {
            // Leaves 200 cancelled entries per run, 1000 over the five runs.
            for (int i = 0; i < 200; ++i) {
                Invoke(&Churn::Never, 100.f);
                CancelInvoke(&Churn::Never);
            }
        }
        void Never() {}
    };
    auto& c = Make("c").AddComponent<Churn>();
    c.InvokeRepeating(&Churn::Tick, 0.f, 0.5f);
    c.InvokeRepeating(&Churn::Stir, 0.f, 0.5f);
    engine.Advance(2.0);
    EXPECT_EQ(c.ticks, 5);  // at 0, 0.5, 1, 1.5 and 2
}

TEST_F(Scheduling, RoutinesAreStoppedByDeactivationButNotByDisablingTheBehaviour) {
    Recorder& r = MakeRecorder("a");
    r.StartCoroutine(r.Counter(1.f));
    engine.Advance(2.05);
    EXPECT_EQ(r.ticks, 2);
    r.SetEnabled(false);
    engine.Advance(1);
    EXPECT_EQ(r.ticks, 3);
    // Switching the object off ends the routine for good; switching it on again does not resume
    // it, so the count stays at 3.
    r.gameObject().SetActive(false);
    r.gameObject().SetActive(true);
    engine.Advance(3);
    EXPECT_EQ(r.ticks, 3);
}

TEST_F(Scheduling, ScaledWaitsStopWithTimeAndRealTimeWaitsGoOn) {
    Recorder& scaled = MakeRecorder("s");
    Recorder& real = MakeRecorder("r");
    scaled.StartCoroutine(scaled.Counter(2.f));
    real.StartCoroutine(real.RealCounter(2.f));
    engine.SetTimeScale(0);
    engine.Advance(4.05);
    EXPECT_EQ(scaled.ticks, 0);
    // Real time passes 2 s and 4 s within the 4.05 s, while the scaled wait has not moved at all.
    EXPECT_EQ(real.ticks, 2);
}

TEST_F(Scheduling, ARoutineCannotStartOnAnInactiveObject) {
    Recorder& r = MakeRecorder("a");
    r.gameObject().SetActive(false);
    LogCapture log;
    // A handle of 0 means that no routine was started.
    EXPECT_EQ(r.StartCoroutine(r.Counter(1)), 0u);
    EXPECT_EQ(log.ErrorCount(), 1);
}

TEST_F(Scheduling, ARoutineMayStopItself) {
    struct Stopper : Behaviour {
        int steps = 0;
        Routine Run() {
            for (;;) {
                ++steps;
                // The stop comes while the routine is still executing, so its frame has to stay
                // alive until the next co_await. It is not resumed after that, which leaves steps
                // at 3.
                if (steps == 3) StopAllCoroutines();
                co_await NextFrame{};
            }
        }
    };
    auto& s = Make("s").AddComponent<Stopper>();
    s.StartCoroutine(s.Run());
    engine.Frames(10);
    EXPECT_EQ(s.steps, 3);
}

TEST_F(Scheduling, TimeScaleDrivesGameTimeFrameTimeAndPhysicsTicks) {
    struct Ticker : Behaviour {
        int ticks = 0;
        void FixedUpdate() override { ++ticks; }
    };
    auto& t = Make("t").AddComponent<Ticker>();
    engine.Frames(1);  // Start
    // Discards the physics ticks of the start-up frame so that only the measured stretch counts.
    t.ticks = 0;
    const double t0 = engine.time();
    engine.SetTimeScale(0.5f);
    engine.Advance(2);
    EXPECT_NEAR(engine.time() - t0, 1.0, 1e-6);
    // Two real seconds at half scale are one game second, and 50 ticks in it mean a fixed step of
    // 0.02 s. Ticks follow game time, so none are added at scale 0.
    EXPECT_EQ(t.ticks, 50);
    EXPECT_NEAR(engine.deltaTime(), 0.5f / 60.f, 1e-6);
    engine.SetTimeScale(0);
    engine.Advance(1);
    EXPECT_EQ(t.ticks, 50);
    EXPECT_EQ(engine.deltaTime(), 0.f);
    EXPECT_NEAR(engine.unscaledDeltaTime(), 1.f / 60.f, 1e-6);
}

TEST(RandomTest, IntegerRangeExcludesItsTopAndSeedsRepeat) {
    Random a(42), b(42);
    bool sawBottom = false;
    for (int i = 0; i < 2000; ++i) {
        // The top is excluded, so the possible values are 5, 6 and 7. The second generator has the
        // same seed and must give the same number at each step.
        const int x = a.Range(5, 8);
        EXPECT_GE(x, 5);
        EXPECT_LT(x, 8);
        sawBottom |= x == 5;
        EXPECT_EQ(x, b.Range(5, 8));
    }
    EXPECT_TRUE(sawBottom);
    // An empty range gives its lower bound.
    EXPECT_EQ(a.Range(3, 3), 3);
    for (int i = 0; i < 1000; ++i) {
        const float f = a.Range(-1.f, 1.f);
        EXPECT_GE(f, -1.f);
        // For floats the top may be reached, unlike for integers.
        EXPECT_LE(f, 1.f);
        EXPECT_LE(glm::length(a.insideUnitSphere()), 1.f);
    }
}

}  // namespace
}  // namespace engine::testing
