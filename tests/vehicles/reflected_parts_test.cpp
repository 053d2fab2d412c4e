/*
 * Checks that lookups by type, method or field name cope with missing targets: they return null or
 * false and, apart from the plain type test, log one information line however often they are
 * repeated. Names that exist are reached, and a field found this way can be set and read back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "services/ads_timer_manger.hpp"
#include "vehicles/reflected_parts.hpp"

namespace game {
namespace {

// Steps on by one character after a match, so overlapping matches count too.
int Occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// What the rules reach by name and the scene lacks is said once per run, as information, never as an error.
TEST(ReflectedParts, WhatTheSceneLacksIsLoggedOncePerEngineAsOneInformationLine) {
    // The second pass builds a new engine and must log everything again; a memory kept for the
    // whole process would give 0 occurrences there.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        engine::Engine engine;
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
        engine::GameObject& car = engine::GameObject::Create("Bike");
        AdsTimerManger& timer = car.AddComponent<AdsTimerManger>();

        engine::LogCapture log;
        // The same failed lookups run three times, so the counts of 1 below show that the repeats
        // were silent.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(reflected::InScene("TrafficManager"), nullptr);
            EXPECT_EQ(reflected::Required(car, "MotorBikeHandler"), nullptr);
            EXPECT_EQ(reflected::On(car, "Triggershandler"), nullptr);
            EXPECT_FALSE(reflected::Call(&timer, "GiveNos"));
            EXPECT_FALSE(reflected::AddToCounter(&timer, "VehiclesActive", -1));
        }
        EXPECT_EQ(log.ErrorCount(), 0);
        // The needle includes the line break, so extra text at the end of the message would fail
        // the check.
        EXPECT_EQ(Occurrences(log.Text(), "info: the scene has no TrafficManager\n"), 1);
        EXPECT_EQ(Occurrences(log.Text(), "info: Bike has no MotorBikeHandler\n"), 1);
        EXPECT_EQ(Occurrences(log.Text(), "info: AdsTimerManger has no operation GiveNos\n"), 1);
        EXPECT_EQ(Occurrences(log.Text(), "info: AdsTimerManger has no field VehiclesActive\n"), 1);
        // A plain type test says nothing.
        EXPECT_FALSE(log.Contains("Triggershandler"));

        // What exists is reached.
        EXPECT_EQ(reflected::On(car, "AdsTimerManger"), &timer);
        EXPECT_TRUE(reflected::Set(&timer, "canPlayAd", engine::Value(true)));
        EXPECT_TRUE(reflected::Flag(&timer, "canPlayAd"));
    }
}

}  // namespace
}  // namespace game
