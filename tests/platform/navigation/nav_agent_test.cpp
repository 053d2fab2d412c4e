/*
 * Runs agents through an engine with an empty scene and checks where their objects end up. A test
 * gives Navigation the mesh, makes a walker, sets a destination and advances the engine, which
 * moves the object; the mesh may also come after the destination. Waits for arrival are loops with
 * a frame limit, so an agent that gets stuck fails the checks after the loop instead of hanging
 * the program.
 */
#include "platform/navigation/nav_agent.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "nav_test_world.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/navigation/navigation.hpp"

namespace engine {
namespace {

using nav_test::TestWorld;

// Distance on the ground plane. Height is left out so that a small gap between the mesh surface
// and the requested y does not count as a miss.
float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// An engine with an empty scene; `withMesh` gives Navigation the test world.
class NavAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RegisterScene("Empty", [](Scene&) {});
        engine_.LoadSceneImmediate("Empty");
    }

    Navigation& navigation() { return engine_.Service<Navigation>(); }
    // An ASSERT returns from the function it stands in, so a failed build is reported but the
    // calling test goes on.
    void GiveMesh() { ASSERT_TRUE(navigation().Build(TestWorld())); }

    // The object is placed before the component is added, so the agent starts at that spot and is
    // not teleported there later. The mask has one bit per area number; an area numbered 0 would
    // give 1.
    NavAgent& MakeWalker(const std::string& name, glm::vec3 at, float stopping = 0.5f) {
        GameObject& object = GameObject::Create(name);
        object.transform().SetPosition(at);
        NavAgent& agent = object.AddComponent<NavAgent>();
        agent.stoppingDistance = stopping;
        agent.areaMask = 1 << NavMesh::GetAreaFromName("Walkable");
        return agent;
    }

    Engine engine_;
};

TEST_F(NavAgentTest, WalksItsObjectToTheTargetAndStops) {
    GiveMesh();
    NavAgent& agent = MakeWalker("walker", {65, 0, 50}, 1.0f);
    GameObject& target = GameObject::Create("target");
    target.transform().SetPosition({77, 0, 50});  // behind the wall
    ASSERT_TRUE(agent.SetDestination(target.transform().position()));

    engine_.Advance(2.0);
    const glm::vec3 moving = agent.transform().position();
    EXPECT_GT(Flat(moving, {65, 0, 50}), 5.0f);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.isStopped());
    // The straight line is just 12 units long, so more than 40 left after two seconds of walking
    // proves a detour.
    EXPECT_GT(agent.remainingDistance(), 40.0f);  // it goes round the wall, not through it
    // It faces where it goes.
    EXPECT_GT(glm::dot(agent.transform().forward(), glm::normalize(agent.velocity())), 0.95f);

    for (int i = 0; i < 60 * 30 && !agent.isStopped(); ++i) engine_.Frames(1);
    ASSERT_TRUE(agent.isStopped());
    // A further second after the stop shows that the agent stays put. The limits of 1.1 below are
    // the stopping distance of 1.0 plus 0.1 of slack.
    engine_.Advance(1.0);
    EXPECT_LE(Flat(agent.transform().position(), target.transform().position()), 1.1f);
    EXPECT_LE(agent.remainingDistance(), 1.1f);
    // The destination reads back exactly as it was set, not as the nearest point on the mesh.
    EXPECT_EQ(agent.destination(), target.transform().position());
}

TEST_F(NavAgentTest, FieldChangesAndOutsideMovesReachTheCrowd) {
    GiveMesh();
    NavAgent& agent = MakeWalker("walker", {30, 0, 20});
    ASSERT_TRUE(agent.SetDestination({30, 0, 90}));
    // The speed is lowered after the destination was set, so the change has to reach an agent that
    // is already on its way.
    agent.speed = 1.0f;
    engine_.Advance(1.0);
    EXPECT_LE(glm::length(agent.velocity()), 1.01f);

    // Placing the object elsewhere teleports the agent, which walks on from there.
    agent.transform().SetPosition({35, 0, 80});
    engine_.Frames(1);
    EXPECT_LT(Flat(agent.transform().position(), {35, 0, 80}), 0.1f);
    // About 11.2 units remain from (35, 80) to (30, 90), a walk of a few seconds at 3.5 units per
    // second and well within the 1200 frames allowed.
    agent.speed = 3.5f;
    for (int i = 0; i < 60 * 20 && !agent.isStopped(); ++i) engine_.Frames(1);
    EXPECT_TRUE(agent.isStopped());
    EXPECT_LE(Flat(agent.transform().position(), {30, 0, 90}), 0.6f);

    // No frame runs between Warp and the check, so Warp must move the object itself at once.
    ASSERT_TRUE(agent.Warp({40, 0, 40}));
    EXPECT_LT(Flat(agent.transform().position(), {40, 0, 40}), 0.01f);
}

