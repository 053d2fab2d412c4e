/*
 * Drives a third person character through the engine's frames and checks how it handles damage,
 * input, the camera, falling and navigation. A test builds a character, gives it an order such as
 * SetMoveInput, Jump or MoveTo, and lets time pass with Frames or Advance before it reads the
 * transform, the health or the animator. Where a result is read with no frame in between, the call
 * itself must have done the work. MoveTo goes in a straight line without a navigation mesh; the
 * last test builds one with a wall to force a detour.
 */
#include "platform/kit/character/third_person_controller.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "character_test_support.hpp"
#include "platform/event.hpp"
#include "platform/kit/character/third_person_camera.hpp"
#include "platform/navigation/nav_build_input.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace engine::kit_test {
namespace {

using Controller = CharacterTest;

// Leaves height out, so a target given at y 0 can be compared with a character at another height:
// (0, 5, 0) to (6, 0, 8) is 10.
float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

struct DamageCase {
    const char* name;
    bool immortal;
    std::vector<float> hits;
    float health;
    bool dead;
    int deaths;
};

TEST_F(Controller, DamageImmortalityAndTheDeathEvent) {
    // Health starts at 100. In the second row the hits take it from 100 to 40 to 0: the second
    // stops at 0 instead of going to -20, and the third strikes a character that is already dead
    // and must raise nothing more.
    const DamageCase cases[] = {
        {"a hit takes health", false, {30.f}, 70.f, false, 0},
        {"the killing hit raises the event once", false, {60.f, 60.f, 10.f}, 0.f, true, 1},
        {"an immortal character takes nothing", true, {500.f}, 100.f, false, 0},
        {"zero and negative damage heal nobody", false, {0.f, -20.f}, 100.f, false, 0},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
        CallCounter& counter = GameObject::Create("Counter").AddComponent<CallCounter>();
        character.onDead.Add(Delegate::Bind(&counter, &CallCounter::Count));
        character.immortal = c.immortal;
        for (float hit : c.hits) character.Damage(hit);
        // Leaves time for a death raised late or a second time, so the count below would show it.
        engine.Frames(2);
        EXPECT_FLOAT_EQ(character.health, c.health);
        EXPECT_EQ(character.IsDead(), c.dead);
        EXPECT_EQ(counter.calls, c.deaths);
        Destroy(character.gameObject());
        Destroy(counter.gameObject());
        engine.Frames(1);
    }
}

TEST_F(Controller, ResetHealthKillsOrRevivesAtOnce) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    CallCounter& deaths = GameObject::Create("Deaths").AddComponent<CallCounter>();
    CallCounter& revivals = GameObject::Create("Revivals").AddComponent<CallCounter>();
    character.onDead.Add(Delegate::Bind(&deaths, &CallCounter::Count));
    character.onRevived.Add(Delegate::Bind(&revivals, &CallCounter::Count));

    // A reset to 0 (the suicide button) kills even an immune character, before the call returns.
    character.immortal = true;
    character.Kill();
    EXPECT_TRUE(character.IsDead());
    EXPECT_EQ(deaths.calls, 1);

    // The hospital's reset to 400 brings it back with that much health, above the old maximum.
    character.ResetHealth(400.f);
    EXPECT_FALSE(character.IsDead());
    EXPECT_FLOAT_EQ(character.health, 400.f);
    EXPECT_FLOAT_EQ(character.maxHealth, 400.f);
    EXPECT_EQ(revivals.calls, 1);

    // The base class's reset and a plain write of the field are noticed on the next frame.
    character.immortal = false;
    // Goes past Damage and ResetHealth, so no call reports the death; the controller has to find
    // it by looking at the field.
    character.health = 0.f;
    engine.Frames(1);
    EXPECT_EQ(deaths.calls, 2);
    // The qualified name picks the base class's version even on a controller. It fills up to
    // maxHealth, which the reset to 400 raised, so 400 comes back and not the starting 100.
    character.CharacterHealth::ResetHealth();
    engine.Frames(1);
    EXPECT_EQ(revivals.calls, 2);
    EXPECT_FLOAT_EQ(character.health, 400.f);
}

TEST_F(Controller, ReflectedOperationsReachTheController) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    const TypeInfo& type = character.Type();
    const OpInfo* reset = type.FindOp("ResetHealthTo");
    ASSERT_NE(reset, nullptr);
    // The argument is an integer while health is a float, so the call has to convert it. The
    // damage of 50 below is taken from this 250.
    ASSERT_TRUE(reset->call(character, {Value{250}}).has_value());
    EXPECT_FLOAT_EQ(character.health, 250.f);
    // The base's operations are still found by their names.
    const OpInfo* damage = type.FindOp("Damage");
    ASSERT_NE(damage, nullptr);
    ASSERT_TRUE(damage->call(character, {Value{50.f}}).has_value());
    EXPECT_FLOAT_EQ(character.health, 200.f);
    ASSERT_NE(type.FindField("immortal"), nullptr);
}

