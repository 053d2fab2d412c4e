/*
 * Checks what rays, shape casts and overlap tests find in a physics world against distances worked
 * out by hand from simple shapes. Tests that go through a table of shapes or wall distances build
 * a fresh world for each case, so nothing left from an earlier case can be hit. The others share
 * the fixture's world, and several query it right after creating or moving something, without a
 * tick in between. The last test takes the single raycast as its reference and compares a whole
 * bundle of rays with it.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "physics_test_world.hpp"

namespace engine::test {
namespace {

using Queries = PhysicsTestWorld;

// glm takes w first, so this is no rotation.
const glm::quat kIdentity(1.f, 0.f, 0.f, 0.f);

TEST_F(Queries, DiagonalRayIsBlockedByAWallWithinItsReach) {
    // A 9 m ray from 0.5 m above a point towards forward + right, against a wall across that diagonal.
    const glm::vec3 origin(0.f, 0.5f, 0.f);
    // Unit length, so that origin + diagonal * d is a point d metres along the ray.
    const glm::vec3 diagonal = glm::normalize(glm::vec3(1.f, 0.f, 1.f));
    // A turn of 45° about y brings the wall's local z axis onto the diagonal, so its thin 0.4 m
    // side lies along the ray and its broad face meets it squarely.
    const glm::quat facing = glm::angleAxis(glm::radians(45.f), glm::vec3(0.f, 1.f, 0.f));
    struct Case {
        float wallDistance;  // to the wall's near face along the ray
        bool blocked;
    };
    for (const Case& c : {Case{8.f, true}, Case{8.9f, true}, Case{9.5f, false}, Case{12.f, false}}) {
        PhysicsWorld w;
        ColliderDesc wall;
        wall.shape = ShapeDesc::Box({6.f, 4.f, 0.4f});
        // The pose is that of the wall's centre, which lies half its thickness, 0.2 m, behind the
        // near face: a face at 8.9 m means a centre at 9.1 m.
        wall.pose = Pose{origin + diagonal * (c.wallDistance + 0.2f), facing};
        const ColliderId id = w.CreateCollider(wall);
        QueryHit hit;
        // The direction passed here has length 1.41, not 1. The reach of 9 and the reported
        // distance must still be in metres, or the walls at 9.5 m and 8 m would give other
        // answers.
        EXPECT_EQ(w.Raycast(origin, glm::vec3(1.f, 0.f, 1.f), 9.f, hit), c.blocked) << c.wallDistance;
        if (c.blocked) {
            EXPECT_EQ(hit.collider, id);
            EXPECT_NEAR(hit.distance, c.wallDistance, 1e-3f);
            EXPECT_NEAR(glm::dot(hit.normal, -diagonal), 1.f, 1e-4f);
            EXPECT_NEAR(glm::length(hit.point - (origin + diagonal * c.wallDistance)), 0.f, 1e-3f);
        }
    }
}

TEST_F(Queries, RaysAreExactOnLongSlabs) {
    // Roads and ground are long thin boxes; every suspension ray must land exactly on them.
    StaticBox({50.f, -0.5f, 0.f}, {20.f, 1.f, 400.f});
    int tested = 0;
    // The odd steps spread the rays over the slab instead of repeating round coordinates: 54
    // values of z by 12 of x make 648 rays. The slab's top is at y = 0, so each ray starts 0.1 m
    // above it.
    for (float z = -195.f; z < 195.f; z += 7.3f) {
        for (float x = 40.5f; x < 59.5f; x += 1.7f) {
            QueryHit hit;
            ASSERT_TRUE(world.Raycast({x, 0.1f, z}, {0.f, -1.f, 0.f}, 1.f, hit)) << x << ", " << z;
            ASSERT_NEAR(hit.distance, 0.1f, 1e-4f) << x << ", " << z;
            ASSERT_NEAR(hit.normal.y, 1.f, 1e-5f);
            ++tested;
        }
    }
    // Guards against loop bounds that would let the test pass with hardly a ray cast.
    EXPECT_GT(tested, 500);
}

TEST_F(Queries, RaysMeetEachKindOfShapeAtItsSurface) {
    auto cube = std::make_shared<MeshData>();
    // The three low bits of i choose the signs of x, y and z, so the eight values give the eight
    // corners. For example, 5 is binary 101 and gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        cube->vertices.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // A single triangle, lying in the face z = -0.5, which the ray at z = 0 does not meet. The hit
    // expected at 9.5 therefore has to come from the convex hull of the corners.
    cube->indices = {0, 1, 2};
    auto wall = std::make_shared<MeshData>();
    wall->vertices = {{0.f, -2.f, -2.f}, {0.f, 2.f, -2.f}, {0.f, 2.f, 2.f}, {0.f, -2.f, 2.f}};
    // Each triangle is listed twice with opposite winding, so one of the two faces the ray from
    // whichever side it comes.
    wall->indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    struct Case {
        const char* name;
        ShapeDesc shape;
        glm::quat rotation;
        float rayHeight;
        float expected;  // distance from x = 0 for a shape placed at x = 10
    };
    const glm::quat none(1.f, 0.f, 0.f, 0.f);
    const glm::quat yaw45 = glm::angleAxis(glm::radians(45.f), glm::vec3(0.f, 1.f, 0.f));
    // Off centre, the sphere is met at half-width sqrt(1 - 0.36) = 0.8, so at 9.2. The capsule's
    // length of 3 includes its caps, which puts the upper cap's centre at y = 1: a ray at 1.2
    // passes 0.2 above it and meets it at 10 - sqrt(0.25 - 0.04), about 9.54. The capsule's last
    // argument is its axis, 0 for x and 1 for y.
    const Case cases[] = {
        {"box", ShapeDesc::Box({2.f, 2.f, 2.f}), none, 0.f, 9.f},
        {"turned box", ShapeDesc::Box({2.f, 2.f, 2.f}), yaw45, 0.f, 10.f - std::sqrt(2.f)},
        {"sphere", ShapeDesc::Sphere(1.f), none, 0.f, 9.f},
        {"sphere off centre", ShapeDesc::Sphere(1.f), none, 0.6f, 10.f - 0.8f},
        {"standing capsule", ShapeDesc::Capsule(0.5f, 3.f, 1), none, 0.f, 9.5f},
        {"standing capsule, cap", ShapeDesc::Capsule(0.5f, 3.f, 1), none, 1.2f,
         10.f - std::sqrt(0.25f - 0.04f)},
        {"lying capsule", ShapeDesc::Capsule(0.5f, 3.f, 0), none, 0.f, 8.5f},
        {"convex mesh", ShapeDesc::Mesh(cube, true), none, 0.f, 9.5f},
        {"triangle mesh", ShapeDesc::Mesh(wall), none, 0.f, 10.f},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        ColliderDesc d;
        d.shape = c.shape;
        d.pose = Pose{{10.f, 0.f, 0.f}, c.rotation};
        const ColliderId id = w.CreateCollider(d);
        QueryHit hit;
        ASSERT_TRUE(w.Raycast({0.f, c.rayHeight, 0.f}, {1.f, 0.f, 0.f}, 20.f, hit)) << c.name;
        EXPECT_EQ(hit.collider, id);
        EXPECT_NEAR(hit.distance, c.expected, 0.012f) << c.name;
        // The ray travels along +x, so a normal that faces it has a negative x.
        EXPECT_LT(hit.normal.x, 0.f) << c.name;
        // A reach 5 cm short of the surface must miss, whatever the kind of shape.
        EXPECT_FALSE(w.Raycast({0.f, c.rayHeight, 0.f}, {1.f, 0.f, 0.f}, c.expected - 0.05f, hit)) << c.name;
        // The tallest shape, the standing capsule, ends at y = 1.5.
        EXPECT_FALSE(w.Raycast({0.f, 3.f, 0.f}, {1.f, 0.f, 0.f}, 20.f, hit)) << c.name << " passes above";
    }
}

TEST_F(Queries, LayerMasksSelectWhatRaysSee) {
    const ColliderId near = StaticBox({5.f, 0.f, 0.f}, {1.f, 2.f, 2.f}, 3);
    const ColliderId far = StaticBox({8.f, 0.f, 0.f}, {1.f, 2.f, 2.f}, 4);
    struct Case {
        std::uint32_t mask;
        ColliderId expected;
    };
    // Bit n of the mask stands for layer n. With just bit 4 set the ray passes through the near
    // box on layer 3 and finds the one behind it; an empty mask finds nothing.
    for (const Case& c : {Case{kAllLayers, near}, Case{1u << 4, far}, Case{1u << 3, near},
                          Case{1u << 5, kNoId}, Case{0u, kNoId}}) {
        QueryHit hit;
        const bool found = world.Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 20.f, hit, c.mask);
        EXPECT_EQ(found, c.expected != kNoId) << c.mask;
        if (found) {
            EXPECT_EQ(hit.collider, c.expected) << c.mask;
        }
    }
    // The hits come sorted by distance. Each box is 1 m thick, so the near faces are at 4.5 and
    // 7.5.
    const auto all = world.RaycastAll({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 20.f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, near);
    EXPECT_NEAR(all[0].distance, 4.5f, 1e-3f);
    EXPECT_EQ(all[1].collider, far);
    EXPECT_NEAR(all[1].distance, 7.5f, 1e-3f);
}

TEST_F(Queries, TriggersAreSeenOnlyWhenAsked) {
    const ColliderId volume = Trigger({3.f, 0.f, 0.f}, {1.f, 2.f, 2.f});
    const ColliderId wall = StaticBox({6.f, 0.f, 0.f}, {1.f, 2.f, 2.f});
    QueryHit hit;
    // The volume stands in front of the wall, so a default query that took triggers into account
    // would report the volume here.
    ASSERT_TRUE(world.Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_EQ(hit.collider, wall);
    ASSERT_TRUE(
        world.Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 20.f, hit, kAllLayers, QueryTriggers::Collide));
    EXPECT_EQ(hit.collider, volume);
    EXPECT_EQ(world.RaycastAll({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 20.f).size(), 1u);
    EXPECT_EQ(
        world.RaycastAll({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 20.f, kAllLayers, QueryTriggers::Collide).size(),
        2u);

    ASSERT_TRUE(world.SphereCast({0.f, 0.f, 0.f}, 0.5f, {1.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_EQ(hit.collider, wall);
    // The sphere reaches x = 4 and the wall begins at 5.5, so the volume is the one thing it can
    // find.
    EXPECT_EQ(world.OverlapSphere({3.f, 0.f, 0.f}, 1.f), std::vector<ColliderId>{});
    EXPECT_EQ(world.OverlapSphere({3.f, 0.f, 0.f}, 1.f, kAllLayers, QueryTriggers::Collide),
              std::vector<ColliderId>{volume});
}

TEST_F(Queries, HitsNameTheChildColliderOfACompoundBody) {
    BodyDesc b;
    b.pose.position = {10.f, 0.f, 0.f};
    b.useGravity = false;
    const BodyId body = world.CreateBody(b);
    ColliderDesc front;
    front.body = body;
    // Different layers on the two children let a mask pick one of them, though both belong to the
    // same body.
    front.layer = 1;
    front.shape = ShapeDesc::Box({1.f, 1.f, 1.f});
    front.pose.position = {-2.f, 0.f, 0.f};
    ColliderDesc back = front;
    back.layer = 2;
    back.pose.position = {2.f, 0.f, 0.f};
    const ColliderId f = world.CreateCollider(front);
    const ColliderId r = world.CreateCollider(back);
    QueryHit hit;
    ASSERT_TRUE(world.Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 30.f, hit));
    EXPECT_EQ(hit.collider, f);
    EXPECT_EQ(hit.body, body);
    // The front child's centre is at 10 - 2 = 8, so its near face is at 7.5. The back one's is at
    // 12 - 0.5 = 11.5.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    ASSERT_TRUE(world.Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 30.f, hit, 1u << 2));
    EXPECT_EQ(hit.collider, r);
    EXPECT_NEAR(hit.distance, 11.5f, 1e-3f);

    ASSERT_TRUE(world.SphereCast({0.f, 0.f, 0.f}, 0.25f, {1.f, 0.f, 0.f}, 30.f, hit, 1u << 2));
    EXPECT_EQ(hit.collider, r);
    // The sphere stops when its surface touches, one radius before the face: 11.5 - 0.25.
    EXPECT_NEAR(hit.distance, 11.25f, 0.02f);
    EXPECT_EQ(world.OverlapBox({12.f, 0.f, 0.f}, {0.2f, 0.2f, 0.2f}, kIdentity), std::vector<ColliderId>{r});
    // The sphere spans x = 8 to 12 and reaches into both children. The body's own origin lies in
    // the gap between them.
    EXPECT_EQ(world.OverlapSphere({10.f, 0.f, 0.f}, 2.f), (std::vector<ColliderId>{f, r}));
    EXPECT_EQ(world.OverlapSphere({10.f, 0.f, 0.f}, 2.f, 1u << 1), std::vector<ColliderId>{f});
}

TEST_F(Queries, CastsReportHowFarTheShapeTravelled) {
    // A wall whose near face is the plane x = 10.
    const ColliderId wall = StaticBox({11.f, 0.f, 0.f}, {2.f, 10.f, 10.f});
    QueryHit hit;
    ASSERT_TRUE(world.SphereCast({0.f, 0.f, 0.f}, 0.5f, {1.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_EQ(hit.collider, wall);
    // The distance is how far the centre moved, 10 - 0.5, while the hit point lies on the wall's
    // face at x = 10.
    EXPECT_NEAR(hit.distance, 9.5f, 0.02f);
    EXPECT_NEAR(hit.point.x, 10.f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-3f);

    // The second argument holds half sizes, unlike ShapeDesc::Box, which takes full ones: this box
    // is 2 m wide and touches after 9 m.
    ASSERT_TRUE(world.BoxCast({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {1.f, 0.f, 0.f}, kIdentity, 20.f, hit));
    EXPECT_NEAR(hit.distance, 9.f, 0.02f);
    // Turned by 45° the box reaches √2 further ahead.
    const glm::quat turned = glm::angleAxis(glm::radians(45.f), glm::vec3(0.f, 1.f, 0.f));
    ASSERT_TRUE(world.BoxCast({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {1.f, 0.f, 0.f}, turned, 20.f, hit));
    EXPECT_NEAR(hit.distance, 10.f - std::sqrt(2.f), 0.02f);

    // A capsule lying along x reaches 1.5 m ahead of its centre; standing up, 0.5 m.
    ASSERT_TRUE(world.CapsuleCast({-1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 0.5f, {1.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_NEAR(hit.distance, 8.5f, 0.02f);
    ASSERT_TRUE(world.CapsuleCast({0.f, -1.f, 0.f}, {0.f, 1.f, 0.f}, 0.5f, {1.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 0.02f);

    // The sphere would have to travel 9.5 m to touch, so 9 m is not enough even though its front
    // would get to 9.5.
    EXPECT_FALSE(world.SphereCast({0.f, 0.f, 0.f}, 0.5f, {1.f, 0.f, 0.f}, 9.f, hit)) << "out of reach";
    EXPECT_FALSE(world.SphereCast({0.f, 0.f, 0.f}, 0.5f, {-1.f, 0.f, 0.f}, 20.f, hit)) << "wrong way";
}

TEST_F(Queries, OverlapsListCollidersInIdOrder) {
    const ColliderId a = StaticBox({1.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, 0);
    const ColliderId b = StaticBox({-1.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, 5);
    const ColliderId far = StaticBox({5.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, 0);
    ColliderId ball = kNoId;
    DynamicBody(ShapeDesc::Sphere(0.3f), {0.f, 1.f, 0.f}, 1.f, 0, &ball);
    // The ball's nearest point is 0.7 from the centre, so it is in, while the far box begins at
    // 4.5. The ball was created last and so comes last in the result.
    EXPECT_EQ(world.OverlapSphere({0.f, 0.f, 0.f}, 1.f), (std::vector<ColliderId>{a, b, ball}));
    EXPECT_EQ(world.OverlapSphere({0.f, 0.f, 0.f}, 1.f, 1u << 5), std::vector<ColliderId>{b});
    EXPECT_EQ(world.OverlapBox({0.f, 0.f, 0.f}, {2.f, 0.2f, 0.2f}, kIdentity),
              (std::vector<ColliderId>{a, b}));
    // Half sizes again: the box reaches x = 4.7 and the far one begins at 4.5. Read as a full
    // size, 0.4 would end at exactly 4.5.
    EXPECT_EQ(world.OverlapBox({4.3f, 0.f, 0.f}, {0.4f, 0.4f, 0.4f}, kIdentity),
              std::vector<ColliderId>{far});
    // A long thin box reaches the far box lying along x, but not turned 45° about y.
    EXPECT_EQ(world.OverlapBox({3.2f, 0.f, 0.f}, {1.6f, 0.1f, 0.1f}, kIdentity),
              std::vector<ColliderId>{far});
    const glm::quat turned = glm::angleAxis(glm::radians(45.f), glm::vec3(0.f, 1.f, 0.f));
    // Turned, it reaches just (1.6 + 0.1) * 0.707 = 1.2 m along x, to 4.4, short of the far box at
    // 4.5. At the other end it stops at 2.0, clear of the box that ends at 1.5.
    EXPECT_TRUE(world.OverlapBox({3.2f, 0.f, 0.f}, {1.6f, 0.1f, 0.1f}, turned).empty());
}

TEST_F(Queries, RaysSkipShapesTheyStartInAndDegenerateQueriesFindNothing) {
    const ColliderId room = StaticBox({0.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
    const ColliderId wall = StaticBox({5.f, 0.f, 0.f}, {1.f, 2.f, 2.f});
    QueryHit hit;
    // The ray starts at the centre of the room box, so that box is passed over and the wall behind
    // it is the hit.
    ASSERT_TRUE(world.Raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_EQ(hit.collider, wall);
    EXPECT_NE(hit.collider, room);

    // From x = -3 the room is straight ahead, 2 m away, so each miss below comes from the bad
    // input: a zero direction, a negative reach, a reach that is no number.
    EXPECT_FALSE(world.Raycast({-3.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_FALSE(world.Raycast({-3.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, -5.f, hit));
    EXPECT_FALSE(world.Raycast({-3.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, NAN, hit));
    // An infinite reach is valid, unlike NaN, and finds the room.
    EXPECT_TRUE(world.Raycast({-3.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, INFINITY, hit));
    EXPECT_TRUE(world.RaycastAll({-3.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 5.f).empty());
}

TEST_F(Queries, MeshOnAKinematicBodyMovesWithIt) {
    auto ramp = std::make_shared<MeshData>();
    // The ramp climbs from y = 0 at z = -2 to y = 1 at z = 2, so above the origin it is at 0.5 and
    // the ray from y = 5 meets it after 4.5 m.
    ramp->vertices = {{-2.f, 0.f, -2.f}, {2.f, 0.f, -2.f}, {2.f, 1.f, 2.f}, {-2.f, 1.f, 2.f}};
    ramp->indices = {0, 2, 1, 0, 3, 2};
    BodyDesc b;
    b.isKinematic = true;
    const BodyId body = world.CreateBody(b);
    ColliderDesc d;
    d.body = body;
    d.shape = ShapeDesc::Mesh(ramp);
    const ColliderId id = world.CreateCollider(d);
    QueryHit hit;
    ASSERT_TRUE(world.Raycast({0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 10.f, hit));
    EXPECT_EQ(hit.collider, id);
    EXPECT_EQ(hit.body, body);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << "the ramp is half way up at its middle";
    world.MoveKinematic(body, Pose{{20.f, 0.f, 0.f}, kIdentity});
    // The kinematic move is carried out by a tick, so the queries for the new place come after it.
    Step();
    EXPECT_FALSE(world.Raycast({0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 10.f, hit));
    ASSERT_TRUE(world.Raycast({20.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 10.f, hit));
    EXPECT_EQ(hit.collider, id);
}

TEST_F(Queries, QueriesSeeBodiesWhereTheyAreNow) {
    ColliderId box = kNoId;
    const BodyId body = DynamicBody(ShapeDesc::Box({1.f, 1.f, 1.f}), {0.f, 0.f, 0.f}, 1.f, 0, &box);
    world.SetUseGravity(body, false);
    world.SetVelocity(body, {0.f, 0.f, 10.f});
    // One second at 10 m/s moves the box from z = 0 to z = 10, so a ray at the old place must miss
    // and one at the new place must hit.
    Simulate(1.f);
    QueryHit hit;
    EXPECT_FALSE(world.Raycast({-5.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 10.f, hit));
    ASSERT_TRUE(world.Raycast({-5.f, 0.f, 10.f}, {1.f, 0.f, 0.f}, 10.f, hit));
    EXPECT_EQ(hit.collider, box);

    // No tick runs between setting a pose and the queries after it, so the move must show at once.
    // The wall below checks the same for a collider without a body.
    world.SetBodyPose(body, Pose{{0.f, 0.f, -30.f}, kIdentity});
    EXPECT_FALSE(world.Raycast({-5.f, 0.f, 10.f}, {1.f, 0.f, 0.f}, 10.f, hit));
    EXPECT_TRUE(world.Raycast({-5.f, 0.f, -30.f}, {1.f, 0.f, 0.f}, 10.f, hit));

    const ColliderId wall = StaticBox({0.f, 0.f, 50.f}, {1.f, 1.f, 1.f});
    world.SetColliderPose(wall, Pose{{0.f, 0.f, 60.f}, kIdentity});
    EXPECT_TRUE(world.Raycast({-5.f, 0.f, 60.f}, {1.f, 0.f, 0.f}, 10.f, hit));
    EXPECT_EQ(hit.collider, wall);
}

TEST_F(Queries, StreetsOfCollidersAddedOneByOneLeaveAShallowTreeThatRaysFindTheSameHitsIn) {
    // Four streets of 400 balls, added in order along each street as a city's waypoints are: grown one
    // insertion at a time, the broadphase's tree of resting objects was almost 400 levels deep.
    Ground();
    std::vector<ColliderId> balls;
    for (int street = 0; street < 4; ++street)
        for (int i = 0; i < 400; ++i) {
            ColliderDesc d;
            d.shape = ShapeDesc::Sphere(0.5f);
            // The balls are 1 m apart with radius 0.5, so neighbours just touch and a street runs
            // from x = -200 to 199. The streets lie at z = -150, -50, 50 and 150.
            d.pose.position = {-200.f + static_cast<float>(i), 0.5f, -150.f + 100.f * static_cast<float>(street)};
            balls.push_back(world.CreateCollider(d));
        }
    struct Ray {
        glm::vec3 origin;
        glm::vec3 direction;
        float reach;
    };
    std::vector<Ray> rays;
    for (int street = 0; street < 4; ++street) {
        const float z = -150.f + 100.f * static_cast<float>(street);
        // Starts and ends beyond the balls, so the set also holds rays that miss the street and,
        // going down, reach the ground instead.
        for (float x = -203.f; x < 203.f; x += 12.25f) {
            rays.push_back({{x, 2.f, z}, {0.f, -1.f, 0.f}, 3.f});       // onto a ball or the ground
            rays.push_back({{x, 0.5f, z - 3.f}, {0.f, 0.f, 1.f}, 6.f});  // across the street
        }
        rays.push_back({{-205.f, 0.5f, z}, {1.f, 0.f, 0.f}, 10.f});  // along it, from before its first ball
    }
    // Misses are recorded too, as no id and -1, so comparing two runs also catches a ray that hits
    // in one and not in the other.
    const auto cast = [&] {
        std::vector<std::pair<ColliderId, float>> hits;
        for (const Ray& r : rays) {
            QueryHit hit;
            hits.emplace_back(world.Raycast(r.origin, r.direction, r.reach, hit) ? std::pair{hit.collider, hit.distance}
                                                                                : std::pair{kNoId, -1.f});
        }
        return hits;
    };
    // Taken before the first tick. The ticks that follow may reshape the tree, but must not change
    // a single hit or distance.
    const auto before = cast();
    Step(3);
    // For scale, the base 2 logarithm of 1601 colliders is about 10.6, so 24 leaves room for an
    // uneven tree and still rules out one that grows with the length of a street.
    EXPECT_LE(world.BroadphaseDepth(), 24) << "for " << balls.size() + 1 << " colliders";
    EXPECT_EQ(cast(), before);
    QueryHit hit;
    ASSERT_TRUE(world.Raycast({-205.f, 0.5f, -150.f}, {1.f, 0.f, 0.f}, 10.f, hit));
    EXPECT_EQ(hit.collider, balls.front());
    // The first ball's surface is at x = -200.5, which is 4.5 m from the start at -205.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(Queries, ABundleOfRaysFindsWhatEachRayFindsAlone) {
    // A street corner: ground, a wall, a post, a parked body, a trigger, a mesh ramp and a box on
    // another layer. Each ray of the bundle must find exactly what Raycast finds for it, whatever else
    // the box around the whole bundle takes in.
    Ground();
    StaticBox({0.f, 1.f, 8.f}, {6.f, 2.f, 0.4f});
    ColliderDesc post;
    post.shape = ShapeDesc::Capsule(0.2f, 2.f, 1);
    post.pose.position = {3.f, 1.f, 3.f};
    world.CreateCollider(post);
    DynamicBody(ShapeDesc::Box({1.8f, 1.2f, 4.f}), {-3.f, 0.6f, 2.f}, 1000.f);
    Trigger({0.f, 0.5f, 4.f}, {1.f, 1.f, 1.f});
    StaticBox({1.5f, 0.5f, 5.f}, {0.5f, 1.f, 0.5f}, 5);
    auto ramp = std::make_shared<MeshData>();
    ramp->vertices = {{-1.f, 0.f, -1.f}, {1.f, 0.f, -1.f}, {1.f, 1.f, 1.f}, {-1.f, 1.f, 1.f}};
    ramp->indices = {0, 2, 1, 0, 3, 2};
    ColliderDesc mesh;
    mesh.shape = ShapeDesc::Mesh(ramp);
    mesh.pose.position = {-1.f, 0.f, -4.f};
    world.CreateCollider(mesh);
    // The last tick of the test. The world stays unchanged from here on, so the bundle and the
    // single rays see the same state.
    Step(3);

    // Rays that cannot hit stand among those that can, so the test also shows that a bad entry
    // does not shift or spoil the answers of its neighbours.
    const std::vector<RayQuery> rays = {
        {{0.f, 0.5f, 0.f}, {0.f, 0.f, 1.f}, 10.f},     // to the wall
        {{0.f, 0.5f, 0.f}, {0.f, 0.f, 1.f}, 5.f},      // short of it
        {{0.f, 1.f, 0.f}, {1.f, 0.f, 1.f}, 9.f},       // to the post
        {{0.f, 0.5f, 0.f}, {-1.f, 0.f, 0.4f}, 6.f},    // to the parked body's side
        {{-3.f, 3.f, 2.f}, {0.f, -1.f, 0.f}, 4.f},     // onto its roof
        {{1.5f, 3.f, 5.f}, {0.f, -1.f, 0.f}, 4.f},     // through the other layer onto the ground
        {{-1.f, 2.f, -4.f}, {0.f, -1.f, 0.f}, 3.f},    // onto the ramp
        {{0.f, 0.5f, 0.f}, {0.f, 0.f, -1.f}, -2.f},    // a negative reach
        {{0.f, 0.5f, 0.f}, {0.f, 0.f, 0.f}, 5.f},      // no direction
        {{0.f, 0.5f, 0.f}, {0.f, 1.f, 0.f}, 50.f},     // into the open sky
        {{40.f, 0.5f, 0.f}, {-1.f, 0.f, 0.f}, 60.f},   // a long one from afar
    };
    struct Filter {
        std::uint32_t mask;
        QueryTriggers triggers;
    };
    // The second filter adds the trigger volume. The third leaves out the box on layer 5, so the
    // ray above it goes on to the ground: from y = 3 that is 3 m, within its reach of 4.
    for (const Filter& filter : {Filter{kAllLayers, QueryTriggers::Ignore}, Filter{kAllLayers, QueryTriggers::Collide},
                                 Filter{1u << 0, QueryTriggers::Ignore}}) {
        // One slot for each ray: slot i holds the answer to ray i, hit or miss, and the return
        // value is the number of hits.
        std::vector<QueryHit> hits(rays.size());
        const int count = world.RaycastEach(rays, hits, filter.mask, filter.triggers);
        int expectedCount = 0;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            QueryHit alone;
            const bool found =
                world.Raycast(rays[i].origin, rays[i].direction, rays[i].maxDistance, alone, filter.mask, filter.triggers);
            expectedCount += found ? 1 : 0;
            // A miss is marked by kNoId in its slot. The other fields are compared for hits alone.
            EXPECT_EQ(hits[i].collider, found ? alone.collider : kNoId) << "ray " << i;
            if (found) {
                // Exact equality on purpose, with no tolerance: both ways of casting have to
                // arrive at the same floating-point values.
                EXPECT_EQ(hits[i].distance, alone.distance) << "ray " << i;
                EXPECT_EQ(hits[i].point, alone.point) << "ray " << i;
                EXPECT_EQ(hits[i].normal, alone.normal) << "ray " << i;
            }
        }
        EXPECT_EQ(count, expectedCount);
        // Keeps the comparison from passing on misses alone: under each filter at least 6 of the
        // 11 rays must hit something.
        EXPECT_GE(expectedCount, 6);
    }
}

}  // namespace
}  // namespace engine::test
