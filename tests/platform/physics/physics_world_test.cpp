/*
 * Checks rigid-body motion, mass properties, sleeping, determinism and error handling of the
 * physics world. The fixture tests build a few props, step a known number of ticks and compare
 * with closed-form results of the same per-tick formulas, so the expected values depend on the
 * tick length and on the order of integration. Loops over cases reuse one world, which is why
 * their bodies are placed far apart. The determinism test instead builds a fresh world for each
 * run of a script and compares hashes of the final state.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "physics_test_world.hpp"
#include "platform/log.hpp"

namespace engine::test {
namespace {

using Bodies = PhysicsTestWorld;

TEST_F(Bodies, FreeFallFollowsTheTickIntegration) {
    const BodyId ball = DynamicBody(ShapeDesc::Sphere(0.5f), {0.f, 100.f, 0.f});
    const int n = 50;
    Step(n);
    // Velocity first, then position, every tick: v = -g·n·dt and y = y0 - g·dt²·n(n+1)/2.
    EXPECT_NEAR(world.GetVelocity(ball).y, -9.81f * kTick * n, 1e-3f);
    // For n = 50 the drop is 9.81 · 0.0004 · 1275 ≈ 5.003 m. The continuous formula gives 4.905 m
    // and moving before accelerating gives 4.807 m, so the tolerance pins down the update order.
    EXPECT_NEAR(world.GetBodyPose(ball).position.y, 100.f - 9.81f * kTick * kTick * n * (n + 1) / 2.f, 1e-3f);
    EXPECT_FLOAT_EQ(world.GetVelocity(ball).x, 0.f);
}

TEST_F(Bodies, GravityCanBeTurnedOff) {
    const BodyId ball = DynamicBody(ShapeDesc::Sphere(0.5f), {0.f, 10.f, 0.f});
    world.SetUseGravity(ball, false);
    Simulate(1.f);
    EXPECT_FLOAT_EQ(world.GetBodyPose(ball).position.y, 10.f);
    world.SetUseGravity(ball, true);
    Simulate(1.f);
    // One second of fall from rest covers about 5 m, to y ≈ 5, which leaves a metre of margin.
    EXPECT_LT(world.GetBodyPose(ball).position.y, 6.f);
}

TEST_F(Bodies, DragDividesVelocityEveryTick) {
    struct Case {
        float drag;
        float angularDrag;
    };
    for (const Case& c : {Case{0.5f, 0.f}, Case{2.f, 1.f}, Case{10.f, 5.f}}) {
        // Bodies from earlier cases stay in the world, so the drag value also spaces them out: x =
        // 50, 200 and 1000, while each travels 6 m at most.
        const BodyId box = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {c.drag * 100.f, 50.f, 0.f});
        world.SetUseGravity(box, false);
        world.SetDrag(box, c.drag);
        world.SetAngularDrag(box, c.angularDrag);
        world.SetVelocity(box, {10.f, 0.f, 0.f});
        world.SetAngularVelocity(box, {0.f, 4.f, 0.f});
        const int n = 30;
        Step(n);
        // Each tick divides the speed by 1 + drag · dt. With drag 2 that is 10 / 1.04^30 ≈ 3.08
        // m/s, whereas exponential decay would give about 3.01.
        EXPECT_NEAR(world.GetVelocity(box).x, 10.f / std::pow(1.f + c.drag * kTick, n), 1e-3f) << c.drag;
        EXPECT_NEAR(world.GetAngularVelocity(box).y, 4.f / std::pow(1.f + c.angularDrag * kTick, n), 1e-3f)
            << c.angularDrag;
    }
}

TEST_F(Bodies, ForceModesScaleByMassAndTickAsDocumented) {
    struct Case {
        ForceMode mode;
        float expectedDv;  // from 100 units on a 4 kg body over one 0.02 s tick
    };
    float x = 0.f;
    for (const Case& c : {Case{ForceMode::Force, 0.5f}, Case{ForceMode::Acceleration, 2.f},
                          Case{ForceMode::Impulse, 25.f}, Case{ForceMode::VelocityChange, 100.f}}) {
        const float r = 0.5f;
        // Keeps each ball clear of the earlier ones, which are still moving in the same world at
        // up to 100 m/s.
        x += 1000.f;
        const BodyId ball = DynamicBody(ShapeDesc::Sphere(r), {x, 50.f, 0.f}, 4.f);
        world.SetUseGravity(ball, false);
        world.SetAngularDrag(ball, 0.f);
        world.AddForce(ball, {100.f, 0.f, 0.f}, c.mode);
        world.AddTorque(ball, {0.f, 0.f, 100.f}, c.mode);
        Step();
        EXPECT_NEAR(world.GetVelocity(ball).x, c.expectedDv, 1e-3f * c.expectedDv);
        // A solid ball turns by torque / (2/5 m r²); the mass-free modes take the value as is.
        const float inertia = 0.4f * 4.f * r * r;
        const bool massFree = c.mode == ForceMode::Acceleration || c.mode == ForceMode::VelocityChange;
        // The expected speed change already contains the division by 4 kg, so multiplying by 4
        // undoes it before dividing by the inertia. For Force, with an inertia of 0.4, this gives
        // 0.5 · 4 / 0.4 = 5 rad/s.
        const float expectedDw = massFree ? c.expectedDv : c.expectedDv * 4.f / inertia;
        EXPECT_NEAR(world.GetAngularVelocity(ball).z, expectedDw, 1e-3f * expectedDw);
        // Accumulated input is used once.
        Step();
        EXPECT_NEAR(world.GetVelocity(ball).x, c.expectedDv, 1e-3f * c.expectedDv);
    }
}

TEST_F(Bodies, ForceAtPositionTurnsAboutTheCentreOfMass) {
    const BodyId box = DynamicBody(ShapeDesc::Box({2.f, 1.f, 1.f}), {0.f, 50.f, 0.f}, 10.f);
    world.SetUseGravity(box, false);
    world.SetAngularDrag(box, 0.f);

    // The force line passes through the centre of the box, so its lever arm, and with it the
    // torque, is zero.
    world.AddForceAtPosition(box, {0.f, 100.f, 0.f}, {0.f, 50.f, 0.f});
    Step();
    EXPECT_NEAR(glm::length(world.GetAngularVelocity(box)), 0.f, 1e-5f);

    // Pushing up at +x turns the box about +z.
    world.AddForceAtPosition(box, {0.f, 100.f, 0.f}, {1.f, 50.f, 0.f});
    Step();
    EXPECT_GT(world.GetAngularVelocity(box).z, 0.1f);

    // With the centre of mass moved to +x, a push there no longer turns it.
    world.SetAngularVelocity(box, glm::vec3(0.f));
    world.SetCenterOfMass(box, {1.f, 0.f, 0.f});
    EXPECT_NEAR(world.GetBodyPose(box).position.x, 0.f, 1e-5f) << "moving the centre of mass keeps the pose";
    EXPECT_NEAR(world.GetWorldCenterOfMass(box).x, 1.f, 1e-4f);
    // Read back from the world because the off-centre push has already turned the box by about
    // 0.01 rad and lifted it slightly; a fixed point would leave a small lever arm.
    const glm::vec3 at = world.GetWorldCenterOfMass(box);
    world.AddForceAtPosition(box, {0.f, 100.f, 0.f}, at);
    Step();
    EXPECT_NEAR(glm::length(world.GetAngularVelocity(box)), 0.f, 1e-5f);
}

TEST_F(Bodies, CompoundMassPropertiesComeFromTheColliders) {
    BodyDesc b;
    b.pose.position = {0.f, 20.f, 0.f};
    // Spread over 3 m³ of colliders this is 3 kg per m³, hence 6 kg for the big box and 3 kg for
    // the small one.
    b.mass = 9.f;
    const BodyId body = world.CreateBody(b);
    // Two unit-section boxes: 2 m³ at x = -1 and 1 m³ at x = +2 (volume-weighted centre at x = 0).
    ColliderDesc big;
    big.body = body;
    big.shape = ShapeDesc::Box({2.f, 1.f, 1.f});
    big.pose.position = {-1.f, 0.f, 0.f};
    // Copies the body id along with the rest, so both colliders join the same body.
    ColliderDesc small = big;
    small.shape = ShapeDesc::Box({1.f, 1.f, 1.f});
    small.pose.position = {2.f, 0.f, 0.f};
    EXPECT_NE(world.CreateCollider(big), kNoId);
    const ColliderId smallId = world.CreateCollider(small);
    EXPECT_NEAR(world.GetCenterOfMass(body).x, 0.f, 1e-5f);

    // 6 kg and 3 kg boxes: own inertia m(b²+c²)/12 plus m·d² about the shared centre.
    const float iyBig = 6.f * (4.f + 1.f) / 12.f + 6.f * 1.f;
    const float iySmall = 3.f * (1.f + 1.f) / 12.f + 3.f * 4.f;
    EXPECT_NEAR(world.GetInertiaTensor(body).y, iyBig + iySmall, 1e-3f);
    // Both boxes are offset along x only, so they have no distance term about that axis: 1 + 0.5 =
    // 1.5. About y the sum is 8.5 + 12.5 = 21.
    EXPECT_NEAR(world.GetInertiaTensor(body).x, 6.f * 2.f / 12.f + 3.f * 2.f / 12.f, 1e-3f);

    // Removing a collider has to recompute the centre of mass, which falls back to the big box at
    // x = -1, while the body's own origin must not move.
    world.DestroyCollider(smallId);
    EXPECT_NEAR(world.GetCenterOfMass(body).x, -1.f, 1e-5f);
    EXPECT_NEAR(world.GetBodyPose(body).position.x, 0.f, 1e-5f);
}

TEST_F(Bodies, KinematicBodyIgnoresGravityAndPushesDynamicOnes) {
    Ground();
    BodyDesc kd;
    kd.pose.position = {-3.f, 0.5f, 0.f};
    kd.isKinematic = true;
    const BodyId pusher = world.CreateBody(kd);
    ColliderDesc pc;
    pc.body = pusher;
    pc.shape = ShapeDesc::Box({1.f, 1.f, 1.f});
    (void)world.CreateCollider(pc);
    const BodyId crate = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 0.5f, 0.f}, 5.f);
    Simulate(0.5f);
    EXPECT_NEAR(world.GetBodyPose(pusher).position.y, 0.5f, 1e-6f);

    glm::vec3 p = world.GetBodyPose(pusher).position;
    for (int i = 0; i < 100; ++i) {
        p.x += 2.f * kTick;
        // The target is set before every step and lies 0.04 m further on. A hundred ticks cover 4
        // m, from x = -3 to 1, and the reported velocity is the move divided by the tick, 2 m/s.
        world.MoveKinematic(pusher, Pose{p, glm::quat(1.f, 0.f, 0.f, 0.f)});
        Step();
    }
    EXPECT_NEAR(world.GetBodyPose(pusher).position.x, 1.f, 1e-4f);
    EXPECT_NEAR(world.GetVelocity(pusher).x, 2.f, 1e-3f);
    // The pusher's front face ends at x = 1.5, so a crate in front of it has its centre near 2 or
    // beyond.
    EXPECT_GT(world.GetBodyPose(crate).position.x, 1.5f) << "the crate was pushed ahead of the pusher";
}

TEST_F(Bodies, FrozenAxesStayPut) {
    const BodyId box = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 10.f, 0.f});
    world.SetConstraints(box, kFreezeRotation | kFreezePositionY);
    world.AddTorque(box, {5.f, 5.f, 5.f}, ForceMode::VelocityChange);
    world.AddForce(box, {1.f, 0.f, 0.f}, ForceMode::VelocityChange);
    Simulate(1.f);
    const Pose pose = world.GetBodyPose(box);
    EXPECT_NEAR(pose.position.y, 10.f, 1e-5f);
    EXPECT_NEAR(pose.position.x, 1.f, 1e-3f);
    // A quaternion and its negative describe the same rotation, so only the size of w matters.
    EXPECT_NEAR(std::abs(pose.rotation.w), 1.f, 1e-6f);

    world.SetConstraints(box, kFreezeNone);
    Simulate(0.5f);
    // Half a second of free fall covers about 1.28 m, to y ≈ 8.7.
    EXPECT_LT(world.GetBodyPose(box).position.y, 9.f);
}

TEST_F(Bodies, RestingBodySleepsAndForceWakesIt) {
    Ground();
    const BodyId box = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 0.6f, 0.f});
    Simulate(4.f);
    EXPECT_TRUE(world.IsSleeping(box));
    // Kept as the reference for the next second: asleep, the box must hold this height to float
    // precision, not just to the 2 cm allowed for settling.
    const float y = world.GetBodyPose(box).position.y;
    EXPECT_NEAR(y, 0.5f, 0.02f);
    Simulate(1.f);
    EXPECT_FLOAT_EQ(world.GetBodyPose(box).position.y, y) << "a sleeping body gathers no gravity";
    world.AddForce(box, {0.f, 5.f, 0.f}, ForceMode::VelocityChange);
    Step();
    EXPECT_FALSE(world.IsSleeping(box));
    EXPECT_GT(world.GetBodyPose(box).position.y, y);
}

// A scripted scene: a stack of boxes, a ball thrown at it, a car driving by.
std::uint64_t RunScript(int ticks, float throwSpeed) {
    PhysicsWorld w;
    ColliderDesc ground;
    ground.shape = ShapeDesc::Box({200.f, 1.f, 200.f});
    ground.pose.position = {0.f, -0.5f, 0.f};
    (void)w.CreateCollider(ground);
    for (int i = 0; i < 5; ++i) {
        BodyDesc b;
        // The extra 0.01 leaves a centimetre of air between neighbours, so the boxes start without
        // overlap and drop onto each other.
        b.pose.position = {0.f, 0.5f + 1.01f * i, 0.f};
        b.mass = 2.f;
        const BodyId id = w.CreateBody(b);
        ColliderDesc c;
        c.shape = ShapeDesc::Box({1.f, 1.f, 1.f});
        c.body = id;
        (void)w.CreateCollider(c);
    }
    BodyDesc ball;
    ball.pose.position = {-6.f, 2.f, 0.f};
    ball.velocity = {throwSpeed, 2.f, 0.f};
    const BodyId ballId = w.CreateBody(ball);
    ColliderDesc bc;
    bc.shape = ShapeDesc::Sphere(0.3f);
    bc.body = ballId;
    (void)w.CreateCollider(bc);
    TestCar car(w, {5.f, 0.6f, -20.f});
    // Positive steer leads towards +x, away from the stack at x = 0.
    car.Drive(w, 200.f, 0.f, 5.f);
    for (int i = 0; i < ticks; ++i) w.Step(kTick);
    // One number stands for the whole end state, so a comparison of two runs is exact and has no
    // tolerance.
    return w.StateHash();
}

TEST(PhysicsDeterminism, SameScriptGivesTheSameState) {
    // The run with 12.5 also shows that the hash reacts to a small change in the script, without
    // which the equality below would prove little.
    const std::uint64_t first = RunScript(300, 12.f);
    // Another scene in between leaves nothing behind that changes the next run.
    EXPECT_NE(first, RunScript(300, 12.5f));
    EXPECT_EQ(first, RunScript(300, 12.f));
}

TEST_F(Bodies, BadInputIsLoggedAndIgnored) {
    LogCapture log;
    EXPECT_EQ(world.GetVelocity(42), glm::vec3(0.f));
    world.AddForce(42, {1.f, 0.f, 0.f});
    world.DestroyCollider(7);
    world.Step(0.f);
    ColliderDesc mesh;
    mesh.shape = ShapeDesc::Mesh(std::make_shared<MeshData>());
    EXPECT_EQ(world.CreateCollider(mesh), kNoId);
    ColliderDesc badLayer;
    badLayer.layer = 40;
    EXPECT_EQ(world.CreateCollider(badLayer), kNoId);
    // DynamicBody returns the body's id whatever becomes of the collider, so there is still a body
    // to receive the NaN force.
    const BodyId ball = DynamicBody(ShapeDesc::Sphere(-1.f), {0.f, 1.f, 0.f});
    world.AddForce(ball, {NAN, 0.f, 0.f});
    Step();
    EXPECT_TRUE(std::isfinite(world.GetBodyPose(ball).position.x));
    // Matches one report for each bad input above: two uses of body 42, the unknown collider, the
    // zero step, the empty mesh, the layer, the negative radius and the NaN force.
    EXPECT_EQ(log.ErrorCount(), 8) << log.Text();
    EXPECT_TRUE(log.Contains("no body 42"));
    EXPECT_TRUE(log.Contains("no triangles"));
}

}  // namespace
}  // namespace engine::test
