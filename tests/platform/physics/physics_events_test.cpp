/*
 * Runs a physics world in fixed ticks and checks which trigger and contact events come out, when,
 * and in what order. The fixture steps the world, copies the events of each tick into text lines,
 * and the tests then count phases, look up the first tick of a phase or compare whole lines. The
 * records grow for the length of a test, so a count taken late covers everything since the start.
 * Expected ticks come from distance over speed at 0.02 s per tick, which is why the moving bodies
 * mostly run without gravity.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "physics_test_world.hpp"

namespace engine::test {
namespace {

// These words become the middle field of the recorded lines, and the tests search for them as
// text, so changing one here means changing the strings in the tests too.
const char* PhaseName(PairPhase p) {
    switch (p) {
        case PairPhase::Enter:
            return "enter";
        case PairPhase::Stay:
            return "stay";
        case PairPhase::Exit:
            return "exit";
    }
    // Reached for a value outside the three phases. With no default case, a compiler can still
    // warn when the enum gains a phase that the switch lacks.
    return "?";
}

/// Records the events of every tick as "tick:phase:a-b" lines.
class Events : public PhysicsTestWorld {
protected:
    // Raised after the world has stepped and before its events are read, so the events of the
    // first tick carry number 1.
    int tick = 0;
    // Appended to and not cleared, so the lines stay in tick order and FirstTick can take the
    // first match as the earliest.
    std::vector<std::string> triggers;
    std::vector<std::string> contacts;
    // Whole events at the same index as their line in contacts, for tests that need ids,
    // velocities or contact points.
    std::vector<ContactEvent> contactLog;

    // Reads the events inside the loop, after each single tick, because the tests rely on one line
    // per event per tick. A tick run by calling world.Step directly would be missing both from the
    // records and from the tick number.
    void Step(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            world.Step(kTick);
            ++tick;
            for (const TriggerEvent& e : world.TriggerEvents())
                triggers.push_back(fmt::format("{}:{}:{}-{}", tick, PhaseName(e.phase), e.trigger, e.other));
            for (const ContactEvent& e : world.ContactEvents()) {
                contacts.push_back(fmt::format("{}:{}:{}-{}", tick, PhaseName(e.phase), e.a, e.b));
                contactLog.push_back(e);
            }
        }
    }
    // Rounds instead of truncating: 0.6 s over 0.02 s may come out just below 30 in floating
    // point, and a plain cast would then lose a tick.
    void Simulate(float seconds) { Step(static_cast<int>(std::lround(seconds / kTick))); }

    // Searches with a colon on both sides, so the phase has to match as a whole field and not as
    // part of some other text.
    [[nodiscard]] int Count(const std::vector<std::string>& lines, const std::string& phase) const {
        int n = 0;
        for (const auto& l : lines)
            if (l.find(":" + phase + ":") != std::string::npos)
                ++n;
        return n;
    }
    // std::stoi stops at the first character that is no digit, so "36:enter:4-5" gives 36. Without
    // a matching line the result is -1, which lies below every real tick.
    [[nodiscard]] int FirstTick(const std::vector<std::string>& lines, const std::string& phase) const {
        for (const auto& l : lines)
            if (l.find(":" + phase + ":") != std::string::npos)
                return std::stoi(l);
        return -1;
    }

    // Makes a ball of radius 0.5 without gravity, so it flies straight at a steady speed and a
    // test can work out the tick of a crossing. The collider's id is passed back through the
    // optional pointer.
    BodyId MovingBall(glm::vec3 from, glm::vec3 velocity, ColliderId* collider = nullptr, int layer = 0) {
        const BodyId b = DynamicBody(ShapeDesc::Sphere(0.5f), from, 1.f, layer, collider);
        world.SetUseGravity(b, false);
        world.SetVelocity(b, velocity);
        return b;
    }
};

TEST_F(Events, BodyPassingThroughATriggerEntersStaysAndExitsOnce) {
    const ColliderId volume = Trigger({0.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
    ColliderId ball = kNoId;
    MovingBall({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f}, &ball);
    // Two seconds at 5 m/s take the centre from x = -5 to x = 5, well clear of the volume on the
    // far side.
    Simulate(2.f);
    const std::string pair = fmt::format("{}-{}", volume, ball);

    ASSERT_EQ(Count(triggers, "enter"), 1);
    ASSERT_EQ(Count(triggers, "exit"), 1);
    EXPECT_NE(triggers.front().find("enter:" + pair), std::string::npos);
    // The ball's surface crosses x = -1 after 0.7 s (tick 35) and leaves x = +1 after 1.3 s (tick 65);
    // events may come one tick late because contacts are found at the start of a tick.
    const int enter = FirstTick(triggers, "enter");
    // To leave, the centre must reach 1.5, half the volume plus the radius. That is 6.5 m at 5
    // m/s, or 1.3 s.
    const int exit = FirstTick(triggers, "exit");
    EXPECT_GE(enter, 35);
    EXPECT_LE(enter, 37);
    EXPECT_GE(exit, 65);
    EXPECT_LE(exit, 67);
    // The enter and exit ticks carry no stay of their own: entering at 36 and leaving at 66 gives
    // 29 stays, for ticks 37 to 65.
    EXPECT_EQ(Count(triggers, "stay"), exit - enter - 1) << "stay runs every tick in between";
    EXPECT_FALSE(world.IsTriggerOverlapping(volume, ball));
}

// Two boxes on one body are two pairs with the volume, so each gets its own entry and exit instead
// of one for the body.
TEST_F(Events, EachColliderOfACompoundBodyEntersOnItsOwn) {
    const ColliderId volume = Trigger({0.f, 0.f, 0.f}, {2.f, 4.f, 2.f});
    BodyDesc b;
    b.pose.position = {-6.f, 0.f, 0.f};
    b.useGravity = false;
    b.velocity = {4.f, 0.f, 0.f};
    const BodyId car = world.CreateBody(b);
    ColliderDesc front;
    front.body = car;
    front.shape = ShapeDesc::Box({1.f, 1.f, 1.f});
    front.pose.position = {1.f, 0.f, 0.f};
    // The copy keeps the body and the shape, so the position is all that differs.
    ColliderDesc back = front;
    back.pose.position = {-1.f, 0.f, 0.f};
    const ColliderId f = world.CreateCollider(front);
    const ColliderId r = world.CreateCollider(back);
    // Four seconds at 4 m/s bring the body to x = 10. The back box then ends at 8.5, far past the
    // volume's face at x = 1, so both exits have been sent.
    Simulate(4.f);
    EXPECT_EQ(Count(triggers, "enter"), 2);
    EXPECT_EQ(Count(triggers, "exit"), 2);
    // The front collider arrives first (0.5 m / 4 m/s = 12.5 ticks earlier).
    EXPECT_NE(triggers.front().find(fmt::format("enter:{}-{}", volume, f)), std::string::npos);
    // Looked for anywhere in the list, since stay lines of the front box may stand before it.
    EXPECT_NE(std::find_if(triggers.begin(), triggers.end(),
                           [&](const std::string& l) {
                               return l.find(fmt::format("enter:{}-{}", volume, r)) != std::string::npos;
                           }),
              triggers.end());
}

// Both volumes fill the same space and the balls come from opposite sides at equal distance and
// speed, so the four entries fall together and their order shows the sorting: by trigger first,
// then by the other collider.
TEST_F(Events, EventsOfOneTickAreSortedByColliderIds) {
    const ColliderId t1 = Trigger({0.f, 0.f, 0.f}, {3.f, 3.f, 3.f});
    const ColliderId t2 = Trigger({0.f, 0.f, 0.f}, {3.f, 3.f, 3.f});
    ColliderId b1 = kNoId;
    ColliderId b2 = kNoId;
    MovingBall({0.f, 0.f, -3.f}, {0.f, 0.f, 5.f}, &b1);
    MovingBall({0.f, 0.f, 3.f}, {0.f, 0.f, -5.f}, &b2);
    Simulate(0.5f);
    std::vector<std::string> enters;
    // Cuts off the tick number in front, so the comparison depends on the order and not on the
    // exact tick.
    for (const auto& l : triggers)
        if (l.find(":enter:") != std::string::npos)
            enters.push_back(l.substr(l.find("enter")));
    const std::vector<std::string> expected = {
        fmt::format("enter:{}-{}", t1, b1), fmt::format("enter:{}-{}", t1, b2),
        fmt::format("enter:{}-{}", t2, b1), fmt::format("enter:{}-{}", t2, b2)};
    EXPECT_EQ(enters, expected);
}

TEST_F(Events, ASleepingBodyStaysInItsVolume) {
    Ground();
    const ColliderId volume = Trigger({0.f, 1.f, 0.f}, {6.f, 2.f, 6.f});
    ColliderId box = kNoId;
    // The box starts 0.1 m above the ground and inside the volume, so its entry comes early and
    // the rest of the run is stays.
    const BodyId body = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 0.6f, 0.f}, 1.f, 0, &box);
    Simulate(5.f);
    // Must hold before the next second is run, or the count of stays would say nothing about
    // sleeping bodies.
    ASSERT_TRUE(world.IsSleeping(body));
    const int stays = Count(triggers, "stay");
    Simulate(1.f);
    // One second is 50 ticks, hence 50 more stays on top of those counted before.
    EXPECT_EQ(Count(triggers, "stay"), stays + 50) << "stay every tick, asleep or not";
    EXPECT_EQ(Count(triggers, "exit"), 0);
    EXPECT_TRUE(world.IsTriggerOverlapping(volume, box));
}

TEST_F(Events, RemovingAColliderInsideAVolumeSendsNoExit) {
    const ColliderId volume = Trigger({0.f, 0.f, 0.f}, {4.f, 4.f, 4.f});
    ColliderId ball = kNoId;
    const BodyId body = MovingBall({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, &ball);
    Step(3);
    ASSERT_EQ(Count(triggers, "enter"), 1);
    // Removes just the collider. The body lives on and carries the new collider below.
    world.DestroyCollider(ball);
    Step(3);
    EXPECT_EQ(Count(triggers, "exit"), 0);
    EXPECT_FALSE(world.IsTriggerOverlapping(volume, ball));
    // A new collider in the same place is a new pair with its own entry.
    ColliderDesc again;
    again.body = body;
    again.shape = ShapeDesc::Sphere(0.5f);
    const ColliderId second = world.CreateCollider(again);
    Step(2);
    // A running total: the first ball's entry and the second one's.
    EXPECT_EQ(Count(triggers, "enter"), 2);
    EXPECT_TRUE(world.IsTriggerOverlapping(volume, second));
}

TEST_F(Events, StaticCollidersInsideStaticVolumesAreNoPairs) {
    // Reaches 5 m to each side, so both boxes below lie wholly inside it. The one without a body
    // makes no pair; the one on a kinematic body does.
    Trigger({0.f, 0.f, 0.f}, {10.f, 10.f, 10.f});
    StaticBox({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    BodyDesc kd;
    kd.isKinematic = true;
    kd.pose.position = {2.f, 0.f, 0.f};
    const BodyId kin = world.CreateBody(kd);
    ColliderDesc kc;
    kc.body = kin;
    kc.shape = ShapeDesc::Box({1.f, 1.f, 1.f});
    const ColliderId kinCollider = world.CreateCollider(kc);
    Step(3);
    ASSERT_EQ(Count(triggers, "enter"), 1) << "only the kinematic body's collider";
    // Checks the second half of the pair alone, as the volume's id was not kept.
    EXPECT_NE(triggers.front().find(fmt::format("-{}", kinCollider)), std::string::npos);
    EXPECT_TRUE(contacts.empty()) << "kinematic against static makes no contact";
}

// Here the trigger moves and the wall stands still. The event still names the trigger first,
// although the wall's collider was created earlier.
TEST_F(Events, TriggerOnAMovingBodyFollowsIt) {
    const ColliderId wall = StaticBox({10.f, 0.f, 0.f}, {1.f, 4.f, 4.f});
    BodyDesc b;
    b.useGravity = false;
    b.velocity = {5.f, 0.f, 0.f};
    const BodyId body = world.CreateBody(b);
    ColliderDesc sensor;
    sensor.body = body;
    sensor.isTrigger = true;
    sensor.shape = ShapeDesc::Sphere(1.f);
    sensor.pose.position = {1.f, 0.f, 0.f};
    const ColliderId s = world.CreateCollider(sensor);
    Simulate(1.f);
    EXPECT_TRUE(triggers.empty());
    // The sensor sits 1 m ahead of the body with a radius of 1 m, so it reaches 2 m ahead: 9.5 - 2
    // = 7.5 m at 5 m/s is 1.5 s, or tick 75. The run ends at tick 80.
    Simulate(0.6f);  // the sensor's surface reaches x = 9.5 when the body is at 7.5, after 1.5 s
    ASSERT_EQ(Count(triggers, "enter"), 1);
    EXPECT_NE(triggers.front().find(fmt::format("enter:{}-{}", s, wall)), std::string::npos);
    EXPECT_GE(FirstTick(triggers, "enter"), 75);
    EXPECT_LE(FirstTick(triggers, "enter"), 77);
    EXPECT_NEAR(world.GetColliderWorldPose(s).position.x, world.GetBodyPose(body).position.x + 1.f, 1e-4f);
    EXPECT_TRUE(contacts.empty()) << "a trigger has no contact response";
    // The speed is unchanged after meeting the wall, so the overlap did not push the body.
    EXPECT_NEAR(world.GetVelocity(body).x, 5.f, 1e-4f);
}

TEST_F(Events, DeclaredOverlapsHoldUntilDeclaredOverOrRealOnesEnd) {
    const ColliderId volume = Trigger({0.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
    ColliderId ball = kNoId;
    const BodyId body = MovingBall({-20.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, &ball);

    TriggerEvent e;
    // The declared entry is handed back through the pointer and not sent by a later tick, which is
    // why the count of entries is still 0 further down.
    ASSERT_TRUE(world.ForceTriggerOverlap(ball, volume, true, &e));
    EXPECT_EQ(e.phase, PairPhase::Enter);
    EXPECT_EQ(e.trigger, volume);
    EXPECT_EQ(e.other, ball);
    EXPECT_FALSE(world.ForceTriggerOverlap(ball, volume, true)) << "already inside";
    Step(5);
    EXPECT_EQ(Count(triggers, "stay"), 5);
    EXPECT_EQ(Count(triggers, "exit"), 0) << "the declared overlap holds though the shapes are apart";

    // Really driving in and out: no second entry, one exit when it leaves.
    world.SetVelocity(body, {10.f, 0.f, 0.f});
    // Four seconds at 10 m/s carry the ball from x = -20 to x = 20, right through the volume. The
    // real departure ends the declared overlap.
    Simulate(4.f);
    EXPECT_EQ(Count(triggers, "enter"), 0);
    EXPECT_EQ(Count(triggers, "exit"), 1);

    // Declared outside while still overlapping: no entry until it has really left and come back.
    world.SetBodyPose(body, Pose{{0.f, 0.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f)});
    // Without this the ball would keep its 10 m/s and drift out of the volume again.
    world.SetVelocity(body, {0.f, 0.f, 0.f});
    Step(2);
    ASSERT_EQ(Count(triggers, "enter"), 1);
    ASSERT_TRUE(world.ForceTriggerOverlap(ball, volume, false, &e));
    EXPECT_EQ(e.phase, PairPhase::Exit);
    Step(5);
    EXPECT_EQ(Count(triggers, "enter"), 1);
    EXPECT_FALSE(world.IsTriggerOverlapping(volume, ball));
    world.SetBodyPose(body, Pose{{-20.f, 0.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f)});
    // These ticks let the world see the ball outside before it is put back, which is what makes
    // the next entry count as new.
    Step(2);
    world.SetBodyPose(body, Pose{{0.f, 0.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f)});
    Step(2);
    EXPECT_EQ(Count(triggers, "enter"), 2);
    EXPECT_EQ(Count(triggers, "exit"), 1) << "a declared exit is not reported again by the tick";
}

TEST_F(Events, LayerMatrixDecidesWhatCollides) {
    world.SetLayerCollision(8, 9, false);
    // Set as (8, 9) and read as (9, 8): the matrix is symmetric.
    EXPECT_FALSE(world.GetLayerCollision(9, 8));
    Ground(9);
    const BodyId ghostBall = DynamicBody(ShapeDesc::Sphere(0.5f), {0.f, 2.f, 0.f}, 1.f, 8);
    const BodyId solidBall = DynamicBody(ShapeDesc::Sphere(0.5f), {3.f, 2.f, 0.f}, 1.f, 0);
    const ColliderId volume = Trigger({0.f, 0.f, 0.f}, {10.f, 10.f, 10.f}, 9);
    Simulate(1.f);
    // One second of free fall is about 4.9 m, so from y = 2 the ball gets to about -2.9.
    EXPECT_LT(world.GetBodyPose(ghostBall).position.y, -1.f) << "layer 8 falls through the layer 9 ground";
    EXPECT_NEAR(world.GetBodyPose(solidBall).position.y, 0.5f, 0.05f);
    EXPECT_EQ(Count(triggers, "enter"), 1) << "only the layer 0 ball overlaps the layer 9 volume";
    EXPECT_NE(triggers.front().find(fmt::format("enter:{}-", volume)), std::string::npos);

    // Changing the matrix at run time affects pairs already under way.
    world.SetLayerCollision(0, 9, false);
    Simulate(1.f);
    EXPECT_LT(world.GetBodyPose(solidBall).position.y, 0.f);
}

TEST_F(Events, CompoundChildrenCollideByTheirOwnLayers) {
    world.SetLayerCollision(8, 9, false);
    const ColliderId ground = Ground(9);
    BodyDesc b;
    b.pose.position = {0.f, 1.f, 0.f};
    // The child that lands is 2 m to the side of the body's origin, so without frozen rotation the
    // body would tip over instead of coming straight down.
    b.constraints = kFreezeRotation;
    const BodyId body = world.CreateBody(b);
    ColliderDesc low;  // on layer 8: passes through the ground
    low.body = body;
    low.layer = 8;
    low.shape = ShapeDesc::Box({1.f, 1.f, 1.f});
    low.pose.position = {0.f, -1.f, 0.f};
    ColliderDesc high = low;  // on layer 0: lands on it
    high.layer = 0;
    high.pose.position = {2.f, 0.f, 0.f};
    const ColliderId lowId = world.CreateCollider(low);
    const ColliderId highId = world.CreateCollider(high);
    Simulate(2.f);
    // The high child's underside starts at 0.5, so the body drops 0.5 m from y = 1. The low child
    // is then sunk in the ground from -1 to 0, without a contact.
    EXPECT_NEAR(world.GetBodyPose(body).position.y, 0.5f, 0.05f) << "resting on the layer 0 child";
    bool lowTouched = false;
    bool highTouched = false;
    // Accepts the ids in either order, so the check does not depend on which collider is reported
    // as a.
    for (const ContactEvent& e : contactLog) {
        lowTouched |= e.a == lowId || e.b == lowId;
        highTouched |= (e.a == highId && e.b == ground) || (e.b == highId && e.a == ground);
    }
    EXPECT_FALSE(lowTouched);
    EXPECT_TRUE(highTouched);
}

TEST_F(Events, LandingBoxReportsContactWithImpactVelocity) {
    const ColliderId ground = Ground();
    ColliderId box = kNoId;
    // The underside starts 5 m up: the fall takes about 1.01 s and ends at sqrt(2 * 9.81 * 5),
    // about 9.9 m/s. Of the 75 ticks some 24 remain for stays, hence the bound of 20 below.
    const BodyId body = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 5.5f, 0.f}, 2.f, 0, &box);
    Simulate(1.5f);
    ASSERT_EQ(Count(contacts, "enter"), 1);
    const ContactEvent& enter = contactLog.front();
    EXPECT_EQ(enter.a, ground);
    EXPECT_EQ(enter.b, box);
    // The ground is a collider without a body, so its side of the event carries no body id.
    EXPECT_EQ(enter.bodyA, kNoId);
    EXPECT_EQ(enter.bodyB, body);
    // Falling 5 m: about 9.9 m/s downwards; a's velocity minus b's is upward.
    EXPECT_NEAR(enter.relativeVelocity.y, 9.9f, 0.4f);
    ASSERT_FALSE(enter.points.empty());
    EXPECT_NEAR(enter.points[0].normal.y, -1.f, 1e-3f) << "from b (the box) towards a (the ground)";
    EXPECT_NEAR(enter.points[0].point.y, 0.f, 0.1f);
    EXPECT_GT(Count(contacts, "stay"), 20);
    EXPECT_EQ(Count(contacts, "exit"), 0);

    world.SetBodyPose(body, Pose{{0.f, 20.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f)});
    Step(2);
    EXPECT_EQ(Count(contacts, "exit"), 1);
}

TEST_F(Events, BoxRestsOnATriangleMesh) {
    auto mesh = std::make_shared<MeshData>();
    mesh->vertices = {{-10.f, 0.f, -10.f}, {10.f, 0.f, -10.f}, {10.f, 0.f, 10.f}, {-10.f, 0.f, 10.f}};
    // Both triangles are wound so that their normals point up, towards the box.
    mesh->indices = {0, 2, 1, 0, 3, 2};
    ColliderDesc d;
    d.shape = ShapeDesc::Mesh(mesh);
    const ColliderId floor = world.CreateCollider(d);
    ASSERT_NE(floor, kNoId);
    const BodyId box = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 2.f, 0.f});
    Simulate(2.f);
    EXPECT_NEAR(world.GetBodyPose(box).position.y, 0.5f, 0.05f);
    // The box lands across the diagonal shared by the two triangles, yet this is one entry: events
    // go by pairs of colliders, not by triangles.
    EXPECT_EQ(Count(contacts, "enter"), 1);
}

}  // namespace
}  // namespace engine::test
