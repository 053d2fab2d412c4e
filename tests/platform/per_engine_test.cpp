/*
 * Exercises namespace-scope values and an event whose contents belong to the running Engine. Each
 * test builds an Engine on its stack, writes through the shared wrappers and reads them back. The
 * wrappers outlive the engines, so running a body twice shows whether the second engine starts
 * clean.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/per_engine.hpp"

namespace engine {
namespace {

PerEngine<int> counter{7};
PerEngine<std::string> label;
PerEngine<int> first{1}, second{2};
PerEngineEvent changed;

struct Listener : Behaviour {
    int heard = 0;
    void Hear() { ++heard; }
};

TEST(PerEngine, EachEngineStartsFromTheInitialValueAndKeepsItsOwnCopy) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Engine engine;
        // Still 7 in the second pass, although the first one left 12.
        EXPECT_EQ(counter, 7);
        EXPECT_EQ(label.get(), "");
        counter = counter + 5;
        label = "first";
        EXPECT_EQ(counter, 12);
        EXPECT_EQ(label.get(), "first");
    }
}

TEST(PerEngine, ChainedAssignmentWritesEveryValue) {
    Engine engine;
    first = second = counter = 3;
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(counter, 3);
}

TEST(PerEngine, AnEventStartsWithoutSubscribersInEveryEngine) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Engine engine;
        engine.RegisterScene("Empty", [](Scene&) {});
        engine.LoadSceneImmediate("Empty");
        EXPECT_TRUE(changed.Empty());
        auto& listener = GameObject::Create("listener").AddComponent<Listener>();
        changed.Add(Delegate::Bind(&listener, &Listener::Hear));
        changed.Raise();
        EXPECT_EQ(listener.heard, 1);
        // A subscription kept from the first engine would make this 2 in the second pass.
        EXPECT_EQ(changed.Count(), 1u);
    }
}

}  // namespace
}  // namespace engine