TEST_F(Controller, WalksAndRunsByTheMoveInput) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    // With no camera rig set, input is in world axes: vertical 1 is +z and horizontal 1 is +x. One
    // second of walking therefore gives a z equal to walkSpeed.
    character.SetMoveInput(0.f, 1.f);
    engine.Advance(1.0);
    EXPECT_NEAR(character.transform().position().z, character.walkSpeed, 0.1f);
    EXPECT_NEAR(character.CurrentSpeed(), character.walkSpeed, 0.01f);

    // Running, and to the right: the character turns that way and goes faster.
    const glm::vec3 before = character.transform().position();
    character.SetRunning(true);
    character.SetMoveInput(1.f, 0.f);
    engine.Advance(1.0);
    const glm::vec3 after = character.transform().position();
    EXPECT_NEAR(after.x - before.x, character.runSpeed, 0.1f);
    EXPECT_NEAR(after.z, before.z, 0.01f);
    EXPECT_GT(character.transform().forward().x, 0.99f);
    EXPECT_FLOAT_EQ(after.y, 0.f);
}

TEST_F(Controller, InputFollowsTheCameraRigHeading) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    GameObject& rigObject = GameObject::Create("CharacterCamMain");
    GameObject& cameraObject = GameObject::Create("CharacterCameraMain", &rigObject.transform());
    cameraObject.AddComponent<Camera>();
    ThirdPersonCamera& rig = rigObject.AddComponent<ThirdPersonCamera>();
    rig.target = &character.gameObject();
    rig.yaw = 90.f;  // looking along +x
    character.cameraRig = &rig;
    ASSERT_EQ(rig.camera(), cameraObject.GetComponent<Camera>());

    character.SetMoveInput(0.f, 1.f);
    engine.Advance(1.0);
    EXPECT_NEAR(character.transform().position().x, character.walkSpeed, 0.1f);
    EXPECT_NEAR(character.transform().position().z, 0.f, 0.01f);
    // The rig sits behind and above the character and looks at it.
    const glm::vec3 rigAt = rig.transform().position();
    EXPECT_LT(rigAt.x, character.transform().position().x - 3.f);
    EXPECT_GT(rigAt.y, 1.6f);
    // The rig aims at a point its own height above the character's position. Both vectors have
    // length 1, so a dot product above 0.999 means less than about 2.6 degrees off.
    const glm::vec3 toPivot = glm::normalize(character.transform().position() + glm::vec3(0, rig.height, 0) - rigAt);
    EXPECT_GT(glm::dot(rig.transform().forward(), toPivot), 0.999f);
}

TEST_F(Controller, TheRigSwingsBehindOnlyWhenAsked) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    ThirdPersonCamera& rig = GameObject::Create("Rig").AddComponent<ThirdPersonCamera>();
    rig.target = &character.gameObject();
    Face(character, {-1, 0, 0});  // heading -90
    engine.Advance(1.0);
    EXPECT_FLOAT_EQ(rig.yaw, 0.f);
    rig.SetAutoBehind(true);
    engine.Advance(1.0);
    EXPECT_NEAR(rig.yaw, -90.f, 0.01f);
    EXPECT_GT(rig.transform().position().x, 3.f);  // behind a character that looks along -x
}

TEST_F(Controller, NoControlNoMovement) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    character.DisableControl();
    // Input given without control is dropped and not kept for later: inputVertical reads 0
    // afterwards, so the input has to be given again once control is back.
    character.SetMoveInput(0.f, 1.f);
    EXPECT_FALSE(character.Jump());
    EXPECT_FALSE(character.Roll());
    engine.Advance(0.5);
    EXPECT_EQ(character.transform().position(), glm::vec3(0.f));
    EXPECT_FLOAT_EQ(character.inputVertical, 0.f);

    character.EnableControl();
    character.SetMoveInput(0.f, 1.f);
    engine.Advance(0.5);
    EXPECT_GT(character.transform().position().z, 1.f);
}

TEST_F(Controller, JumpsUpAndLandsBack) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    ASSERT_TRUE(character.IsGrounded());
    ASSERT_TRUE(character.Jump());
    EXPECT_FALSE(character.Jump()) << "no second jump in the air";
    float apex = 0.f;
    for (int i = 0; i < 60; ++i) {
        engine.Frames(1);
        // Height is sampled once a frame, so the true peak may fall between two samples; the check
        // against jumpHeight leaves 0.1 of room.
        apex = std::max(apex, character.transform().position().y);
    }
    EXPECT_NEAR(apex, character.jumpHeight, 0.1f);
    EXPECT_TRUE(character.IsGrounded());
    EXPECT_FLOAT_EQ(character.transform().position().y, 0.f);
    EXPECT_FLOAT_EQ(character.GroundDistance(), 0.f);
}

