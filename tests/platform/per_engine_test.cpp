#include <gtest/gtest.h>

#include <string>

#include "platform/engine.hpp"
#include "platform/per_engine.hpp"

namespace engine {
namespace {

PerEngine<int> counter{7};
PerEngine<std::string> label;
PerEngine<int> first{1}, second{2};

TEST(PerEngine, EachEngineStartsFromTheInitialValueAndKeepsItsOwnCopy) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Engine engine;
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

}  // namespace
}  // namespace engine
