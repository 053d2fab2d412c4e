/*
 * Checks the rules by which an event keeps and calls its delegates: when a new subscription starts
 * to count, how removal picks its target, and what happens once a subscriber is destroyed. The
 * tests bind methods of small listener components and read their hit counters after a raise.
 */
#include <gtest/gtest.h>

#include "platform/event.hpp"
#include "recorder.hpp"

namespace engine::testing {
namespace {

class Events : public ::testing::Test, public EngineFixture {};

struct Listener : Behaviour {
    Event* event = nullptr;
    Listener* subscribeDuringRaise = nullptr;
    int hits = 0;
    void OnRaise() {
        ++hits;
        if (subscribeDuringRaise) {
            event->Add(Delegate::Bind(subscribeDuringRaise, &Listener::OnRaise));
            // Cleared after one use; otherwise the next raise would subscribe the same listener
            // again.
            subscribeDuringRaise = nullptr;
        }
    }
    void Unsubscribe() { event->Remove(Delegate::Bind(this, &Listener::OnRaise)); }
};

TEST_F(Events, ASubscriptionMadeDuringARaiseTakesEffectFromTheNextRaise) {
    Event event;
    auto& a = Make("a").AddComponent<Listener>();
    auto& b = Make("b").AddComponent<Listener>();
    a.event = &event;
    a.subscribeDuringRaise = &b;
    event.Add(Delegate::Bind(&a, &Listener::OnRaise));
    event.Raise();
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 0);
    event.Raise();
    EXPECT_EQ(b.hits, 1);
}

TEST_F(Events, RemoveTakesTheFirstEqualDelegateAndIgnoresAbsentOnes) {
    Event event;
    auto& a = Make("a").AddComponent<Listener>();
    a.event = &event;
    event.Add(Delegate::Bind(&a, &Listener::OnRaise));
    event.Add(Delegate::Bind(&a, &Listener::OnRaise));
    // Equal delegates are not merged, so removing one of the two leaves a single hit. The last
    // removal finds an empty event and does nothing.
    a.Unsubscribe();
    event.Raise();
    EXPECT_EQ(a.hits, 1);
    a.Unsubscribe();
    a.Unsubscribe();
    EXPECT_TRUE(event.Empty());
}

TEST_F(Events, ADestroyedSubscriberIsNeverCalled) {
    Event event;
    auto& a = Make("a").AddComponent<Listener>();
    event.Add(Delegate::Bind(&a, &Listener::OnRaise));
    Destroy(a.gameObject());
    engine.Frames(1);
    event.Raise();  // would touch freed memory if the dead delegate were called
    // The dead delegate is skipped but still counted, so Count is not the number of live
    // subscribers.
    EXPECT_EQ(event.Count(), 1u);
}

TEST_F(Events, DelegatesCompareByTargetAndOperation) {
    auto& a = Make("a").AddComponent<Listener>();
    auto& b = Make("b").AddComponent<Listener>();
    // Separately bound delegates compare equal, which lets Unsubscribe remove with a freshly bound
    // one.
    EXPECT_EQ(Delegate::Bind(&a, &Listener::OnRaise), Delegate::Bind(&a, &Listener::OnRaise));
    EXPECT_FALSE(Delegate::Bind(&a, &Listener::OnRaise) == Delegate::Bind(&b, &Listener::OnRaise));
    EXPECT_FALSE(Delegate::Bind(&a, &Listener::OnRaise) == Delegate::Bind(&a, &Listener::Unsubscribe));
}

}  // namespace
}  // namespace engine::testing