TEST_F(NavAgentTest, WithoutAMeshAgentsStandStillSayItOnceAndWalkWhenOneArrives) {
    // The capture has to exist before the first request, since an error logged outside one fails
    // the test. It stays open to the end to show that two agents, two requests and two seconds of
    // waiting share a single error.
    LogCapture log;
    NavAgent& a = MakeWalker("a", {30, 0, 30});
    NavAgent& b = MakeWalker("b", {32, 0, 30});
    EXPECT_FALSE(a.SetDestination({30, 0, 60}));
    EXPECT_FALSE(b.SetDestination({32, 0, 60}));
    engine_.Advance(2.0);
    EXPECT_EQ(a.transform().position(), glm::vec3(30, 0, 30));
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("no navigation mesh")) << log.Text();

    GiveMesh();
    // No destination is set again: the refused requests were remembered and are taken up once the
    // mesh is there.
    for (int i = 0; i < 60 * 20 && !(a.isStopped() && b.isStopped()); ++i) engine_.Frames(1);
    EXPECT_TRUE(a.isStopped());
    EXPECT_TRUE(b.isStopped());
    EXPECT_LE(Flat(a.transform().position(), {30, 0, 60}), 0.6f);
    EXPECT_EQ(log.ErrorCount(), 1);
}

TEST_F(NavAgentTest, DisablingLeavesTheCrowdAndEnablingResumesTheWalk) {
    GiveMesh();
    NavAgent& agent = MakeWalker("walker", {30, 0, 20});
    ASSERT_TRUE(agent.SetDestination({30, 0, 80}));
    EXPECT_EQ(navigation().agentCount(), 1);
    engine_.Advance(1.0);

    // Both counts must drop at once, with no frame in between: Navigation's list of agents and the
    // crowd's own.
    agent.gameObject().SetActive(false);
    EXPECT_EQ(navigation().agentCount(), 0);
    EXPECT_EQ(navigation().crowd().agentCount(), 0);
    const glm::vec3 parked = agent.transform().position();
    engine_.Advance(1.0);
    EXPECT_EQ(agent.transform().position(), parked);

    agent.gameObject().SetActive(true);
    for (int i = 0; i < 60 * 30 && !agent.isStopped(); ++i) engine_.Frames(1);
    EXPECT_TRUE(agent.isStopped());
    EXPECT_LE(Flat(agent.transform().position(), {30, 0, 80}), 0.6f);

    Destroy(agent.gameObject());
    engine_.Frames(1);
    EXPECT_EQ(navigation().agentCount(), 0);
    EXPECT_EQ(navigation().crowd().agentCount(), 0);
}

TEST_F(NavAgentTest, PausedTimeHoldsAgents) {
    GiveMesh();
    NavAgent& agent = MakeWalker("walker", {30, 0, 20});
    ASSERT_TRUE(agent.SetDestination({30, 0, 80}));
    // One frame first lets the agent join the crowd and settle on the mesh, so that the exact
    // comparison under a time scale of 0 is not upset by that first adjustment.
    engine_.Frames(1);
    const glm::vec3 before = agent.transform().position();
    engine_.SetTimeScale(0.0f);
    engine_.Advance(1.0);
    EXPECT_EQ(agent.transform().position(), before);
    engine_.SetTimeScale(1.0f);
    engine_.Advance(1.0);
    EXPECT_GT(Flat(agent.transform().position(), before), 2.0f);
}

}  // namespace
}  // namespace engine
