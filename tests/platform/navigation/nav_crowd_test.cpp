/*
 * Runs simulated agents over a small test world and checks how they plan, walk, keep clear of each
 * other and come to rest. The fixture gives its tests a freshly built mesh and a crowd that works
 * on that mesh, so a rebuild or a clear of the mesh reaches the crowd without a call to it. The
 * usual path is AddAgent for an id, SetDestination for a goal, then Update frame by frame, because
 * planning and movement happen there and not in SetDestination. Results are read back by id,
 * mostly as distances on the ground plane, with tolerances for the stopping distance and the voxel
 * grid.
 */
#include "platform/navigation/nav_crowd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <limits>

#include "nav_test_world.hpp"
#include "platform/log.hpp"

namespace engine {
namespace {

using nav_test::TestWorld;

constexpr int kWalkableMask = 1 << NavMesh::kWalkable;
constexpr int kWalkableAndRoad = kWalkableMask | (1 << NavMesh::kRoad);

// Leaves out y, since the mesh surface can lie a little above the ground the targets are given on
// and that height would otherwise count as a gap.
float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

class NavCrowdTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mesh_.Build(TestWorld())); }

    // Runs frames of 1/60 s for `seconds`, calling `watch` after each; stops early when `until` holds.
    void Simulate(float seconds, const std::function<void()>& watch = {},
                  const std::function<bool()>& until = {}) {
        // Rounds to whole frames, so Simulate(1.0f / 60.0f) is exactly one update and 0.5 s is 30.
        // `watch` runs before `until` is asked, so the frame that ends the run is still observed.
        const int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i) {
            crowd_.Update(1.0f / 60.0f);
            if (watch)
                watch();
            if (until && until())
                return;
        }
    }

    // Has to be declared before crowd_, which is constructed from it: members are built in this
    // order and destroyed in reverse. The mesh is still empty when the crowd gets it; SetUp fills
    // it afterwards.
    NavMesh mesh_;
    NavCrowd crowd_{mesh_, 16, 1.0f};
};

TEST_F(NavCrowdTest, AnAgentWalksToItsTargetAndStopsWithinTheStoppingDistance) {
    const glm::vec3 start{30, 0, 30};
    const glm::vec3 target{30, 0, 70};
    // The three distances share one crowd, so the agent is removed at the end of the round;
    // otherwise the next one would start on top of a finished agent's route.
    for (float stopping : {0.0f, 1.5f, 4.0f}) {
        SCOPED_TRACE(stopping);
        NavAgentParams params;
        params.stoppingDistance = stopping;
        params.areaMask = kWalkableMask;
        const NavAgentId id = crowd_.AddAgent(start, params);
        ASSERT_NE(id, kNoNavAgent);
        EXPECT_TRUE(crowd_.IsOnMesh(id));
        ASSERT_TRUE(crowd_.SetDestination(id, target));
        EXPECT_FALSE(crowd_.IsStopped(id));
        // Planned on the next update; meanwhile the straight line stands in.
        EXPECT_NEAR(crowd_.RemainingDistance(id), 40.0f, 0.3f);

        float last = crowd_.RemainingDistance(id);
        bool shrinking = true;
        Simulate(2.0f, [&] {
            const float now = crowd_.RemainingDistance(id);
            // The first comparison is against the straight-line estimate, so the switch to the
            // planned path may not make the distance jump up either. The extra millimetre absorbs
            // rounding.
            shrinking = shrinking && now <= last + 1e-3f;
            last = now;
        });
        EXPECT_TRUE(shrinking);
        EXPECT_TRUE(crowd_.HasPath(id));
        // Remaining distance tracks the real distance on this straight walk.
        EXPECT_NEAR(crowd_.RemainingDistance(id), Flat(crowd_.Position(id), target), 0.3f);
        EXPECT_GT(glm::length(crowd_.Velocity(id)), 3.0f);

        Simulate(20.0f, {}, [&] { return crowd_.IsStopped(id); });
        ASSERT_TRUE(crowd_.IsStopped(id));
        Simulate(2.0f);  // let it come to rest
        EXPECT_TRUE(crowd_.IsStopped(id));
        EXPECT_TRUE(crowd_.HasPath(id));
        EXPECT_LT(glm::length(crowd_.Velocity(id)), 0.05f);
        const float gap = Flat(crowd_.Position(id), target);
        EXPECT_LE(gap, stopping + 0.1f);
        // With a stopping distance of 4 the gap must lie between 3.0 and 4.1 m. For 0 the lower
        // bound is -1 and holds by itself, leaving only the upper one of 0.1 m.
        EXPECT_GE(gap, stopping - 1.0f);  // it stopped there, it did not walk on to the target
        EXPECT_LE(crowd_.RemainingDistance(id), stopping + 0.3f);
        crowd_.RemoveAgent(id);
    }
}