TEST_F(Controller, AKinematicCharacterHangsUntilLetGo) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 20, 0});
    character.SetKinematic(true);
    engine.Advance(1.0);
    EXPECT_FLOAT_EQ(character.transform().position().y, 20.f);
    EXPECT_FLOAT_EQ(character.GroundDistance(), 20.f);
    character.SetKinematic(false);
    engine.Advance(0.5);
    EXPECT_LT(character.transform().position().y, 19.f);
    engine.Advance(3.0);
    EXPECT_TRUE(character.IsGrounded());
}

TEST_F(Controller, TheDeadDoNotWalkAndTheAnimatorKnows) {
    GameObject& object = GameObject::Create("Hero");
    object.transform().SetPosition({0, 0, 10});
    // The controller is never handed this animator; it has to find it on a child of its own
    // object. The model is therefore in place before the controller is added.
    Animator& animator = GameObject::Create("Model", &object.transform()).AddComponent<Animator>();
    ThirdPersonController& hero = object.AddComponent<ThirdPersonController>();

    hero.SetMoveInput(0.f, 1.f);
    engine.Advance(0.5);
    EXPECT_GT(animator.GetFloat("InputMagnitude"), 0.f);
    const glm::vec3 at = hero.transform().position();

    hero.Damage(1000.f);
    // Read straight after the blow with no frame between, so the animator must be told of the
    // death inside Damage.
    EXPECT_TRUE(animator.GetBool("isDead"));
    EXPECT_EQ(animator.TriggerCount("Die"), 1);
    hero.SetMoveInput(0.f, 1.f);
    engine.Advance(0.5);
    EXPECT_FLOAT_EQ(Flat(hero.transform().position(), at), 0.f);
    EXPECT_FLOAT_EQ(animator.GetFloat("InputMagnitude"), 0.f);
    EXPECT_FALSE(hero.MoveTo({0, 0, 20}));
}

TEST_F(Controller, WalksToAPointInAStraightLineWithoutANavigationMesh) {
    ThirdPersonController& character = MakeCharacter("Hero", {0, 0, 0});
    ASSERT_TRUE(character.MoveTo({6, 0, 8}));
    // The horizontal distance is the square root of 36 + 64, which is 10, and it is known before a
    // frame has run.
    EXPECT_NEAR(character.remainingDistance(), 10.f, 1e-3f);
    engine.Advance(5.0);
    EXPECT_TRUE(character.HasArrived());
    EXPECT_LE(Flat(character.transform().position(), {6, 0, 8}), character.stoppingDistance + 0.01f);
    character.StopMoving();
    EXPECT_FLOAT_EQ(character.remainingDistance(), 0.f);
}

// 60 m x 60 m of ground with a wall across the middle (z 29..31, x 0..45): the way from one side to the
// other goes round its open end.
NavBuildInput WalledGround() {
    NavBuildInput input;
    // The first two strips end at the wall's faces and would be separate pieces of ground; the
    // third, x 45..60 and z 29..31, is the one link between them.
    input.AddGround(0, 0, 60, 29, 0, NavMesh::kWalkable);
    input.AddGround(0, 31, 60, 60, 0, NavMesh::kWalkable);
    input.AddGround(45, 29, 60, 31, 0, NavMesh::kWalkable);
    input.AddBox({0, 0, 29}, {45, 3, 31});
    return input;
}

TEST_F(Controller, WalksFromOnePointToAnotherOnTheNavigationMesh) {
    ASSERT_TRUE(engine.Service<Navigation>().Build(WalledGround()));
    ThirdPersonController& character = MakeCharacter("Hero", {10, 0, 10});
    character.isRunning = true;
    ASSERT_TRUE(character.MoveTo({10, 0, 50}));
    engine.Advance(0.5);
    // The path goes round the wall's end, much longer than the straight 40 m.
    EXPECT_GT(character.remainingDistance(), 60.f);

    bool crossedTheWall = false;
    // The frame limit keeps a character that never arrives from looping for ever; it then fails
    // the HasArrived check.
    for (int i = 0; i < 60 * 30 && !character.HasArrived(); ++i) {
        engine.Frames(1);
        const glm::vec3 p = character.transform().position();
        // The band reaches 1 m beyond the wall on both sides, so coming close to it short of its
        // open end counts as crossing too.
        if (p.z > 28.f && p.z < 32.f && p.x < 45.f) crossedTheWall = true;
    }
    EXPECT_FALSE(crossedTheWall);
    EXPECT_TRUE(character.HasArrived());
    EXPECT_LE(Flat(character.transform().position(), {10, 0, 50}), 0.5f);

    // Stick input takes the character back at once.
    character.SetMoveInput(1.f, 0.f);
    engine.Advance(0.5);
    EXPECT_FALSE(character.HasDestination());
    EXPECT_GT(character.transform().position().x, 10.5f);
}

}  // namespace
}  // namespace engine::kit_test
