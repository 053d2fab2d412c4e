/*
 * Runs the physics components inside a real engine and checks what scripts see of them: callbacks,
 * query results, transforms and velocities. The fixture owns an Engine and a log; tests build
 * objects with its helpers, let time pass with Advance or Frames, then count log lines or compare
 * results with values worked out by hand. A tick lasts 0.02 s and a frame 1/60 s, so two frames
 * hold at least one tick and a second holds 50. The car tests add a four-wheeled vehicle driven by
 * a controller behaviour.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/reflect.hpp"

namespace engine::test {
namespace {

constexpr float kG = 9.81f;
constexpr float kTwoPi = 6.28318530718f;

/// Writes every trigger and collision callback it receives as "object:kind:other".
class Recorder : public Behaviour {
public:
    explicit Recorder(std::vector<std::string>& log) : log_(&log) {}
    void OnTriggerEnter(Collider& other) override { Write("enter", other); }
    void OnTriggerStay(Collider& other) override { Write("stay", other); }
    void OnTriggerExit(Collider& other) override { Write("exit", other); }
    void OnCollisionEnter(const Collision& c) override {
        Write("hit", *c.collider);
        // Kept because tests look at the impact after the tick that reported it. The exit callback
        // leaves it alone, so it still describes the last hit once the contact has ended.
        lastCollision = c;
    }
    void OnCollisionExit(const Collision& c) override { Write("unhit", *c.collider); }

    Collision lastCollision;

private:
    // The first name is the object that carries the recorder, the last is the other collider's
    // object. A body without a collider of its own therefore logs Car:enter:Gate, while the gate,
    // met by the car's child collider, logs Gate:enter:Shell.
    void Write(const char* kind, const Collider& other) {
        log_->push_back(gameObject().name + ":" + kind + ":" + other.gameObject().name);
    }
    std::vector<std::string>* log_;
};

class Components : public ::testing::Test {
protected:
    Engine engine;
    std::vector<std::string> log;

    [[nodiscard]] int Count(const std::string& line) const {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    // The position is in world space even under a parent: a child placed at -10 under a car at -10
    // sits on its parent. Refresh comes last because the fields are written after the collider was
    // added, and a static collider takes field changes only when refreshed or moved.
    GameObject& Box(const std::string& name, glm::vec3 position, glm::vec3 size, bool trigger = false,
                    Transform* parent = nullptr) {
        GameObject& o = GameObject::Create(name, parent);
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        box.Refresh();
        return o;
    }
    // Colliders on this object, and those on its children without a nearer body, become parts of
    // the new body. They may be added before or after it.
    Rigidbody& Body(GameObject& o, float mass = 1.f, bool gravity = true) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        rb.SetUseGravity(gravity);
        return rb;
    }
    PhysicsWorld& World() { return Physics::World(); }
};

// A moving child collider crosses a trigger. The shell hears it as the collider's object and the
// car as the object of the body, though the car has no collider itself. Gate, shell and car each
// get one enter and one exit, however many ticks lie between.
TEST_F(Components, CarDrivingThroughAVolumeEntersAndLeavesOnce) {
    GameObject& gate = Box("Gate", {0.f, 0.f, 0.f}, {2.f, 4.f, 4.f}, true);
    gate.AddComponent<Recorder>(log);
    GameObject& car = GameObject::Create("Car");
    car.transform().SetPosition({-10.f, 0.f, 0.f});
    Rigidbody& rb = Body(car, 1000.f, false);
    car.AddComponent<Recorder>(log);
    GameObject& shell = Box("Shell", {-10.f, 0.f, 0.f}, {2.f, 1.f, 1.f}, false, &car.transform());
    shell.AddComponent<Recorder>(log);
    ASSERT_EQ(shell.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);
    rb.SetVelocity({10.f, 0.f, 0.f});

    engine.Advance(2.f);
    EXPECT_NEAR(car.transform().position().x, 10.f, 0.2f) << "the body drove its transform";
    for (const char* line : {"Gate:enter:Shell", "Shell:enter:Gate", "Car:enter:Gate", "Gate:exit:Shell",
                             "Shell:exit:Gate", "Car:exit:Gate"})
        EXPECT_EQ(Count(line), 1) << line;
    // Overlapping from x = -2 to x = 2 of the shell's centre: 0.4 s, about 20 ticks.
    EXPECT_GE(Count("Gate:stay:Shell"), 17);
    EXPECT_LE(Count("Gate:stay:Shell"), 21);
    EXPECT_EQ(Count("Car:stay:Gate"), Count("Gate:stay:Shell"));
    const auto enter = std::find(log.begin(), log.end(), "Gate:enter:Shell");
    const auto exit = std::find(log.begin(), log.end(), "Gate:exit:Shell");
    EXPECT_LT(enter, exit);
}

// Switching a collider off inside a trigger drops the pair silently instead of reporting an exit.
// Because the pair is forgotten, switching it back on counts as a new entry, which brings the
// total to 2.
TEST_F(Components, DeactivatedObjectLeavesWithoutAnExit) {
    GameObject& gate = Box("Gate", {0.f, 0.f, 0.f}, {4.f, 4.f, 4.f}, true);
    gate.AddComponent<Recorder>(log);
    GameObject& car = Box("Car", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    Body(car, 1.f, false);
    engine.Advance(0.2f);
    ASSERT_EQ(Count("Gate:enter:Car"), 1);
    car.SetActive(false);
    engine.Advance(0.5f);
    EXPECT_EQ(Count("Gate:exit:Car"), 0);
    const int stays = Count("Gate:stay:Car");
    engine.Advance(0.2f);
    EXPECT_EQ(Count("Gate:stay:Car"), stays) << "no longer inside";
    car.SetActive(true);
    engine.Advance(0.2f);
    EXPECT_EQ(Count("Gate:enter:Car"), 2) << "back in the world, it enters again";
}

// A scripted entry marks the pair as inside without any overlap: the player stands 30 m away and
// still gets stays. From then on the declared state rules, so a real overlap adds no second enter,
// and a scripted exit is not undone by the overlap that remains.
TEST_F(Components, ScriptedEntryNeedsNoMovementAndIsNotRepeated) {
    GameObject& volume = Box("Volume", {0.f, 0.f, 0.f}, {4.f, 4.f, 4.f}, true);
    volume.AddComponent<Recorder>(log);
    GameObject& player = Box("Player", {30.f, 0.f, 0.f}, {1.f, 2.f, 1.f});
    Rigidbody& rb = Body(player, 70.f, false);
    rb.SetKinematic(true);
    player.AddComponent<Recorder>(log);
    auto& pc = *player.GetComponent<BoxCollider>();
    auto& vc = *volume.GetComponent<BoxCollider>();

    EXPECT_TRUE(Physics::SimulateTriggerEnter(pc, vc));
    EXPECT_EQ(Count("Volume:enter:Player"), 1) << "delivered at once";
    EXPECT_EQ(Count("Player:enter:Volume"), 1);
    EXPECT_FALSE(Physics::SimulateTriggerEnter(pc, vc));
    engine.Advance(0.5f);
    EXPECT_EQ(Count("Volume:exit:Player"), 0);
    EXPECT_GT(Count("Volume:stay:Player"), 20);

    player.transform().SetPosition({0.f, 0.f, 0.f});  // really walks in now
    engine.Advance(0.5f);
    EXPECT_EQ(Count("Volume:enter:Player"), 1) << "no second entry";
    EXPECT_TRUE(Physics::SimulateTriggerExit(pc, vc));
    EXPECT_EQ(Count("Volume:exit:Player"), 1);
    engine.Advance(0.5f);
    EXPECT_EQ(Count("Volume:enter:Player"), 1) << "still overlapping, but declared out";

    LogCapture capture;
    auto& plain = Box("Plain", {50.f, 0.f, 0.f}, {1.f, 1.f, 1.f}).AddComponent<Recorder>(log);
    EXPECT_FALSE(Physics::SimulateTriggerEnter(pc, *plain.gameObject().GetComponent<BoxCollider>()));
    EXPECT_TRUE(capture.Contains("neither"));
}

// The wall is turned by 45 degrees so that its broad face meets the ray squarely. Its centre is
// 9.2 m out and half its thickness is 0.2 m, which puts the near face at 9.0 m, right at the ray's
// limit. The direction (1, 0, 1) is not of unit length, yet the distance comes back in metres.
TEST_F(Components, RayFromTheDeliveryPointIsBlockedWithinNineMetres) {
    const glm::vec3 origin(0.f, 0.5f, 0.f);
    const glm::vec3 diagonal = glm::normalize(glm::vec3(1.f, 0.f, 1.f));
    const glm::quat facing = glm::angleAxis(glm::radians(45.f), glm::vec3(0.f, 1.f, 0.f));
    GameObject& wall = Box("Wall", origin + diagonal * 9.2f, {8.f, 4.f, 0.4f});
    wall.transform().SetRotation(facing);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(origin, glm::vec3(1.f, 0.f, 1.f), hit, 9.f));
    EXPECT_EQ(hit.gameObject(), &wall);
    EXPECT_EQ(hit.transform(), &wall.transform());
    EXPECT_NEAR(hit.distance, 9.f, 1e-3f);
    // Moved back to 9.5 m (by its transform, between ticks) the wall no longer blocks.
    wall.transform().SetPosition(origin + diagonal * 9.7f);
    engine.Frames(1);
    EXPECT_FALSE(Physics::Raycast(origin, glm::vec3(1.f, 0.f, 1.f), 9.f));
    EXPECT_TRUE(Physics::Raycast(origin, glm::vec3(1.f, 0.f, 1.f), 9.6f));
}

// Along +x the zone covers 1.5 to 2.5, the near box 3.5 to 4.5 and the far box 7.5 to 8.5. A
// masked ray passes through nearer boxes on other layers, and triggers count only when the last
// argument asks for them.
TEST_F(Components, QueriesHonourLayerMasksAndSkipTriggers) {
    GameObject& near = Box("Near", {4.f, 0.f, 0.f}, {1.f, 2.f, 2.f});
    near.layer = 9;
    GameObject& far = Box("Far", {8.f, 0.f, 0.f}, {1.f, 2.f, 2.f});
    far.layer = 10;
    GameObject& zone = Box("Zone", {2.f, 0.f, 0.f}, {1.f, 2.f, 2.f}, true);
    engine.Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, hit));
    EXPECT_EQ(hit.gameObject(), &near) << "the layer change reached the world";
    ASSERT_TRUE(Physics::Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, hit, Physics::kInfinity, 1u << 10));
    EXPECT_EQ(hit.gameObject(), &far);
    EXPECT_FALSE(Physics::Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, hit, Physics::kInfinity, 1u << 11));
    ASSERT_TRUE(
        Physics::Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, hit, Physics::kInfinity, kAllLayers, true));
    EXPECT_EQ(hit.gameObject(), &zone);
    EXPECT_EQ(Physics::RaycastAll({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}).size(), 2u);

    // The sphere spans x = 1.5 to 4.5: it reaches the near box and the zone but ends 3 m short of
    // the far box.
    const auto around = Physics::OverlapSphere({3.f, 0.f, 0.f}, 1.5f);
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(&around[0]->gameObject(), &near);
    EXPECT_EQ(Physics::OverlapSphere({3.f, 0.f, 0.f}, 1.5f, kAllLayers, true).size(), 2u);
    EXPECT_TRUE(Physics::OverlapSphere({3.f, 0.f, 0.f}, 1.5f, 1u << 10).empty());
    ASSERT_TRUE(Physics::SphereCast({0.f, 0.f, 0.f}, 0.5f, {1.f, 0.f, 0.f}, hit, 20.f, 1u << 10));
    EXPECT_EQ(hit.gameObject(), &far);
    // A swept sphere reports how far its centre travels: the far box's front at 7.5 less the
    // radius of 0.5 gives 7.0.
    EXPECT_NEAR(hit.distance, 7.f, 0.02f);
}

// Transform and body follow each other both ways: simulation writes the transform, and a transform
// set by a script moves the body. A dynamic body jumps and keeps its velocity, while a kinematic
// one gains a velocity from the move, which lets it carry what stands on it.
TEST_F(Components, TransformsAndBodiesFollowEachOther) {
    Box("Ground", {0.f, -0.5f, 0.f}, {100.f, 1.f, 100.f});
    GameObject& ball = GameObject::Create("Ball");
    ball.transform().SetPosition({0.f, 20.f, 0.f});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    Rigidbody& rb = Body(ball);
    engine.Advance(1.f);
    EXPECT_NEAR(ball.transform().position().y, 20.f - 0.5f * kG * 1.f, 0.2f)
        << "falling writes the transform";
    const float speed = rb.velocity().y;

    // Teleported by its transform: the body jumps and keeps its velocity.
    ball.transform().SetPosition({5.f, 30.f, 0.f});
    engine.Frames(2);  // at least one physics tick
    EXPECT_NEAR(rb.position().x, 5.f, 1e-4f);
    EXPECT_GT(rb.position().y, 29.5f);
    // Two frames last 0.033 s and may hold one tick or two, so gravity has acted for 0.02 or 0.04
    // s. The midpoint of 0.03 s is at most 0.1 m/s off, which the tolerance covers.
    EXPECT_NEAR(rb.velocity().y, speed - kG * 0.03f, 0.15f);

    // A kinematic platform animated by its transform carries what stands on it.
    GameObject& lift = Box("Lift", {20.f, 0.5f, 0.f}, {4.f, 1.f, 4.f});
    Rigidbody& liftBody = Body(lift);
    liftBody.SetKinematic(true);
    GameObject& crate = Box("Crate", {20.f, 1.5f, 0.f}, {1.f, 1.f, 1.f});
    Body(crate, 10.f);
    engine.Advance(0.5f);
    for (int i = 0; i < 60; ++i) {
        lift.transform().SetPosition(lift.transform().position() + glm::vec3(0.f, 1.f / 60.f, 0.f));
        engine.Frames(1);
    }
    EXPECT_NEAR(lift.transform().position().y, 1.5f, 1e-4f);
    EXPECT_NEAR(crate.transform().position().y, 2.5f, 0.06f) << "lifted by a metre";
    EXPECT_GT(liftBody.velocity().y, 0.5f) << "moved by its transform, it moves with a velocity";
}

// A collider belongs to the closest body on its own object or above it. Before any body exists the
// boxes are static; a body on the root then takes the cab and, through it, the bed, whereas the
// trailer's own body claims the trailer.
TEST_F(Components, ChildCollidersJoinTheNearestBodyAbove) {
    GameObject& root = GameObject::Create("Truck");
    root.transform().SetPosition({0.f, 10.f, 0.f});
    GameObject& cab = Box("Cab", {0.f, 10.f, 2.f}, {2.f, 2.f, 2.f}, false, &root.transform());
    cab.layer = 8;
    cab.tag = "Cab";
    GameObject& bed = Box("Bed", {0.f, 10.f, -2.f}, {2.f, 1.f, 4.f}, false, &cab.transform());
    GameObject& trailer = Box("Trailer", {0.f, 10.f, -8.f}, {2.f, 2.f, 6.f}, false, &root.transform());
    engine.Frames(1);
    EXPECT_EQ(cab.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr) << "static until a body arrives";

    Rigidbody& truck = Body(root, 3000.f, false);
    Rigidbody& trailerBody = Body(trailer, 1000.f, false);
    engine.Frames(1);
    EXPECT_EQ(cab.GetComponent<BoxCollider>()->attachedRigidbody(), &truck);
    EXPECT_EQ(bed.GetComponent<BoxCollider>()->attachedRigidbody(), &truck) << "a grandchild too";
    EXPECT_EQ(trailer.GetComponent<BoxCollider>()->attachedRigidbody(), &trailerBody);
    // Cab 8 m³ and bed 8 m³: the centre of mass lies between them, at z = 0 in the truck's frame.
    EXPECT_NEAR(truck.centerOfMass().z, 0.f, 1e-3f);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.f, 30.f, 2.f}, {0.f, -1.f, 0.f}, hit));
    EXPECT_EQ(hit.gameObject(), &cab);
    EXPECT_EQ(hit.rigidbody, &truck);
    // gameObject names the collider's object, but transform is that of the body above it; without
    // a body it is the collider's own.
    EXPECT_EQ(hit.transform(), &root.transform());
    EXPECT_TRUE(hit.collider->CompareTag("Cab"));
    EXPECT_FALSE(Physics::Raycast({0.f, 30.f, 2.f}, {0.f, -1.f, 0.f}, hit, 50.f, 1u << 0))
        << "the cab is on 8";

    // Pushing the truck moves its children with it.
    truck.SetVelocity({2.f, 0.f, 0.f});
    engine.Advance(1.f);
    EXPECT_NEAR(bed.transform().position().x, 2.f, 0.05f);
    EXPECT_NEAR(trailer.transform().position().x, 2.f, 0.05f) << "carried by its parent's transform";

    // Without its body, the truck's colliders are static again.
    Destroy(truck);
    engine.Frames(1);
    EXPECT_EQ(cab.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    ASSERT_TRUE(Physics::Raycast({bed.transform().position().x, 30.f, -2.f}, {0.f, -1.f, 0.f}, hit));
    EXPECT_EQ(hit.gameObject(), &bed);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

// Fields written without a setter are taken at the next tick for a body and its colliders, but for
// a static collider only at its next refresh or move. The ball shows which values count: its
// centre rests one radius above the floor's top at y = 0.
TEST_F(Components, ChangedFieldsReachTheWorld) {
    GameObject& floor = Box("Floor", {0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f});
    GameObject& ball = GameObject::Create("Ball");
    ball.transform().SetPosition({0.f, 3.f, 0.f});
    auto& sphere = ball.AddComponent<SphereCollider>();
    Rigidbody& rb = Body(ball);
    engine.Advance(2.f);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f) << "resting on the floor";

    // Written straight into the fields, picked up at the next tick.
    sphere.radius = 1.f;
    engine.Advance(1.f);
    EXPECT_NEAR(ball.transform().position().y, 1.f, 0.05f);
    // A static collider's fields are taken when it is refreshed (or moved).
    floor.GetComponent<BoxCollider>()->isTrigger = true;
    floor.GetComponent<BoxCollider>()->Refresh();
    engine.Advance(1.f);
    EXPECT_LT(ball.transform().position().y, -1.f) << "the floor became a volume";

    rb.isKinematic = true;
    // Lets a tick pick up the kinematic flag before the height is recorded; otherwise the ball
    // could still fall after the reading.
    engine.Frames(2);
    const float y = ball.transform().position().y;
    engine.Advance(0.5f);
    EXPECT_FLOAT_EQ(ball.transform().position().y, y) << "kinematic now";
    rb.isKinematic = false;
    rb.useGravity = false;
    rb.drag = 10.f;
    rb.SetVelocity({0.f, 0.f, 10.f});
    engine.Frames(2);
    // One tick of drag 10 divides the speed by 1 + 10 × 0.02 = 1.2, from 10 to 8.33. A second tick
    // may fit into the two frames and lower it further, hence an upper bound.
    EXPECT_LT(rb.velocity().z, 10.f / (1.f + 10.f * 0.02f) + 1e-3f) << "drag applied";
    EXPECT_NEAR(rb.velocity().y, 0.f, 1e-4f);

    // Scripts and tools set fields by name; they reach the world the same way.
    const FieldInfo* drag = rb.Type().FindField("drag");
    ASSERT_NE(drag, nullptr);
    ASSERT_TRUE(drag->set(rb, Value(0.01)));
    engine.Frames(2);
    EXPECT_FLOAT_EQ(World().GetDrag(rb.id()), 0.01f);
    EXPECT_EQ(ToText(rb.Type().FindField("isKinematic")->get(rb)), "false");
}

TEST_F(Components, CollisionsReachBothSidesWithTheImpact) {
    GameObject& ground = Box("Ground", {0.f, -0.5f, 0.f}, {100.f, 1.f, 100.f});
    auto& groundLog = ground.AddComponent<Recorder>(log);
    GameObject& ball = GameObject::Create("Ball");
    ball.transform().SetPosition({0.f, 5.5f, 0.f});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    Body(ball, 2.f);
    auto& ballLog = ball.AddComponent<Recorder>(log);
    engine.Advance(2.f);
    ASSERT_EQ(Count("Ball:hit:Ground"), 1);
    ASSERT_EQ(Count("Ground:hit:Ball"), 1);
    // Falling 5 m: close to 9.9 m/s at impact.
    EXPECT_NEAR(ballLog.lastCollision.relativeVelocity.y, -9.9f, 0.4f);
    EXPECT_NEAR(groundLog.lastCollision.relativeVelocity.y, 9.9f, 0.4f);
    ASSERT_FALSE(ballLog.lastCollision.contacts.empty());
    EXPECT_NEAR(ballLog.lastCollision.contacts[0].normal.y, 1.f, 1e-3f) << "pushes the ball up";
    EXPECT_NEAR(groundLog.lastCollision.contacts[0].normal.y, -1.f, 1e-3f);
    EXPECT_EQ(ballLog.lastCollision.gameObject(), &ground);
    EXPECT_EQ(groundLog.lastCollision.rigidbody, ball.GetComponent<Rigidbody>());

    ball.transform().SetPosition({0.f, 10.f, 0.f});
    engine.Frames(3);
    EXPECT_EQ(Count("Ball:unhit:Ground"), 1);
}

// Destroying the root takes its child colliders and the wheel along, and the world's counts return
// to what they were with the gate alone. As with deactivation, no exit is sent.
TEST_F(Components, DestroyedObjectsLeaveTheWorldCleanly) {
    GameObject& gate = Box("Gate", {0.f, 0.f, 0.f}, {10.f, 10.f, 10.f}, true);
    gate.AddComponent<Recorder>(log);
    const std::size_t bodies = World().BodyCount();
    const std::size_t colliders = World().ColliderCount();
    GameObject& car = GameObject::Create("Car");
    Body(car, 1000.f, false);
    Box("Shell", {0.f, 0.f, 0.f}, {2.f, 1.f, 4.f}, false, &car.transform());
    Box("Sensor", {0.f, 0.f, 2.f}, {1.f, 1.f, 1.f}, true, &car.transform());
    GameObject& wheel = GameObject::Create("Wheel", &car.transform());
    wheel.AddComponent<WheelCollider>();
    engine.Advance(0.2f);
    EXPECT_EQ(World().BodyCount(), bodies + 1);
    // The shell and the sensor make two; the wheel is not counted among the world's colliders.
    EXPECT_EQ(World().ColliderCount(), colliders + 2);
    EXPECT_EQ(Count("Gate:enter:Shell"), 1);

    Destroy(car);
    engine.Advance(0.5f);
    EXPECT_EQ(World().BodyCount(), bodies);
    EXPECT_EQ(World().ColliderCount(), colliders);
    EXPECT_EQ(Count("Gate:exit:Shell"), 0);
    EXPECT_EQ(Count("Gate:exit:Sensor"), 0);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0.f, 0.f, -20.f}, {0.f, 0.f, 1.f}, hit, 40.f));
}

// Three mistakes are set up: a wheel with no body above it, a layer beyond the 32 bits of a mask
// and a mesh collider without a mesh. Half a second is about 25 ticks, so a total of 3 errors
// shows that each is reported once and not every tick.
TEST_F(Components, BadSetupIsReportedOnceAndRecovers) {
    LogCapture capture;
    GameObject& loose = GameObject::Create("LooseWheel");
    loose.AddComponent<WheelCollider>();
    GameObject& odd = Box("Odd", {0.f, 0.f, 5.f}, {1.f, 1.f, 1.f});
    odd.layer = 40;
    GameObject& shapeless = GameObject::Create("Shapeless");
    auto& mesh = shapeless.AddComponent<MeshCollider>();
    engine.Advance(0.5f);
    EXPECT_EQ(capture.ErrorCount(), 3) << capture.Text();
    EXPECT_TRUE(capture.Contains("LooseWheel has no Rigidbody"));
    EXPECT_TRUE(capture.Contains("layer 40"));
    EXPECT_EQ(mesh.id(), kNoId);
    EXPECT_NE(odd.GetComponent<BoxCollider>()->id(), kNoId) << "kept, on layer 0";
    EXPECT_TRUE(Physics::Raycast({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 10.f, 1u << 0));

    auto tri = std::make_shared<MeshData>();
    tri->vertices = {{-1.f, 0.f, -1.f}, {1.f, 0.f, -1.f}, {0.f, 0.f, 1.f}};
    tri->indices = {0, 2, 1};
    // No refresh is needed here, unlike for a static collider already in the world: one that has
    // not joined yet is looked at again.
    mesh.sharedMesh = tri;
    engine.Advance(0.1f);
    EXPECT_NE(mesh.id(), kNoId) << "joins once it has a mesh";
    EXPECT_EQ(capture.ErrorCount(), 3);
}

/// Drives the car's four wheels each tick: torque on all, brakes, front steering, and an optional
/// governor that cuts torque once a wheel turns faster than 5500 rpm × throttle.
class CarController : public Behaviour {
public:
    // Not owned: the wheels are children of the car. The order matters, since FixedUpdate steers
    // the first two entries and no others.
    std::vector<WheelCollider*> wheels;  // front right, front left, back right, back left
    float torque = 0.f;
    float brake = 0.f;
    float steer = 0.f;
    float throttle = 0.f;  // 0: no governor

    void FixedUpdate() override {
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            WheelCollider& w = *wheels[i];
            // The absolute value makes the governor work in reverse as well. At throttle 0.02
            // torque stops above 110 rpm and returns on the next tick that finds the wheel slower,
            // so the speed hovers around the limit.
            const bool governed = throttle > 0.f && std::abs(w.rpm()) > 5500.f * throttle;
            w.motorTorque = governed ? 0.f : torque;
            w.brakeTorque = brake;
            w.steerAngle = i < 2 ? steer : 0.f;
        }
    }
};

// Adds a car and a road to the fixture. Build must run before Speed or MeanRpm. Each call replaces
// the three pointers, so once a car is destroyed they must not be used until the next Build.
class CarScene : public Components {
protected:
    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    CarController* control = nullptr;

    static constexpr float kMass = 1200.f;
    static constexpr float kRadius = 0.35f;

    // The body comes first, then the shell and the wheels that attach to it. The shell's underside
    // is 0.2 m above the car's origin, so the wheels carry the car. They sit 1.6 m apart across
    // and 2.6 m along, the wheelbase the steering test counts on, and join the controller's list
    // front pair first.
    void Build(glm::vec3 position, glm::quat rotation = glm::quat(1.f, 0.f, 0.f, 0.f), float drag = 0.f) {
        car = &GameObject::Create("Car");
        car->transform().SetPositionAndRotation(position, rotation);
        body = &Body(*car, kMass);
        body->SetDrag(drag);
        body->SetCenterOfMass({0.f, 0.2f, 0.f});
        auto& shell = car->AddComponent<BoxCollider>();
        shell.size = {1.8f, 0.6f, 4.2f};
        shell.center = {0.f, 0.5f, 0.f};
        shell.Refresh();
        control = &car->AddComponent<CarController>();
        const char* names[] = {"FR", "FL", "BR", "BL"};
        const glm::vec3 at[] = {
            {0.8f, 0.1f, 1.3f}, {-0.8f, 0.1f, 1.3f}, {0.8f, 0.1f, -1.3f}, {-0.8f, 0.1f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = GameObject::Create(names[i], &car->transform());
            w.transform().SetLocalPosition(at[i]);
            auto& wc = w.AddComponent<WheelCollider>();
            wc.radius = kRadius;
            wc.suspensionDistance = 0.25f;
            wc.suspensionSpring = {35000.f, 4000.f, 0.5f};
            control->wheels.push_back(&wc);
        }
    }
    // The road is 1 m thick and its centre lies half a metre below the origin along the tilted
    // normal, so its upper surface passes through the origin at any slope.
    void Ground(glm::quat slope = glm::quat(1.f, 0.f, 0.f, 0.f)) {
        GameObject& g = Box("Road", slope * glm::vec3(0.f, -0.5f, 0.f), {60.f, 1.f, 600.f});
        g.transform().SetRotation(slope);
    }
    [[nodiscard]] float Speed() const { return glm::dot(body->velocity(), car->transform().forward()); }
    [[nodiscard]] float MeanRpm() const {
        float sum = 0.f;
        for (WheelCollider* w : control->wheels) sum += w->rpm();
        return sum / 4.f;
    }
};

// Constant torque against drag gives a speed that levels off. For a torque of 150 the formula
// below yields 4.76 m/s without bearing losses and 4.66 with them; for 300, twice that. The time
// constant is about 3.3 s, so after 25 s the remaining gap is far below the 1.5 % tolerance.
TEST_F(CarScene, AcceleratesToATopSpeedSetByItsTorque) {
    struct Case {
        float torque;
    };
    for (const Case& c : {Case{150.f}, Case{300.f}}) {
        Ground();
        Build({0.f, 0.4f, -250.f}, glm::quat(1.f, 0.f, 0.f, 0.f), 0.3f);
        engine.Advance(0.5f);
        for (WheelCollider* w : control->wheels) EXPECT_TRUE(w->isGrounded());
        control->torque = c.torque;
        engine.Advance(1.f);
        const float early = Speed();
        EXPECT_GT(early, 0.5f) << "accelerating";
        engine.Advance(24.f);
        // Steady state: 4·T/r against m·drag·v and the bearings' 4·rate·v/r².
        const float expected = 4.f * c.torque / (kRadius * kMass * 0.3f) /
                               (1.f + 4.f * 0.25f / (kRadius * kRadius * kMass * 0.3f));
        EXPECT_NEAR(Speed(), expected, 0.015f * expected) << c.torque;
        EXPECT_NEAR(car->transform().position().x, 0.f, 0.1f) << "straight ahead";
        Destroy(*car);
        // The old car has to be gone before the next case builds one in the same place.
        engine.Frames(1);
    }
}

// Full braking from 12 m/s has to stop the car within what grip allows. v² / (2·μ·g) with v² = 144
// gives 7.3 m for a grip of 1 and 12.2 m for 0.6, and the bounds leave some room on either side.
// Afterwards the car must stand and not creep.
TEST_F(CarScene, BrakesToAStop) {
    Ground();
    Build({0.f, 0.4f, -200.f});
    engine.Advance(0.5f);
    control->torque = 600.f;
    while (Speed() < 12.f) engine.Frames(1);
    control->torque = 0.f;
    control->brake = 1500.f;
    const float start = car->transform().position().z;
    engine.Advance(5.f);
    const float distance = car->transform().position().z - start;
    EXPECT_NEAR(Speed(), 0.f, 0.01f);
    EXPECT_GT(distance, 144.f / (2.f * 1.f * kG) - 0.5f);
    EXPECT_LT(distance, 144.f / (2.f * 0.6f * kG) + 1.f);
    const float stopped = car->transform().position().z;
    engine.Advance(2.f);
    EXPECT_NEAR(car->transform().position().z, stopped, 0.005f);
}

// Drives at about 5 m/s with 20 degrees of steering until the heading has turned by half a circle,
// then checks the width of the arc: 2 × 7.1 = 14.2 m, accepted from 11.4 to 17.8. Ending near the
// starting z shows that the path is a half circle.
TEST_F(CarScene, SteersThroughACorner) {
    Ground();
    Build({0.f, 0.4f, -100.f});
    engine.Advance(0.5f);
    control->steer = 20.f;
    glm::vec3 heading = car->transform().forward();
    float turned = 0.f;
    for (int frame = 0; frame < 60 * 12 && turned < glm::radians(180.f); ++frame) {
        // A simple speed regulator: the full 400 up to 4 m/s, 200 at 4.5, nothing at 5, and a mild
        // reverse torque above that, down to -100 at most.
        control->torque = std::clamp(400.f * (5.f - Speed()), -100.f, 400.f);
        engine.Frames(1);
        const glm::vec3 f = car->transform().forward();
        // Adds the signed angle between the last two headings, positive from +z towards +x.
        // Summing small steps lets the total pass 180 degrees, where a single atan2 would jump to
        // -180.
        turned += std::atan2(glm::cross(heading, f).y, glm::dot(heading, f));
        heading = f;
    }
    ASSERT_GE(turned, glm::radians(180.f)) << "a half turn in the time allowed";
    // Half a circle of radius about wheelbase / tan(20°) = 7.1 m, towards +x.
    const float across = car->transform().position().x;
    EXPECT_GT(across, 2.f * 7.1f * 0.8f);
    EXPECT_LT(across, 2.f * 7.1f * 1.25f);
    EXPECT_NEAR(car->transform().position().z, -100.f, 5.f);
}

// The tilt of -10 degrees about x makes +z point uphill, so a released car rolls towards -z. With
// brakes on it may creep no more than 5 mm in 5 s, although gravity pulls along the slope with
// about 1.7 m/s².
TEST_F(CarScene, RestsOnASlopeWithItsBrakesOn) {
    const glm::quat slope = glm::angleAxis(glm::radians(-10.f), glm::vec3(1.f, 0.f, 0.f));
    Ground(slope);
    Build(slope * glm::vec3(0.f, 0.4f, 0.f), slope);
    control->brake = 2000.f;
    engine.Advance(2.f);
    const glm::vec3 settled = car->transform().position();
    engine.Advance(5.f);
    EXPECT_LT(glm::length(car->transform().position() - settled), 0.005f);
    control->brake = 0.f;
    engine.Advance(3.f);
    EXPECT_LT(car->transform().position().z, settled.z - 2.f) << "rolls away once released";
}

// The torque is far more than needed: with drag this low the car would settle near 50 m/s, so the
// governor sets the speed. The limits are 110 rpm at throttle 0.02 and 275 rpm at 0.05, about 4
// and 10 m/s on a 0.35 m wheel.
TEST_F(CarScene, GovernedWheelsHoldFiftyFiveHundredRpmTimesThrottle) {
    struct Case {
        float throttle;
    };
    for (const Case& c : {Case{0.02f}, Case{0.05f}}) {
        Ground();
        Build({0.f, 0.4f, -250.f}, glm::quat(1.f, 0.f, 0.f, 0.f), 0.05f);
        control->torque = 300.f;
        control->throttle = c.throttle;
        engine.Advance(10.f);
        // Torque switches on and off around the limit, so a single reading would depend on its
        // moment; the mean over 60 frames evens that out.
        float sum = 0.f;
        for (int i = 0; i < 60; ++i) {
            engine.Frames(1);
            sum += MeanRpm();
        }
        const float limit = 5500.f * c.throttle;
        EXPECT_NEAR(sum / 60.f, limit, 0.03f * limit) << c.throttle;
        Destroy(*car);
        engine.Frames(1);
    }
}

// At rest on level ground each wheel bears a quarter of the weight, 1200 × 9.81 / 4 = 2943 N. The
// wheel's centre stands one radius above the road and 0.8 m to the side, where Build put it.
TEST_F(CarScene, WheelReportsItsGroundAndPose) {
    GameObject& road = Box("Road", {0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f});
    road.tag = "street";
    Build({0.f, 0.4f, 0.f});
    engine.Advance(1.f);
    WheelHit hit;
    WheelCollider& fr = *control->wheels[0];
    ASSERT_TRUE(fr.GetGroundHit(hit));
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_TRUE(hit.collider->CompareTag("street"));
    EXPECT_NEAR(hit.force, kMass * kG / 4.f, 0.03f * kMass * kG / 4.f);
    EXPECT_EQ(fr.attachedRigidbody(), body);
    glm::vec3 p;
    glm::quat r;
    fr.GetWorldPose(p, r);
    EXPECT_NEAR(p.y, kRadius, 3e-3f);
    EXPECT_NEAR(p.x, 0.8f, 1e-3f);
    control->steer = 30.f;
    engine.Frames(3);
    fr.GetWorldPose(p, r);
    const glm::vec3 rolling = r * glm::vec3(0.f, 0.f, 1.f);
    EXPECT_NEAR(glm::degrees(std::atan2(rolling.x, rolling.z)), 30.f, 0.5f);
}

// A parked car falls asleep: its wheels are neither solved nor cast but keep their last contact, and it
// stays exactly where it is. A body driving into it wakes it and pushes it; asleep again, a wheel torque
// wakes it.
TEST_F(CarScene, AParkedCarFallsAsleepAndWakesWhenHit) {
    Ground();
    Build({0.f, 0.4f, 0.f});
    engine.Advance(4.f);
    ASSERT_TRUE(body->IsSleeping()) << "at rest for longer than the deactivation time";
    WheelHit hit;
    EXPECT_TRUE(control->wheels[0]->isGrounded());
    ASSERT_TRUE(control->wheels[0]->GetGroundHit(hit)) << "a sleeping wheel keeps its last contact";
    EXPECT_NEAR(hit.force, kMass * kG / 4.f, 0.05f * kMass * kG / 4.f);
    const glm::vec3 parked = car->transform().position();
    engine.Advance(1.f);
    // Compared exactly on purpose: a sleeping body is not moved at all, whereas one that is still
    // simulated could drift by tiny amounts.
    EXPECT_EQ(car->transform().position(), parked);

    // The ram's near side is at x = 5.5 and the shell's at about 0.9, so at 8 m/s the 4.6 m
    // between them take 0.575 s, and the 0.6 s below end just after the impact. Without gravity
    // the ram keeps its height on the way.
    GameObject& ram = Box("Ram", {6.f, 0.6f, 0.f}, {1.f, 0.8f, 1.f});
    Rigidbody& rb = Body(ram, 2000.f, false);
    rb.SetVelocity({-8.f, 0.f, 0.f});
    engine.Advance(0.6f);
    EXPECT_FALSE(body->IsSleeping()) << "woken by the contact";
    EXPECT_LT(car->transform().position().x, parked.x - 0.05f) << "and pushed";

    ram.SetActive(false);
    engine.Advance(5.f);
    ASSERT_TRUE(body->IsSleeping()) << "at rest again";
    control->torque = 300.f;
    engine.Frames(3);
    EXPECT_FALSE(body->IsSleeping()) << "woken by a wheel torque";
    engine.Advance(1.f);
    EXPECT_GT(Speed(), 1.f);
}

// Each way a body at rest is woken, on a box asleep on a floor.
TEST_F(Components, ASleepingBodyWakesOnMoveForceKinematicChangeAndLostSupport) {
    GameObject& floor = Box("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f});
    struct Case {
        const char* what;
        std::function<void(GameObject&, Rigidbody&)> wake;
    };
    // Each case gets a fresh crate on the same floor. The one that removes the floor has to stay
    // last, since nothing switches it back on for a following crate.
    const Case cases[] = {
        {"a script move", [](GameObject& o, Rigidbody&) { o.transform().Translate({0.f, 0.5f, 0.f}); }},
        {"a force", [](GameObject&, Rigidbody& rb) { rb.AddForce({0.f, 0.f, 5.f}, ForceMode::Impulse); }},
        {"a kinematic change", [](GameObject&, Rigidbody& rb) { rb.isKinematic = true; }},
        {"its support removed", [&floor](GameObject&, Rigidbody&) { floor.SetActive(false); }},
    };
    float x = -15.f;
    for (const Case& c : cases) {
        GameObject& crate = Box(c.what, {x, 0.5f, 0.f}, {1.f, 1.f, 1.f});
        x += 10.f;
        Rigidbody& rb = Body(crate, 10.f);
        engine.Advance(3.f);
        ASSERT_TRUE(rb.IsSleeping()) << c.what;
        c.wake(crate, rb);
        engine.Frames(2);
        EXPECT_FALSE(rb.IsSleeping()) << c.what;
        Destroy(crate);
        engine.Frames(1);
    }
}

// A static collider moved wakes the sleeping bodies its old place or its new place touches, and no other.
TEST_F(Components, AStaticColliderMovedWakesWhatItsOldAndNewPlacesTouch) {
    // The pillar's side starts 0.01 m from the left crate (-4.49 against -4.5) and ends 0.01 m
    // from the right one (5.51 against 5.5); a gap that small counts as touching. The far crate
    // begins at x = 14.5, about 8 m from the pillar's new place.
    Box("Floor", {0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f});
    Rigidbody& left = Body(Box("Left", {-5.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}), 10.f);
    Rigidbody& right = Body(Box("Right", {5.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}), 10.f);
    Rigidbody& far = Body(Box("Far", {15.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}), 10.f);
    GameObject& pillar = Box("Pillar", {-3.99f, 1.5f, 0.f}, {1.f, 3.f, 1.f});
    engine.Advance(3.f);
    ASSERT_TRUE(left.IsSleeping() && right.IsSleeping() && far.IsSleeping());
    pillar.transform().SetPosition({6.01f, 1.5f, 0.f});
    engine.Advance(0.05f);
    EXPECT_FALSE(left.IsSleeping()) << "the pillar left its side";
    EXPECT_FALSE(right.IsSleeping()) << "the pillar came to its side";
    EXPECT_TRUE(far.IsSleeping()) << "nothing changed near it";
}

// A static collider is placed once: moving it reaches the world at once (the next query sees it, no
// tick needed); its fields written directly are taken when it is refreshed or moved.
TEST_F(Components, StaticCollidersSyncWhenMovedOrRefreshed) {
    GameObject& wall = Box("Wall", {0.f, 0.f, 10.f}, {4.f, 4.f, 1.f});
    engine.Advance(0.1f);
    RaycastHit hit;
    const auto distance = [&] {
        return Physics::Raycast({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, hit, 50.f) ? hit.distance : -1.f;
    };
    EXPECT_NEAR(distance(), 9.5f, 1e-3f);
    wall.transform().SetPosition({0.f, 0.f, 20.f});
    EXPECT_NEAR(distance(), 19.5f, 1e-3f) << "seen by the next query";

    auto& box = *wall.GetComponent<BoxCollider>();
    // Half of the new depth of 3 m would bring the near face to 18.5, but the world keeps the old
    // box until Refresh.
    box.size = {4.f, 4.f, 3.f};
    engine.Frames(3);
    EXPECT_NEAR(distance(), 19.5f, 1e-3f) << "a static collider's field waits";
    box.Refresh();
    EXPECT_NEAR(distance(), 18.5f, 1e-3f);
    box.size = {4.f, 4.f, 5.f};
    // The position is the same as before, yet setting it counts as a move, and the pending depth
    // of 5 m goes in with it: 20 - 2.5 = 17.5.
    wall.transform().SetPosition({0.f, 0.f, 20.f});
    EXPECT_NEAR(distance(), 17.5f, 1e-3f) << "taken with a move";
}

// A body's trigger sleeps with it and still sees what comes to it: a parked crate inside a volume keeps
// staying in it, tick after tick; a static trigger moved onto its sleeping trigger, and one switched on
// there, are entered, while the crate sleeps on; pushed, the crate leaves the volume.
TEST_F(Components, ASleepingBodysTriggerStaysWhereItIsAndSeesStaticTriggersComeOntoIt) {
    Box("Floor", {0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f});
    GameObject& zone = Box("Zone", {0.f, 1.f, 0.f}, {6.f, 2.f, 6.f}, true);
    zone.AddComponent<Recorder>(log);
    GameObject& crate = Box("Crate", {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f});
    Rigidbody& rb = Body(crate, 10.f);
    // The sensor reaches a metre past the crate's sides: the beacons below touch it and not the crate.
    GameObject& sensor = Box("Sensor", {0.f, 0.5f, 0.f}, {3.f, 0.8f, 3.f}, true, &crate.transform());
    sensor.AddComponent<Recorder>(log);
    // The beacon waits 20 m away and the lamp is switched off in place, so that one arrives by a
    // move and the other by activation. Both end up between 1.0 and 1.4 m from the crate's centre,
    // inside the sensor's 1.5 and beyond the crate's 0.5.
    GameObject& beacon = Box("Beacon", {20.f, 0.5f, 0.f}, {0.4f, 0.4f, 0.4f}, true);
    GameObject& lamp = Box("Lamp", {-1.2f, 0.5f, 0.f}, {0.4f, 0.4f, 0.4f}, true);
    lamp.SetActive(false);
    engine.Advance(3.f);
    ASSERT_TRUE(rb.IsSleeping());
    log.clear();
    engine.Advance(1.f);
    EXPECT_EQ(Count("Zone:stay:Sensor"), 50) << "one stay a tick while asleep";
    EXPECT_EQ(Count("Zone:exit:Sensor"), 0);

    beacon.transform().SetPosition({1.2f, 0.5f, 0.f});
    engine.Frames(2);
    EXPECT_EQ(Count("Sensor:enter:Beacon"), 1) << "moved onto the sensor";
    lamp.SetActive(true);
    engine.Frames(2);
    EXPECT_EQ(Count("Sensor:enter:Lamp"), 1) << "switched on at the sensor";
    engine.Advance(0.5f);
    EXPECT_GE(Count("Sensor:stay:Lamp"), 20);
    EXPECT_EQ(Count("Sensor:exit:Beacon") + Count("Sensor:exit:Lamp"), 0);
    EXPECT_TRUE(rb.IsSleeping()) << "triggers do not wake the crate";

    // 100 N·s on 10 kg gives 10 m/s along z. The sensor has left the zone once the crate has gone
    // 3 + 1.5 = 4.5 m.
    rb.AddForce({0.f, 0.f, 100.f}, ForceMode::Impulse);
    engine.Advance(1.f);
    EXPECT_EQ(Count("Zone:exit:Sensor"), 1) << "pushed out of the volume";
    EXPECT_EQ(Count("Sensor:exit:Lamp"), 1);
}

/// Counts the stays it is told of; has no other callback.
class StayCounter : public Behaviour {
public:
    int triggerStays = 0;
    int collisionStays = 0;
    void OnTriggerStay(Collider&) override { ++triggerStays; }
    void OnCollisionStay(const Collision&) override { ++collisionStays; }
};

/// Has no callbacks of its own.
class Silent : public Behaviour {};

// Stays reach the behaviours that listen for them, on the collider's object and on its body's object,
// beside behaviours that do not listen.
TEST_F(Components, StaysReachTheirListenersOnTheCollidersAndTheBodysObjects) {
    Box("Floor", {0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f});
    GameObject& zone = Box("Zone", {0.f, 1.f, 0.f}, {6.f, 2.f, 6.f}, true);
    zone.AddComponent<Silent>();
    auto& zoneStays = zone.AddComponent<StayCounter>();
    GameObject& crate = Box("Crate", {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f});
    crate.AddComponent<Silent>();
    Body(crate, 10.f);
    auto& crateStays = crate.AddComponent<StayCounter>();
    // The part touches the floor and lies inside the zone as the crate does. Having no body, it is
    // the second collider of the crate's body, and nothing on its own object listens for stays.
    GameObject& part = Box("Part", {0.f, 0.25f, 0.75f}, {0.5f, 0.5f, 0.5f}, false, &crate.transform());
    part.AddComponent<Silent>();
    engine.Advance(1.f);
    const int zoneBefore = zoneStays.triggerStays;
    const int crateBefore = crateStays.triggerStays;
    const int floorBefore = crateStays.collisionStays;
    engine.Advance(1.f);
    EXPECT_EQ(zoneStays.triggerStays - zoneBefore, 100) << "the crate and its part, a tick each";
    // The crate's own collider sits on the body's object, where both routes lead to the same
    // behaviour, yet it counts once a tick: 50 from the crate and 50 from the part.
    EXPECT_EQ(crateStays.triggerStays - crateBefore, 100) << "on the body's object, for both of its colliders";
    EXPECT_EQ(crateStays.collisionStays - floorBefore, 100) << "resting on the floor, both colliders";
}

// The bounds query answers every collider whose bounds meet the box (solid ones; triggers when asked),
// moved bodies at their new place, by bounds and not by shape.
TEST_F(Components, CollidersInBoundsAnswersByBoundsIncludingMovedBodiesAndAskedForTriggers) {
    GameObject& wall = Box("Wall", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
    GameObject& turned = Box("Turned", {10.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
    // Turned by 45 degrees, the box's bounds grow from 1 m to √2 = 1.41 m either side, up to x =
    // 11.41 and z = 1.41. The corner case below asks at 11.3 to 11.4, inside those bounds but well
    // off the turned faces.
    turned.transform().SetRotation(glm::angleAxis(glm::radians(45.f), glm::vec3(0.f, 1.f, 0.f)));
    Box("Volume", {0.f, 0.f, 10.f}, {2.f, 2.f, 2.f}, true);
    GameObject& cart = Box("Cart", {-10.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
    Body(cart, 1.f, false);
    Box("CartFront", {-10.f, 0.f, 2.f}, {1.f, 1.f, 1.f}, false, &cart.transform());
    engine.Frames(2);
    const auto names = [](glm::vec3 lo, glm::vec3 hi, bool triggers) {
        std::vector<std::string> out;
        for (const Collider* c : Physics::CollidersInBounds(lo, hi, triggers)) out.push_back(c->gameObject().name);
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        glm::vec3 lo, hi;
        bool triggers;
        Names expected;
    };
    const Case cases[] = {
        {"around the wall", {-1.5f, -1.f, -1.5f}, {1.5f, 1.f, 1.5f}, false, {"Wall"}},
        {"just past the wall's side", {1.05f, -1.f, -1.f}, {2.f, 1.f, 1.f}, false, {}},
        {"a corner of the turned box's bounds, off its shape", {11.3f, -1.f, 1.3f}, {11.4f, 1.f, 1.4f}, false,
         {"Turned"}},
        {"the volume, not asked for", {-1.f, -1.f, 9.f}, {1.f, 1.f, 11.f}, false, {}},
        {"the volume, asked for", {-1.f, -1.f, 9.f}, {1.f, 1.f, 11.f}, true, {"Volume"}},
        {"only the cart's front", {-10.5f, -1.f, 2.f}, {-9.5f, 1.f, 3.f}, false, {"CartFront"}},
        {"the whole cart", {-12.f, -1.f, -2.f}, {-8.f, 1.f, 3.f}, false, {"Cart", "CartFront"}},
        {"everything, high and low", {-20.f, -1e6f, -20.f}, {20.f, 1e6f, 20.f}, true,
         {"Cart", "CartFront", "Turned", "Volume", "Wall"}},
        {"an empty box the wrong way round", {1.f, 1.f, 1.f}, {-1.f, -1.f, -1.f}, true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.lo, c.hi, c.triggers), c.expected) << c.what;

    // The front box lies at z = 1.5 to 2.5, outside the first query, so only the cart is expected
    // there. That the front moved along shows in the second query, which covers the whole of the
    // old place.
    cart.transform().SetPosition({-30.f, 0.f, 0.f});
    EXPECT_EQ(names({-31.f, -1.f, -1.f}, {-29.f, 1.f, 1.f}, false), Names{"Cart"}) << "moved, without a tick";
    EXPECT_EQ(names({-12.f, -1.f, -2.f}, {-8.f, 1.f, 3.f}, false), Names{}) << "gone from its old place";
    wall.SetActive(false);
    EXPECT_EQ(names({-1.5f, -1.f, -1.5f}, {1.5f, 1.f, 1.5f}, false), Names{}) << "an inactive collider";
}

}  // namespace
}  // namespace engine::test
