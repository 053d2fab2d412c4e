/*
 * Checks the driving model of a traffic car one tick at a time: gear choice, engine speed cut,
 * brake torques, steering and tyre grip. The fixture keeps one car whose follower is out of AI
 * mode, so the commands written by a test stay in force. Tests preset fields of the control, let
 * TickAt set velocity and commands and call Tick directly, then read the control and its wheel
 * colliders. Where behaviour over time matters, the engine itself is advanced by whole seconds.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>

#include "platform/physics/rigidbody.hpp"
#include "traffic_fixture.hpp"

namespace gangcity::testing {
namespace {

using game::TrafficCarControl;
using game::VehicleStatus;

constexpr float kTick = 0.02f;

/// A traffic car on the ground whose commands the test sets itself (its follower is not the AI).
class DrivingModel : public TrafficWorld {
protected:
    void SetUp() override {
        car = &Car({0.f, 0.5f, 0.f});
        control = car->GetComponent<TrafficCarControl>();
        follower = car->GetComponent<game::TrafficVehiclePathHandler>();
        ASSERT_NE(control, nullptr);
        follower->vehicleStatus = VehicleStatus::Player;
        body = car->GetComponent<engine::Rigidbody>();
        engine->Frames(2);
    }
    /// Sets the commands, the body's forward speed in game units and runs one tick of the model.
    void TickAt(float speed, float accel, bool brake = false, float steer = 0.f) {
        // Game speed is the body's velocity times 2.7, so a requested 20 becomes about 7.4 units
        // per second along the car's forward. The whole velocity is replaced, which also wipes
        // sideways and falling motion left from earlier ticks.
        body->SetVelocity(car->transform().forward() * (speed / 2.7f));
        control->accel = accel;
        control->brake = brake;
        control->steer = steer;
        control->Tick(kTick);
    }
    // Indexes 0 and 1 are the front wheels, 2 and 3 the back ones; the brake and steering tests
    // rely on this order.
    [[nodiscard]] engine::WheelCollider& Wheel(int i) const { return *control->wheels[static_cast<std::size_t>(i)].collider; }

    engine::GameObject* car = nullptr;
    TrafficCarControl* control = nullptr;
    game::TrafficVehiclePathHandler* follower = nullptr;
    engine::Rigidbody* body = nullptr;
};

TEST_F(DrivingModel, TheAutomaticGearboxShiftsAtItsThresholds) {
    struct Case {
        const char* what;
        int gear;
        float rpm, speed, accel;
        bool brake;
        int expected;
    };
    // Neighbouring rows differ in one condition. Gear 2 at 2600 rpm goes to 3 at speed 20, but
    // stays at speed 9 or with the brake on; 1400 rpm takes gear 3 down to 2, while 1000 rpm
    // leaves gear 1 alone.
    const Case cases[] = {
        {"from rest with throttle", 0, 0.f, 0.f, 0.5f, false, 1},
        {"rest without throttle stays", 0, 0.f, 0.f, 0.f, false, 0},
        {"slow with reverse throttle", 1, 800.f, 3.f, -0.5f, false, 0},
        {"gear 1 and reverse throttle at speed", 1, 3000.f, 20.f, -0.5f, false, 1},
        {"over the upshift speed", 2, 2600.f, 20.f, 0.5f, false, 3},
        {"no upshift while braking", 2, 2600.f, 20.f, 0.5f, true, 2},
        {"no upshift at speed 10 or less", 2, 2600.f, 9.f, 0.5f, false, 2},
        {"under the downshift speed", 3, 1400.f, 30.f, 0.5f, false, 2},
        {"gear 1 never shifts down by speed", 1, 1000.f, 30.f, 0.5f, false, 1},
        {"the top gear stays", 5, 4000.f, 150.f, 0.5f, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control->currentGear = c.gear;
        control->motorRPM = c.rpm;
        // Clears any delay left by a shift in an earlier row, which could otherwise hold back the
        // shift expected here.
        control->shiftDelay = 0.f;
        TickAt(c.speed, c.accel, c.brake);
        EXPECT_EQ(control->currentGear, c.expected);
    }
    // Same inputs as the row that shifts from 2 to 3, but with the delay ending five seconds ahead
    // on the level clock, so only the delay can keep second gear.
    control->currentGear = 2;
    control->motorRPM = 2600.f;
    control->shiftDelay = engine::Time::timeSinceLevelLoad() + 5.f;
    TickAt(20.f, 0.5f);
    EXPECT_EQ(control->currentGear, 2) << "not before shiftDelay";
}

TEST_F(DrivingModel, ThrottleTwoHundredthsFromRestShiftsToFirstAndGovernsTheWheelsNearOneHundredTenRpm) {
    control->accel = 0.02f;
    engine->Advance(1.0);
    EXPECT_EQ(control->currentGear, 1);
    engine->Advance(6.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(Wheel(i).rpm(), 95.f) << i;
        EXPECT_LT(Wheel(i).rpm(), 125.f) << i;
    }
}

TEST_F(DrivingModel, AnEngineSpeedOverFiftyFiveHundredIsCutToFiftyTwoHundred) {
    // Manual gears and neutral keep shifting out of the result, leaving only the engine speed to
    // observe.
    control->carSetting.automaticGear = false;
    control->NeutralGear = true;
    control->currentGear = 0;
    control->motorRPM = 5600.f;
    TickAt(0.f, 1.f);
    EXPECT_FLOAT_EQ(control->motorRPM, 5200.f);
    // From below the limit the same throttle must raise the engine speed, which shows that 5200 is
    // a cut and not a fixed value.
    control->motorRPM = 4800.f;
    TickAt(0.f, 1.f);
    EXPECT_GT(control->motorRPM, 4800.f);
    EXPECT_LE(control->motorRPM, 5500.f);
}

TEST_F(DrivingModel, BrakingPutsBrakePowerOnTheBackWheelsReverseThrottleOnAllAndOverSpeedBrakesTheDrivenWheels) {
    struct Case {
        const char* what;
        float speed, accel;
        bool brake;
        float front, back;
    };
    const Case cases[] = {
        {"brake command, no throttle", 20.f, 0.f, true, 0.f, 8000.f},
        {"reverse throttle while rolling", 20.f, -0.5f, false, 8000.f, 8000.f},
        {"over the forward limit", 230.f, 0.5f, false, 2000.f, 2000.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Colliders keep their torques between rows, so they are zeroed to make sure that what is
        // read afterwards belongs to this tick.
        for (int i = 0; i < 4; ++i) {
            Wheel(i).brakeTorque = 0.f;
            Wheel(i).motorTorque = 0.f;
        }
        control->currentGear = 2;
        // Holds second gear through the tick, as the level clock never gets near this delay.
        control->shiftDelay = 1e9f;
        control->wantedRPM = 1e6f;
        TickAt(c.speed, c.accel, c.brake);
        EXPECT_FLOAT_EQ(Wheel(0).brakeTorque, c.front);
        EXPECT_FLOAT_EQ(Wheel(1).brakeTorque, c.front);
        EXPECT_FLOAT_EQ(Wheel(2).brakeTorque, c.back);
        EXPECT_FLOAT_EQ(Wheel(3).brakeTorque, c.back);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Wheel(i).motorTorque, 0.f);
    }
}

TEST_F(DrivingModel, SteeringIsHalvedAtSpeedEightyAgainstForty) {
    TickAt(40.f, 0.f, false, 0.5f);
    EXPECT_NEAR(Wheel(0).steerAngle, 20.f, 1e-3f);
    EXPECT_FLOAT_EQ(Wheel(2).steerAngle, 0.f) << "back wheels do not steer";
    TickAt(80.f, 0.f, false, 0.5f);
    EXPECT_NEAR(Wheel(0).steerAngle, 10.f, 1e-3f);
}

TEST_F(DrivingModel, ACollisionBetweenTrafficCarsSetsTheOthersSlipWhichDecaysAndSoftensItsTyres) {
    engine::GameObject& other = Car({10.f, 0.5f, 0.f});
    auto* hit = other.GetComponent<TrafficCarControl>();
    other.GetComponent<game::TrafficVehiclePathHandler>()->vehicleStatus = VehicleStatus::Player;
    engine->Frames(2);
    engine::Collision collision;
    collision.collider = other.GetComponent<engine::BoxCollider>();
    // The collision is built by hand and given to the first car, yet the slip is expected on the
    // car it names.
    collision.rigidbody = other.GetComponent<engine::Rigidbody>();
    collision.relativeVelocity = {25.f, 0.f, 0.f};
    control->OnCollisionEnter(collision);
    EXPECT_FLOAT_EQ(hit->slip2, 10.f);
    hit->slip = 1.f;
    // Ten ticks of 0.02 s take slip2 from 10 to 9, a decay of 5 per second. The remaining 9 need
    // 90 ticks, so the 100 run at the end must stop at zero and not go negative.
    for (int i = 0; i < 10; ++i) hit->Tick(kTick);
    EXPECT_NEAR(hit->slip2, 9.f, 1e-4f);
    const float stiffness = hit->wheels[0].collider->forwardFriction.stiffness;
    EXPECT_NEAR(stiffness, 2.f / (hit->slip + 9.f), 1e-3f) << "softened";
    for (int i = 0; i < 100; ++i) hit->Tick(kTick);
    EXPECT_FLOAT_EQ(hit->slip2, 0.f);
}

TEST_F(DrivingModel, BrakingInTheFirstTickGivesFiniteTyres) {
    engine::GameObject& fresh = Car({-10.f, 0.5f, 0.f});
    auto* c = fresh.GetComponent<TrafficCarControl>();
    fresh.GetComponent<game::TrafficVehiclePathHandler>()->vehicleStatus = VehicleStatus::Player;
    // Stiffness is divided by the sum of the slips, so a first tick with both at zero is the case
    // that could give infinity.
    ASSERT_EQ(c->slip, 0.f);
    c->brake = true;
    c->accel = 0.f;
    c->Tick(kTick);
    for (const auto& w : c->wheels) {
        EXPECT_TRUE(std::isfinite(w.collider->forwardFriction.stiffness));
        EXPECT_TRUE(std::isfinite(w.collider->sidewaysFriction.stiffness));
    }
    // Lets the physics use these tyre values; a non-finite one would spread into the body's
    // position.
    engine->Advance(1.0);
    EXPECT_TRUE(std::isfinite(fresh.transform().position().y));
}

}  // namespace
}  // namespace gangcity::testing