TEST_F(NavCrowdTest, AnAgentWalksAroundTheWallAndKeepsToItsAreas) {
    NavAgentParams params;
    params.areaMask = kWalkableMask;
    params.stoppingDistance = 0.5f;
    const NavAgentId around = crowd_.AddAgent({65, 0, 50}, params);
    const NavAgentId blocked = crowd_.AddAgent({30, 0, 50}, params);
    ASSERT_TRUE(crowd_.SetDestination(around, {77, 0, 50}));
    ASSERT_TRUE(crowd_.SetDestination(blocked, {62, 0, 50}));  // beyond the road it may not cross

    float walked = 0.0f;
    glm::vec3 previous = crowd_.Position(around);
    // Runs the full 40 s without an end condition, so the waiting agent is also watched for
    // straying onto the road long after it has got as far as it can.
    Simulate(40.0f, [&] {
        const glm::vec3 p = crowd_.Position(around);
        walked += Flat(previous, p);
        previous = p;
        EXPECT_FALSE(nav_test::InWall(p, 0.2f)) << p.x << ", " << p.z;
        EXPECT_FALSE(nav_test::OnRoadStrip(crowd_.Position(blocked), 0.05f)) << crowd_.Position(blocked).x;
    });
    EXPECT_TRUE(crowd_.IsStopped(around));
    EXPECT_LE(Flat(crowd_.Position(around), {77, 0, 50}), 0.6f);
    // The ends are 12 m apart in a straight line, but the way around the wall is over 60 m.
    // Stopping 0.5 m early and cutting corners still leaves more than 58 m, which a walk through
    // the wall would not reach.
    EXPECT_GT(walked, 58.0f);

    // The road-shy agent waits at the roadside: it has a path, but only part of the way.
    EXPECT_FALSE(crowd_.IsStopped(blocked));
    EXPECT_TRUE(crowd_.IsPathPartial(blocked));
    EXPECT_NEAR(crowd_.Position(blocked).x, nav_test::kRoadMinX, 0.6f);

    // Allowed onto the road, it goes on.
    params.areaMask = kWalkableAndRoad;
    // The destination is not set again, so the new area mask alone has to make the agent plan
    // afresh from the roadside.
    crowd_.SetParams(blocked, params);
    Simulate(15.0f, {}, [&] { return crowd_.IsStopped(blocked); });
    EXPECT_TRUE(crowd_.IsStopped(blocked));
    EXPECT_LE(Flat(crowd_.Position(blocked), {62, 0, 50}), 0.6f);
}

