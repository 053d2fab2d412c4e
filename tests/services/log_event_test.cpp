/*
 * Checks that event names reach the analytics sink unchanged and that the numbered names are built
 * correctly. The first test sends through LogEvent and reads back the engine's Analytics service;
 * the second calls the name builders directly, so it needs no fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/online/analytics.hpp"
#include "services/log_event.hpp"
#include "services_fixture.hpp"

namespace game::testing {
namespace {

class LogEventTest : public ServicesTest {};

TEST_F(LogEventTest, LogGAEventSendsTheBareNameToTheAnalyticsSink) {
    LogEvent::LogGAEvent(std::string(events::kInGamePlay));
    LogEvent::LogGAEvent(events::StartedCallLevel(0));
    const auto& sent = engine.Service<engine::Analytics>().Events();
    // Asserted rather than expected, since the lines below index both elements.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "InGamePlay");
    EXPECT_EQ(sent[1].name, "StrdtCallLvl0");
}

TEST(EventCatalogue, NumberedNamesAppendTheNumberAndRangesEndWhereTheGameEndsThem) {
    struct Case {
        std::string name;
        const char* expected;
    };
    // The rows sit on the edges of each range, where an offset slips most easily. Phone vehicles
    // share one index: 0 to 30 give Car1 to Car31, 31 to 35 restart at Bike_1, and 36 to 39
    // restart at Heli1. Dial codes use the number as given, cars from 1 and helis from 0. An index
    // outside its range yields an empty name.
    const Case cases[] = {
        {events::AcceptedCallLevel(3), "Accpt_callLvl3"},
        {events::RejectedCallLevel(12), "Rjct_callLvl12"},
        {events::CompletedCallLevel(0), "Cmplt_callLvl0"},
        {events::LeftCallLevel(7), "Leave_callLvl7"},
        {events::PlayingRamp(2), "PlyngRamp2"},
        {events::CompletedRamp(2), "CmpltRmpLvl2"},
        {events::OfferedVehicle(0), "Car1"},
        {events::OfferedVehicle(4), "Car5"},
        {events::OfferedVehicle(5), ""},
        {events::PhoneVehicle(0), "Car1"},
        {events::PhoneVehicle(30), "Car31"},
        {events::PhoneVehicle(31), "Bike_1"},
        {events::PhoneVehicle(35), "Bike_5"},
        {events::PhoneVehicle(36), "Heli1"},
        {events::PhoneVehicle(39), "Heli4"},
        {events::PhoneVehicle(40), ""},
        {events::PhoneVehicle(-1), ""},
        {events::DialCodeCar(1), "car1"},
        {events::DialCodeCar(25), "car25"},
        {events::DialCodeCar(0), ""},
        {events::DialCodeHeli(0), "Heli_0"},
        {events::DialCodeHeli(3), "Heli_3"},
        {events::DialCodeHeli(4), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, c.expected);
}

}  // namespace
}  // namespace game::testing
