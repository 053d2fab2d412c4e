/*
 * Tests the wheel simulation from the tyre's friction curve up to whole cars that drive, brake,
 * steer and stand on slopes. A typical run builds ground and a car, lets the suspension settle,
 * writes torques or steering to the wheels, steps the world and compares the outcome with a
 * hand-derived force or energy balance. Inputs persist on a wheel, so one write can serve many
 * ticks, while the regulating tests rewrite them before each step. Tests with several cases give
 * each car its own strip of road in the shared world.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "physics_test_world.hpp"
#include "platform/log.hpp"

namespace engine::test {
namespace {

constexpr float kG = 9.81f;
constexpr float kTwoPi = 6.28318530718f;

TEST(FrictionCurve, RisesToItsPeakThenEasesToTheAsymptote) {
    // The values are the slip and grip at the extremum, the slip and grip at the asymptote, and
    // the stiffness that scales the result. Half way to the extremum the curve already yields 0.75
    // of its peak, 0.75 · 2 = 1.5, and past slip 0.8 it stays at 0.5 · 2 = 1. Negative slip gives
    // the same grip as positive, so direction is not part of the result.
    const FrictionCurve c{0.4f, 1.f, 0.8f, 0.5f, 2.f};
    struct Case {
        float slip;
        float expected;  // stiffness 2 included
    };
    for (const Case& k : {Case{0.f, 0.f}, Case{0.2f, 1.5f}, Case{0.4f, 2.f}, Case{0.6f, 1.5f},
                          Case{0.8f, 1.f}, Case{5.f, 1.f}, Case{-0.2f, 1.5f}, Case{-5.f, 1.f}}) {
        EXPECT_NEAR(c.Evaluate(k.slip), k.expected, 1e-5f) << k.slip;
    }
    EXPECT_FLOAT_EQ(c.Peak(), 2.f);
    // Smooth: no jump at either joint, and rising all the way to the extremum.
    EXPECT_NEAR(c.Evaluate(0.4f - 1e-4f), c.Evaluate(0.4f + 1e-4f), 1e-3f);
    EXPECT_NEAR(c.Evaluate(0.8f - 1e-4f), c.Evaluate(0.8f + 1e-4f), 1e-3f);
    for (float s = 0.01f; s < 0.4f; s += 0.01f) EXPECT_GT(c.Evaluate(s), c.Evaluate(s - 0.01f)) << s;
    // A rising second segment (asymptote above the extremum) peaks at the asymptote.
    const FrictionCurve rising{2.f, 1.f, 20.f, 5000.f, 1.f};
    EXPECT_FLOAT_EQ(rising.Peak(), 5000.f);
    // Slip 11 is half way between the joints at 2 and 20, so grip must already have left the
    // extremum's value of 1.
    EXPECT_GT(rising.Evaluate(11.f), 1.f);
    // Both joints at slip 0 leave segments of zero length; the curve must skip them without
    // dividing by that length and give the asymptote's value.
    const FrictionCurve degenerate{0.f, 1.f, 0.f, 0.5f, 1.f};
    EXPECT_FLOAT_EQ(degenerate.Evaluate(1.f), 0.5f);
    // Negative stiffness yields no grip at all; a negative value would push the tyre along its
    // slip instead of against it.
    const FrictionCurve negative{0.4f, 1.f, 0.8f, 0.5f, -1.f};
    EXPECT_FLOAT_EQ(negative.Evaluate(0.4f), 0.f);
}

class Wheels : public PhysicsTestWorld {
protected:
    /// Mean of the wheels' measured rpm.
    [[nodiscard]] float MeanRpm(const TestCar& car) const {
        // The sum is signed, so wheels turning in opposite directions cancel out.
        float sum = 0.f;
        for (WheelId w : car.wheels) sum += world.Wheel(w)->rpm();
        return sum / 4.f;
    }
    [[nodiscard]] float Yaw(const TestCar& car) const {
        // Zero when the car faces +z and positive towards +x, so facing +x gives π/2. The result
        // jumps between π and -π when the car faces -z.
        const glm::vec3 f = world.GetBodyPose(car.body).rotation * glm::vec3(0.f, 0.f, 1.f);
        return std::atan2(f.x, f.z);
    }
};

TEST_F(Wheels, SuspensionCarriesTheCarAtItsSpringRate) {
    Ground();
    TestCar car(world, {0.f, 0.6f, 0.f});
    Simulate(3.f);
    float total = 0.f;
    for (WheelId id : car.wheels) {
        const WheelModel& w = *world.Wheel(id);
        ASSERT_TRUE(w.isGrounded());
        WheelContact hit;
        ASSERT_TRUE(w.GetGroundHit(hit));
        EXPECT_NEAR(hit.normal.y, 1.f, 1e-4f);
        EXPECT_NEAR(hit.point.y, 0.f, 1e-3f);
        total += hit.force;
        // Each wheel carries a quarter: compression = target·travel + load / spring.
        const float load = TestCar::kMass * kG / 4.f;
        EXPECT_NEAR(hit.force, load, 0.02f * load);
        // The spring starts to push at 0.125 m, and 2943 N over 35000 N/m adds 0.084 m. The wheel
        // rests at about 0.209 m, still inside its 0.25 m of travel.
        EXPECT_NEAR(w.compression(), 0.5f * 0.25f + load / 35000.f, 2e-3f);
        EXPECT_NEAR(w.rpm(), 0.f, 0.5f);
    }
    EXPECT_NEAR(total, TestCar::kMass * kG, 0.01f * TestCar::kMass * kG);
    // Wheel radius plus the travel left below the mount, less the mount's height of 0.1 in the
    // body: 0.35 + 0.041 - 0.1 ≈ 0.291 m.
    const float expectedHeight = 0.35f + (0.25f - (0.125f + TestCar::kMass * kG / 4.f / 35000.f)) - 0.1f;
    EXPECT_NEAR(world.GetBodyPose(car.body).position.y, expectedHeight, 3e-3f);
    EXPECT_NEAR(glm::length(world.GetVelocity(car.body)), 0.f, 1e-3f);

    glm::vec3 p;
    glm::quat r;
    world.Wheel(car.wheels[0])->GetWorldPose(p, r);
    EXPECT_NEAR(p.y, 0.35f, 2e-3f) << "the drawn wheel touches the ground";
    EXPECT_NEAR(p.x, 0.8f, 1e-3f);
}

TEST_F(Wheels, MotorTorqueAcceleratesTheCarStraightAhead) {
    Ground();
    TestCar car(world, {0.f, 0.4f, 0.f});
    // Lets the car settle first, so the measured seconds begin with loaded tyres.
    Simulate(1.f);
    // Each wheel's inertia of ½ · 20 · 0.35² = 1.225 acts like 10 kg at the rim, 40 kg for the
    // four. That makes 2286 N / 1240 kg ≈ 1.84 m/s², or about 5.5 m/s after three seconds.
    car.Drive(world, 200.f);
    float last = 0.f;
    for (int second = 1; second <= 3; ++second) {
        Simulate(1.f);
        const float v = car.ForwardSpeed(world);
        EXPECT_GT(v, last + 1.f) << "still gaining speed after " << second << " s";
        last = v;
    }
    // 800 N·m on 0.35 m wheels push with about 2290 N: roughly 1.9 m/s² less the wheels' own inertia.
    EXPECT_NEAR(last, 3.f * 4.f * 200.f / 0.35f / (TestCar::kMass + 4.f * 1.225f / (0.35f * 0.35f)), 0.5f);
    const Pose pose = world.GetBodyPose(car.body);
    EXPECT_NEAR(pose.position.x, 0.f, 0.05f);
    EXPECT_NEAR(Yaw(car), 0.f, 0.01f);
    // Rolling, not spinning: rim speed matches ground speed.
    EXPECT_NEAR(MeanRpm(car) * kTwoPi / 60.f * TestCar::kRadius, last, 0.05f * last);
}

TEST_F(Wheels, TopSpeedIsSetByTorqueAgainstDrag) {
    struct Case {
        float torque;
    };
    const float drag = 0.3f;
    float x = 0.f;
    for (const Case& c : {Case{150.f}, Case{300.f}}) {
        // The strips are 20 m wide and 50 m apart, so the earlier car, which keeps driving, stays
        // out of the way.
        x += 50.f;
        StaticBox({x, -0.5f, 0.f}, {20.f, 1.f, 400.f});
        TestCar car(world, {x, 0.4f, -150.f}, glm::quat(1.f, 0.f, 0.f, 0.f), drag);
        car.Drive(world, c.torque);
        // Speed approaches its limit at a rate of about 0.3 per second, so after 25 s less than
        // 0.1 % of the gap is left.
        Simulate(25.f);
        // Steady state: 4·T/r = m·d·v plus the bearings' 4·rate·v/r² (rate 0.25 N·m·s).
        const float r = TestCar::kRadius;
        const float expected = 4.f * c.torque / (r * TestCar::kMass * drag) /
                               (1.f + 4.f * 0.25f / (r * r * TestCar::kMass * drag));
        // The balance gives about 4.66 m/s for 150 N·m and 9.31 m/s for 300 N·m; without the
        // bearings the first would be 4.76.
        const float v = car.ForwardSpeed(world);
        EXPECT_NEAR(v, expected, 0.015f * expected) << c.torque;
        Simulate(1.f);
        EXPECT_NEAR(car.ForwardSpeed(world), v, 0.01f * expected) << "no longer accelerating";
    }
}

TEST_F(Wheels, BrakesBringTheCarToAStopAndHoldIt) {
    Ground();
    TestCar car(world, {0.f, 0.4f, -100.f});
    Simulate(0.5f);
    world.SetVelocity(car.body, {0.f, 0.f, 15.f});
    // Spins the wheels up to 15 / 0.35 ≈ 42.9 rad/s to match the body's new speed. With the body
    // alone set moving, the tyres would be sliding before the brakes come on.
    for (WheelId w : car.wheels) world.Wheel(w)->SetAngularVelocity(15.f / TestCar::kRadius);
    const float start = world.GetBodyPose(car.body).position.z;
    // At the rim this is about 4286 N per wheel against a load of 2943 N, more than the tyres can
    // pass on at μ = 1, so grip sets the stopping distance.
    car.Drive(world, 0.f, 1500.f);
    Simulate(6.f);
    const float stopped = world.GetBodyPose(car.body).position.z;
    EXPECT_NEAR(car.ForwardSpeed(world), 0.f, 0.01f);
    // Between the peak grip (μ = 1) and full sliding (μ = 0.6) of the default curves.
    EXPECT_GT(stopped - start, 15.f * 15.f / (2.f * 1.f * kG) - 0.5f);
    // From 15 m/s the two limits are 11.5 m at μ = 1 and 19.1 m at μ = 0.6, each widened by half a
    // metre.
    EXPECT_LT(stopped - start, 15.f * 15.f / (2.f * 0.6f * kG) + 0.5f);
    EXPECT_NEAR(Yaw(car), 0.f, 0.02f) << "braking straight";
    for (WheelId w : car.wheels) EXPECT_NEAR(world.Wheel(w)->rpm(), 0.f, 0.1f);
    // The brakes stay on, and a stopped car may not creep more than 5 mm in the next two seconds.
    Simulate(2.f);
    EXPECT_NEAR(world.GetBodyPose(car.body).position.z, stopped, 0.005f);
}

TEST_F(Wheels, SteeringTurnsTheCarOnTheGeometricRadius) {
    Ground();
    TestCar car(world, {0.f, 0.4f, 0.f});
    Simulate(0.5f);
    const float steer = 20.f;
    const float speed = 5.f;
    float yawBefore = 0.f;
    float yawRate = 0.f;
    for (int i = 0; i < 400; ++i) {
        const float v = car.ForwardSpeed(world);
        // Holds the speed with torque in proportion to the error: at standstill 400 · 5 = 2000 is
        // cut to 400, and above the target at most -100 slows the car. Steering begins after about
        // a second of driving straight.
        car.Drive(world, std::clamp(400.f * (speed - v), -100.f, 400.f), 0.f, i > 50 ? steer : 0.f);
        Step();
        // The two yaw samples are 50 ticks, or one second, apart, late enough for the turn to be
        // steady. If they are moved, both must stay on the same side of the jump at ±π, because
        // the plain difference does not unwrap it.
        if (i == 299)
            yawBefore = Yaw(car);
        if (i == 349)
            yawRate = (Yaw(car) - yawBefore) / (50 * kTick);
    }
    EXPECT_NEAR(car.ForwardSpeed(world), speed, 0.3f);
    // Positive steer turns towards +x (positive yaw about +y); radius close to wheelbase / tan(steer).
    ASSERT_GT(yawRate, 0.f);
    const float radius = speed / yawRate;
    // 2.6 / tan 20° ≈ 7.14 m, which at 5 m/s means a yaw rate near 0.7 rad/s. The 20 % tolerance
    // leaves room for tyre slip.
    const float geometric = TestCar::kWheelBase / std::tan(glm::radians(steer));
    EXPECT_NEAR(radius, geometric, 0.2f * geometric);
    EXPECT_GT(world.GetBodyPose(car.body).position.x, 3.f);
    for (WheelId w : car.wheels) EXPECT_TRUE(world.Wheel(w)->isGrounded()) << "no wheel lifted in the turn";
}

TEST_F(Wheels, BrakedCarStandsStillOnASlope) {
    struct Case {
        float brake;
        bool holds;
    };
    float x = 0.f;
    for (const Case& c : {Case{2000.f, true}, Case{0.f, false}}) {
        x += 40.f;
        const glm::quat slope =
            glm::angleAxis(glm::radians(-10.f), glm::vec3(1.f, 0.f, 0.f));  // rises towards +z
        // Shifts the slab by half its thickness along its own normal, so the sloping top face
        // passes through (x, 0, 0); the car is set 0.4 m off that face in the same way.
        StaticBox(glm::vec3(x, 0.f, 0.f) + slope * glm::vec3(0.f, -0.5f, 0.f), {20.f, 1.f, 100.f}, 0, slope);
        TestCar car(world, glm::vec3(x, 0.f, 0.f) + slope * glm::vec3(0.f, 0.4f, 0.f), slope);
        // On 10° the slope pulls with about 2044 N, so roughly 180 N·m per wheel is enough to hold
        // the car and 2000 is well above that.
        car.Drive(world, 0.f, c.brake);
        Simulate(2.f);
        // Movement is counted from here, so the car dropping onto its springs is not mistaken for
        // rolling.
        const glm::vec3 settled = world.GetBodyPose(car.body).position;
        Simulate(5.f);
        const float moved = glm::length(world.GetBodyPose(car.body).position - settled);
        if (c.holds) {
            EXPECT_LT(moved, 0.005f);
            EXPECT_LT(glm::length(world.GetVelocity(car.body)), 0.002f);
        } else {
            EXPECT_GT(moved, 3.f) << "an unbraked car rolls down";
            // The slope rises towards +z, so rolling down must lower z.
            EXPECT_LT(world.GetBodyPose(car.body).position.z, settled.z);
        }
    }
}

TEST_F(Wheels, GovernedWheelsHoldTheRpmLimit) {
    struct Case {
        float throttle;
    };
    float x = 0.f;
    for (const Case& c : {Case{0.02f}, Case{0.05f}}) {
        x += 40.f;
        StaticBox({x, -0.5f, 0.f}, {20.f, 1.f, 400.f});
        TestCar car(world, {x, 0.4f, -150.f}, glm::quat(1.f, 0.f, 0.f, 0.f), 0.05f);
        // Gives 110 and 275 rpm, which are about 4.0 and 10.1 m/s at the rim.
        const float limit = 5500.f * c.throttle;
        float sum = 0.f;
        int samples = 0;
        for (int i = 0; i < 600; ++i) {
            for (WheelId id : car.wheels) {
                WheelModel& w = *world.Wheel(id);
                // An on-off governor: it looks at the rpm left by the previous tick and grants
                // full torque or none for the next. The rpm therefore ripples around the limit,
                // which is why a mean is checked more tightly than the single wheels.
                w.motorTorque = std::abs(w.rpm()) > limit ? 0.f : 300.f;
            }
            Step();
            // Samples only the last 100 ticks, two seconds, once the car has had ten seconds to
            // reach the limit.
            if (i >= 500) {
                sum += MeanRpm(car);
                ++samples;
            }
        }
        const float mean = sum / samples;
        EXPECT_NEAR(mean, limit, 0.03f * limit) << c.throttle;
        for (WheelId id : car.wheels) EXPECT_NEAR(world.Wheel(id)->rpm(), limit, 0.06f * limit);
        const float rimSpeed = limit * kTwoPi / 60.f * TestCar::kRadius;
        EXPECT_NEAR(car.ForwardSpeed(world), rimSpeed, 0.02f * rimSpeed) << "rolling at the governed speed";
    }
}

TEST_F(Wheels, WheelInTheAirSpinsFromItsOwnInertiaAndBrakesWithoutReversing) {
    BodyDesc b;
    b.pose.position = {0.f, 10.f, 0.f};
    // Holds the mount at a fixed height, so the wheel stays clear of any ground and nothing but
    // its own torques acts on it.
    b.isKinematic = true;
    const BodyId body = world.CreateBody(b);
    WheelSettings s = TestCar::Wheel({0.f, 0.f, 0.f});
    const WheelId id = world.CreateWheel(body, s);
    WheelModel& w = *world.Wheel(id);
    const float inertia = 0.5f * 20.f * 0.35f * 0.35f;
    EXPECT_FLOAT_EQ(w.inertia(), inertia);
    w.motorTorque = 10.f;
    float expected = 0.f;
    for (int i = 0; i < 50; ++i) {
        Step();
        // Repeats the wheel's own update: add the motor's 10 · 0.02 / 1.225 ≈ 0.163 rad/s, then
        // divide by the bearing's drag factor of about 1.0041. Fifty rounds give about 7.37 rad/s.
        expected = (expected + 10.f * kTick / inertia) / (1.f + 0.25f * kTick / inertia);
    }
    EXPECT_NEAR(w.angularVelocity(), expected, 1e-3f * expected);
    EXPECT_FALSE(w.isGrounded());
    WheelContact hit;
    EXPECT_FALSE(w.GetGroundHit(hit));
    glm::vec3 p;
    glm::quat r;
    w.GetWorldPose(p, r);
    EXPECT_NEAR(p.y, 10.f - 0.25f, 1e-4f) << "hanging at full travel";

    w.motorTorque = 0.f;
    w.brakeTorque = 100.f;
    const float omega = w.angularVelocity();
    Step(1);
    // One tick of braking takes 100 · 0.02 / 1.225 ≈ 1.63 rad/s. The tolerance covers the bearing,
    // which takes at most about 0.03 more.
    EXPECT_NEAR(omega - w.angularVelocity(), 100.f * kTick / inertia, 0.05f) << "the brake's full torque";
    // The remaining 5.7 rad/s is gone after four ticks, so most of these ten test that the brake
    // stops at zero and does not drive the wheel backwards.
    Step(10);
    EXPECT_FLOAT_EQ(w.angularVelocity(), 0.f);
    Step(10);
    EXPECT_FLOAT_EQ(w.angularVelocity(), 0.f);
}

TEST_F(Wheels, TyresPushTheGroundBack) {
    ColliderDesc ice;
    ice.shape = ShapeDesc::Box({400.f, 1.f, 400.f});
    ice.pose.position = {0.f, -1.5f, 0.f};
    // Without friction below the platform no outside force acts along z, so the car and the
    // platform can only trade momentum with each other.
    ice.friction = 0.f;
    (void)world.CreateCollider(ice);
    BodyDesc pd;
    pd.pose.position = {0.f, -0.5f, 0.f};
    pd.mass = 2000.f;
    // Keeps the platform level while the car's weight and thrust act on it off centre.
    pd.constraints = kFreezeRotation;
    const BodyId platform = world.CreateBody(pd);
    ColliderDesc pc;
    pc.body = platform;
    pc.shape = ShapeDesc::Box({10.f, 1.f, 40.f});
    // The car is still expected to pull away on this surface, so tyre grip has to come from the
    // wheel's own curves and not from the collider's friction.
    pc.friction = 0.f;
    (void)world.CreateCollider(pc);
    TestCar car(world, {0.f, 0.4f, 0.f});
    Simulate(1.f);
    car.Drive(world, 200.f);
    Simulate(2.f);
    const float carSpeed = world.GetVelocity(car.body).z;
    const float platformSpeed = world.GetVelocity(platform).z;
    EXPECT_GT(carSpeed, 1.f);
    // By momentum the platform moves back at 1200 / 2000 = 0.6 of the car's speed, so 1 m/s
    // forward would mean about 0.6 m/s back.
    EXPECT_LT(platformSpeed, -0.3f);
    // Momentum is shared: what the car gains the platform loses (the wheels hold a little).
    EXPECT_NEAR(TestCar::kMass * carSpeed + 2000.f * platformSpeed, 0.f, 0.1f * TestCar::kMass * carSpeed);
}

TEST_F(Wheels, HeavyWheelsAndSteepCurvesStayStable) {
    // Traffic-style tuning: 1000 kg wheels, a soft short suspension and a tyre curve that keeps rising.
    Ground();
    BodyDesc b;
    b.pose.position = {0.f, 1.f, 0.f};
    b.mass = 1500.f;
    b.drag = 0.05f;
    const BodyId body = world.CreateBody(b);
    ColliderDesc c;
    c.body = body;
    c.shape = ShapeDesc::Box({1.8f, 0.8f, 4.f}, {0.f, 0.6f, 0.f});
    (void)world.CreateCollider(c);
    world.SetCenterOfMass(body, {0.f, -0.8f, 0.f});
    std::vector<WheelId> ids;
    for (glm::vec3 p : {glm::vec3(0.8f, 0.2f, 1.3f), glm::vec3(-0.8f, 0.2f, 1.3f),
                        glm::vec3(0.8f, 0.2f, -1.3f), glm::vec3(-0.8f, 0.2f, -1.3f)}) {
        WheelSettings s;
        s.localPosition = p;
        s.radius = 0.4f;
        s.mass = 1000.f;
        s.suspensionDistance = 0.2f;
        s.spring = 25000.f;
        s.damper = 1500.f;
        // Grip climbs from 1 at slip 2 to 5000 at slip 20, so past the extremum a tiny change in
        // slip changes the force enormously. An update that took its force from the old slip alone
        // would overshoot and oscillate.
        s.forwardFriction = {2.f, 1.f, 20.f, 5000.f, 2.f / 1.5f};
        s.sidewaysFriction = {0.3f, 1.f, 2.f, 7500.f, 2.f / 1.5f};
        ids.push_back(world.CreateWheel(body, s));
    }
    auto drive = [&](float motor, float brake, float steer) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            WheelModel& w = *world.Wheel(ids[i]);
            w.motorTorque = motor;
            w.brakeTorque = brake;
            // The first two ids are the mounts at z = +1.3, so only the front wheels steer.
            w.steerAngle = i < 2 ? steer : 0.f;
        }
    };
    drive(0.f, 0.f, 0.f);
    Simulate(2.f);
    // The settled height serves as the reference for the end of the run, after hard acceleration,
    // a sharp turn and full braking.
    const float restY = world.GetBodyPose(body).position.y;
    EXPECT_GT(restY, 0.f);
    drive(3000.f, 0.f, 0.f);
    Simulate(4.f);
    const float fast = glm::length(world.GetVelocity(body));
    EXPECT_GT(fast, 5.f);
    drive(1000.f, 0.f, 30.f);
    Simulate(3.f);
    drive(0.f, 8000.f, 0.f);
    Simulate(6.f);
    const Pose pose = world.GetBodyPose(body);
    EXPECT_TRUE(std::isfinite(pose.position.x) && std::isfinite(pose.position.z));
    EXPECT_LT(glm::length(world.GetVelocity(body)), 0.05f);
    EXPECT_NEAR(pose.position.y, restY, 0.05f) << "upright and on its wheels";
    // Allows a tilt of about 8° at most, so a car on its side or roof fails here.
    EXPECT_GT((pose.rotation * glm::vec3(0.f, 1.f, 0.f)).y, 0.99f);
}

TEST_F(Wheels, OutOfRangeSettingsAreReportedOnce) {
    Ground();
    BodyDesc b;
    b.pose.position = {0.f, 1.f, 0.f};
    const BodyId body = world.CreateBody(b);
    WheelSettings s;
    s.radius = -1.f;
    s.mass = 0.f;
    const WheelId id = world.CreateWheel(body, s);
    // Starts capturing after the wheel is created, so the count covers the steps only.
    LogCapture log;
    Step(5);
    // Five ticks with two bad settings must still give a single report, not one per tick or one
    // per setting.
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("WheelModel"));
    EXPECT_TRUE(std::isfinite(world.Wheel(id)->angularVelocity()));
    EXPECT_EQ(world.CreateWheel(999, s), kNoId);
    EXPECT_EQ(world.Wheel(999), nullptr);
}

TEST_F(Wheels, EachWheelOfABodyFindsWhatStandsUnderItself) {
    // The four wheels cast together; each must still find its own ground: a step under the front
    // right wheel, a crate on another layer under the front left (seen through by the wheels' mask), a
    // trigger under the back right (never ground) and the road under the back left.
    const ColliderId road = Ground();
    // Its top face is at 0.05 + 0.05 = 0.1, the contact height expected for the front right wheel.
    const ColliderId step = StaticBox({0.8f, 0.05f, 1.3f}, {0.6f, 0.1f, 0.6f});
    StaticBox({-0.8f, 0.05f, 1.3f}, {0.6f, 0.1f, 0.6f}, 4);
    Trigger({0.8f, 0.1f, -1.3f}, {0.6f, 0.2f, 0.6f});
    TestCar car(world, {0.f, 0.6f, 0.f});
    // Clears only the bit of layer 4, so these wheels ignore the crate there and still see
    // everything else.
    for (WheelId id : car.wheels) world.Wheel(id)->settings.layerMask = kAllLayers & ~(1u << 4);
    Simulate(2.f);
    // In the car's wheel order: front right on the step, then front left, back right and back left
    // on the road, though for different reasons.
    const std::array<std::pair<ColliderId, float>, 4> expected{{{step, 0.1f}, {road, 0.f}, {road, 0.f}, {road, 0.f}}};
    for (std::size_t i = 0; i < 4; ++i) {
        WheelContact hit;
        ASSERT_TRUE(world.Wheel(car.wheels[i])->GetGroundHit(hit)) << "wheel " << i;
        EXPECT_EQ(hit.collider, expected[i].first) << "wheel " << i;
        EXPECT_NEAR(hit.point.y, expected[i].second, 1e-3f) << "wheel " << i;
    }
}

}  // namespace
}  // namespace engine::test