TEST_F(NavCrowdTest, ADestinationOnTheEdgeOfTheWalkableSpaceIsReachedAndStaysReached) {
    // Destinations off the walkable space snap to its edge; the agent walks right up to the edge point
    // (wall avoidance must not hold it back short of it) and, asked again, arrives again at once.
    struct EdgeCase {
        const char* name;
        glm::vec3 from, to;
        int areaMask;
    };
    const EdgeCase cases[] = {
        {"by the wall", {60, 0, 50}, {70.5f, 0, 50}, kWalkableMask},
        {"by the road it may not enter", {30, 0, 30}, {46, 0, 33}, kWalkableMask},
        {"at the border", {30, 0, 90}, {33, 0, 100}, kWalkableAndRoad},
        {"at the hole", {30, 0, 30}, {15, 0, 21}, kWalkableMask},
    };
    for (const EdgeCase& c : cases) {
        for (float stopping : {0.0f, 0.1f}) {
            SCOPED_TRACE(std::string(c.name) + " stopping " + std::to_string(stopping));
            NavAgentParams params;
            params.stoppingDistance = stopping;
            params.areaMask = c.areaMask;
            const NavAgentId id = crowd_.AddAgent(c.from, params);
            ASSERT_TRUE(crowd_.SetDestination(id, c.to));
            Simulate(30.0f, {}, [&] { return crowd_.IsStopped(id); });
            EXPECT_TRUE(crowd_.IsStopped(id));
            Simulate(2.0f);
            // A stopping distance of 0 is held to a floor of 0.05 m, giving a limit of 0.06; 0.1
            // gives 0.11. The road target lies 1 m inside the strip, so such limits can only be
            // met if the remaining distance is measured to the snapped edge point and not to the
            // point asked for.
            const float limit = std::max(stopping, 0.05f) + 0.01f;
            EXPECT_LE(crowd_.RemainingDistance(id), limit);
            ASSERT_TRUE(crowd_.SetDestination(id, c.to));
            // Half a second is 30 frames, enough to plan again on the spot but not to hide an
            // agent that walks off and comes back.
            Simulate(0.5f, {}, [&] { return crowd_.IsStopped(id); });
            EXPECT_TRUE(crowd_.IsStopped(id)) << "asked again where it stands";
            EXPECT_LE(crowd_.RemainingDistance(id), limit);
            crowd_.RemoveAgent(id);
        }
    }
}

TEST_F(NavCrowdTest, AgentsThatCrossSteerClearOfEachOther) {
    struct CrossCase {
        const char* name;
        glm::vec3 aFrom, aTo, bFrom, bTo;
    };
    // Head on, the lanes are only 0.1 m apart, so without avoidance the two would collide. In the
    // last case b's goal is its own position, which makes it a standing obstacle in the middle of
    // a's line.
    const CrossCase cases[] = {
        {"head on", {22, 0, 50}, {42, 0, 50}, {42, 0, 50.1f}, {22, 0, 50.1f}},
        {"at right angles", {22, 0, 60}, {42, 0, 60}, {32, 0, 50}, {32, 0, 70}},
        {"one waits in the way", {22, 0, 40}, {42, 0, 40}, {32, 0, 40}, {32, 0, 40}},
    };
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgentParams params;
        params.areaMask = kWalkableMask;
        params.stoppingDistance = 0.3f;
        const NavAgentId a = crowd_.AddAgent(c.aFrom, params);
        const NavAgentId b = crowd_.AddAgent(c.bFrom, params);
        ASSERT_TRUE(crowd_.SetDestination(a, c.aTo));
        ASSERT_TRUE(crowd_.SetDestination(b, c.bTo));
        // Starts at the largest float so that the first frame sets it; from then on it keeps the
        // smallest gap of the whole run, not just the gap at the end.
        float closest = std::numeric_limits<float>::max();
        Simulate(
            20.0f, [&] { closest = std::min(closest, Flat(crowd_.Position(a), crowd_.Position(b))); },
            [&] { return crowd_.IsStopped(a) && crowd_.IsStopped(b); });
        // Collision resolution alone lets them brush at exactly two radii; avoidance keeps a margin.
        EXPECT_GE(closest, 2.0f * params.radius + 0.2f);
        EXPECT_TRUE(crowd_.IsStopped(a));
        EXPECT_LE(Flat(crowd_.Position(a), c.aTo), 1.0f);
        crowd_.RemoveAgent(a);
        crowd_.RemoveAgent(b);
    }
}

TEST_F(NavCrowdTest, UnreachableDestinationsAndUnknownAgents) {
    const NavAgentId id = crowd_.AddAgent({30, 0, 50}, {});
    // The edge of the hole is about 5.6 m from its centre, so there is no edge point close enough
    // to snap to.
    EXPECT_FALSE(crowd_.SetDestination(id, nav_test::kHoleCenter));  // nothing within the snap distance
    EXPECT_FALSE(crowd_.HasPath(id));
    // Infinity says that a goal was asked for and cannot be reached. After ResetPath the value is
    // 0 instead, because then there is no goal at all; callers can tell the two apart.
    EXPECT_TRUE(std::isinf(crowd_.RemainingDistance(id)));
    Simulate(1.0f);
    EXPECT_LT(Flat(crowd_.Position(id), {30, 0, 50}), 0.01f);

    crowd_.ResetPath(id);
    EXPECT_EQ(crowd_.RemainingDistance(id), 0.0f);
    EXPECT_FALSE(crowd_.Destination(id));

    // A removed agent's id stays dead, and a new agent never gets it.
    crowd_.RemoveAgent(id);
    EXPECT_FALSE(crowd_.Contains(id));
    EXPECT_FALSE(crowd_.SetDestination(id, {30, 0, 60}));
    // Queries on a dead id answer with neutral values, here the zero vector, and must not fall
    // through to another agent's data.
    EXPECT_EQ(crowd_.Position(id), glm::vec3(0.0f));
    EXPECT_NE(crowd_.AddAgent({30, 0, 50}, {}), id);
}

TEST_F(NavCrowdTest, WarpMovesAtOnceAndKeepsTheDestination) {
    NavAgentParams params;
    params.stoppingDistance = 0.5f;
    const NavAgentId id = crowd_.AddAgent({30, 0, 20}, params);
    ASSERT_TRUE(crowd_.SetDestination(id, {30, 0, 90}));
    Simulate(1.0f);
    // From here the goal is sqrt(25 + 100), about 11.2 m away. SetDestination is not called again,
    // so arriving shows that the old goal survived and the path was planned from the new position.
    ASSERT_TRUE(crowd_.Warp(id, {35, 0, 80}));
    EXPECT_LT(Flat(crowd_.Position(id), {35, 0, 80}), 0.01f);
    Simulate(10.0f, {}, [&] { return crowd_.IsStopped(id); });
    EXPECT_TRUE(crowd_.IsStopped(id));
    EXPECT_LE(Flat(crowd_.Position(id), {30, 0, 90}), 0.6f);

    // Off the mesh: the agent stands where it was put and cannot move.
    EXPECT_FALSE(crowd_.Warp(id, {500, 0, 500}));
    EXPECT_FALSE(crowd_.IsOnMesh(id));
    // The goal itself lies on walkable ground; the refusal comes from the agent standing off the
    // mesh.
    EXPECT_FALSE(crowd_.SetDestination(id, {30, 0, 50}));
}

TEST_F(NavCrowdTest, AFullCrowdRefusesWithOneError) {
    NavCrowd small(mesh_, 2);
    EXPECT_NE(small.AddAgent({30, 0, 50}, {}), kNoNavAgent);
    EXPECT_NE(small.AddAgent({32, 0, 50}, {}), kNoNavAgent);
    // Created after the two adds that succeed, so the count covers the refused one alone.
    LogCapture log;
    EXPECT_EQ(small.AddAgent({34, 0, 50}, {}), kNoNavAgent);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_EQ(small.agentCount(), 2);
}

TEST_F(NavCrowdTest, TheCrowdFollowsTheMeshThroughRebuildsAndClears) {
    NavAgentParams params;
    params.stoppingDistance = 0.5f;
    const NavAgentId id = crowd_.AddAgent({30, 0, 20}, params);
    ASSERT_TRUE(crowd_.SetDestination(id, {30, 0, 90}));
    Simulate(2.0f);
    const glm::vec3 before = crowd_.Position(id);

    // Rebuilt under its feet: it stays where it was and keeps walking.
    ASSERT_TRUE(mesh_.Build(TestWorld()));
    Simulate(1.0f / 60.0f);
    // At walking speed one frame covers only centimetres, so a larger jump would mean that the
    // rebuild had put the agent somewhere else.
    EXPECT_LT(Flat(crowd_.Position(id), before), 0.2f);
    Simulate(30.0f, {}, [&] { return crowd_.IsStopped(id); });
    EXPECT_TRUE(crowd_.IsStopped(id));

    // No mesh: it stands still, and takes up its way again once a mesh is there.
    ASSERT_TRUE(crowd_.SetDestination(id, {30, 0, 20}));
    mesh_.Clear();
    Simulate(1.0f);
    EXPECT_FALSE(crowd_.IsOnMesh(id));
    const glm::vec3 parked = crowd_.Position(id);
    // The new goal is already set when the mesh goes, so staying near the old one shows that the
    // agent really waits and does not head off in a straight line.
    EXPECT_LT(Flat(parked, {30, 0, 90}), 1.0f);
    ASSERT_TRUE(mesh_.Build(TestWorld()));
    Simulate(30.0f, {}, [&] { return crowd_.IsStopped(id); });
    EXPECT_TRUE(crowd_.IsStopped(id));
    EXPECT_LE(Flat(crowd_.Position(id), {30, 0, 20}), 0.6f);
}

TEST(NavCrowdWithoutMesh, AgentsWaitForAMesh) {
    NavMesh mesh;
    NavCrowd crowd(mesh);
    const NavAgentId id = crowd.AddAgent({30, 0, 30}, {});
    ASSERT_NE(id, kNoNavAgent);
    EXPECT_FALSE(crowd.IsOnMesh(id));
    // False here does not mean the goal is dropped: it is kept while there is no mesh, and the
    // walk further down ends at this very point without a second call.
    EXPECT_FALSE(crowd.SetDestination(id, {30, 0, 60}));
    crowd.Update(0.5f);
    EXPECT_EQ(crowd.Position(id), glm::vec3(30, 0, 30));

    ASSERT_TRUE(mesh.Build(TestWorld()));
    // At most 1200 frames, or 20 s, for a walk of 30 m; the bound keeps a stuck agent from looping
    // forever.
    for (int i = 0; i < 60 * 20 && !crowd.IsStopped(id); ++i) crowd.Update(1.0f / 60.0f);
    EXPECT_TRUE(crowd.IsStopped(id));
    EXPECT_LE(Flat(crowd.Position(id), {30, 0, 60}), 0.1f);
}

TEST_F(NavCrowdTest, LongAndOddFramesAreSafe) {
    const NavAgentId id = crowd_.AddAgent({30, 0, 30}, {});
    ASSERT_TRUE(crowd_.SetDestination(id, {30, 0, 35}));
    crowd_.Update(0.0f);
    crowd_.Update(-1.0f);
    crowd_.Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_LT(Flat(crowd_.Position(id), {30, 0, 30}), 0.01f);
    // A 3 s hitch runs in steps: the agent does not shoot past its target or leave the mesh.
    crowd_.Update(3.0f);
    // The first test measures more than 3 m/s, so one undivided 3 s step would cover over 9 m
    // where only 5 m are left to go.
    crowd_.Update(3.0f);
    EXPECT_TRUE(crowd_.IsOnMesh(id));
    EXPECT_LE(Flat(crowd_.Position(id), {30, 0, 35}), 0.5f);
}

}  // namespace
}  // namespace engine
