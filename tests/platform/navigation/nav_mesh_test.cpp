/*
 * Builds navigation meshes from triangle input and checks the queries on them: nearest point,
 * random point, path and ray, each limited to the areas of a bit mask. Most query tests read one
 * mesh that the fixture builds once for the whole suite, so they must leave it unchanged; tests
 * that build, or need an empty mesh, make their own. Many are tables of cases whose expected
 * distances follow from the test world's layout: a road strip from x = 45 to 55, a long wall near
 * x = 70 and a hole. Tolerances allow for the voxel grid, which shifts edges by up to a cell.
 */
#include "platform/navigation/nav_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "nav_test_world.hpp"
#include "platform/log.hpp"

namespace engine {
namespace {

using nav_test::TestWorld;

constexpr int kWalkableMask = 1 << NavMesh::kWalkable;
constexpr int kRoadMask = 1 << NavMesh::kRoad;
// A mask has one bit per area index: Walkable is index 0 and gives 1, Road is index 1 and gives 2,
// both together give 3.
constexpr int kWalkableAndRoad = kWalkableMask | kRoadMask;

class NavMeshTest : public ::testing::Test {
protected:
    // Building is the costly part, so it is done once for the suite. The pointer is set before
    // Build, so mesh() has an object to refer to even if the build fails, and it stays valid until
    // TearDownTestSuite resets it.
    static void SetUpTestSuite() {
        mesh_ = std::make_unique<NavMesh>();
        ASSERT_TRUE(mesh_->Build(TestWorld()));
    }
    static void TearDownTestSuite() { mesh_.reset(); }

    static NavMesh& mesh() { return *mesh_; }

private:
    static std::unique_ptr<NavMesh> mesh_;
};

std::unique_ptr<NavMesh> NavMeshTest::mesh_;

TEST(NavMeshAreas, NamesMapToIndicesAndMaskBits) {
    EXPECT_EQ(NavMesh::GetAreaFromName("Walkable"), 0);
    EXPECT_EQ(NavMesh::GetAreaFromName("Road"), 1);
    EXPECT_EQ(NavMesh::GetAreaFromName("Grass"), 2);
    EXPECT_EQ(NavMesh::GetAreaMask("Walkable"), 1);
    EXPECT_EQ(NavMesh::GetAreaMask("Walkable") | NavMesh::GetAreaMask("Road"), 3);
    EXPECT_EQ(NavMesh::GetAreaName(1), "Road");
    // An index without a name gives an empty string, not a failure.
    EXPECT_EQ(NavMesh::GetAreaName(7), "");

    // An unknown name must not turn into a shift by -1 in the caller: index -1, mask 0, one error each.
    LogCapture log;
    // Names are case-sensitive: "Walkable" is known, "walkable" is not.
    EXPECT_EQ(NavMesh::GetAreaFromName("walkable"), -1);
    EXPECT_EQ(NavMesh::GetAreaMask("Water"), 0);
    EXPECT_EQ(log.ErrorCount(), 2);
}

TEST_F(NavMeshTest, BuildKeepsAreaTypesAndCarvesObstacles) {
    EXPECT_TRUE(mesh().IsLoaded());
    // 100 / 64 rounds up to 2 tiles along each axis, and 2 x 2 makes 4.
    EXPECT_EQ(mesh().tileCount(), 4);  // 100 m in 64 m tiles
    EXPECT_GT(mesh().polygonCount(), 0);
    // Every point of the strip reports Road, every point beside it Walkable.
    for (float z = 5.0f; z < 100.0f; z += 10.0f) {
        const auto road = mesh().SamplePosition({50, 0, z}, 0.5f, NavMesh::kAllAreas);
        const auto ground = mesh().SamplePosition({35, 0, z}, 0.5f, NavMesh::kAllAreas);
        ASSERT_TRUE(road && ground) << "z " << z;
        EXPECT_EQ(road->area, NavMesh::kRoad);
        EXPECT_EQ(ground->area, NavMesh::kWalkable);
    }
}

struct SampleCase {
    const char* name;
    glm::vec3 point;
    float maxDistance;
    int mask;
    bool found;
    int area;        // expected area when found
    float distance;  // expected distance when found (0.3 m tolerance)
};

TEST_F(NavMeshTest, SamplePositionFindsTheNearestPointOfTheMaskedAreasWithinReach) {
    // Distances are measured in three dimensions. From 1 m above the road's centre the nearest
    // ground is 5 m aside and 1 m down, sqrt(26) or 5.1 m; from x = 30 the road is 15 m aside and
    // 1 m down, sqrt(226) or 15.03 m. The nearest point of the masked areas counts, even when a
    // closer polygon of another area lies right underneath.
    const SampleCase cases[] = {
        {"road under the point, road mask", {50, 1, 50}, 10, kRoadMask, true, NavMesh::kRoad, 1.0f},
        {"road under the point, both", {50, 1, 50}, 10, kWalkableAndRoad, true, NavMesh::kRoad, 1.0f},
        {"road under the point, ground only",
         {50, 1, 50},
         10,
         kWalkableMask,
         true,
         NavMesh::kWalkable,
         std::sqrt(26.0f)},
        {"ground, road mask, road out of reach", {30, 1, 50}, 10, kRoadMask, false, 0, 0},
        {"ground, road mask, road in reach", {30, 1, 50}, 20, kRoadMask, true, NavMesh::kRoad, 15.03f},
        {"high above the mesh", {50, 30, 50}, 10, kWalkableAndRoad, false, 0, 0},
        {"above the mesh within reach", {30, 8, 50}, 10, kWalkableAndRoad, true, NavMesh::kWalkable, 8.0f},
        {"centre of the hole", nav_test::kHoleCenter, 3, kWalkableMask, false, 0, 0},
        {"centre of the hole, edge in reach", nav_test::kHoleCenter, 7, kWalkableMask, true,
         NavMesh::kWalkable, 5.6f},
        {"inside the wall", {71, 0, 50}, 1, kWalkableAndRoad, false, 0, 0},
        {"no area in the mask", {30, 0, 50}, 10, 0, false, 0, 0},
        {"grass only: there is none", {30, 0, 50}, 50, 1 << NavMesh::kGrass, false, 0, 0},
        {"far outside the mesh", {5000, 0, 5000}, 100, NavMesh::kAllAreas, false, 0, 0},
        {"negative reach", {30, 0, 50}, -1, NavMesh::kAllAreas, false, 0, 0},
        {"not a number", {NAN, 0, 50}, 10, NavMesh::kAllAreas, false, 0, 0},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = mesh().SamplePosition(c.point, c.maxDistance, c.mask);
        // Fatal on purpose of the lines below: they read the hit, and a missing one would leave
        // nothing to read. It also ends the remaining cases.
        ASSERT_EQ(hit.has_value(), c.found);
        if (!hit)
            continue;
        EXPECT_EQ(hit->area, c.area);
        EXPECT_NEAR(hit->distance, c.distance, 0.3f);
        // The reported distance must belong to the reported position, so the tolerance is a
        // millimetre here, not the 0.3 m that the grid needs above.
        EXPECT_NEAR(hit->distance, glm::distance(hit->position, c.point), 1e-3f);
        EXPECT_LE(hit->distance, c.maxDistance);
        EXPECT_TRUE((c.mask & (1 << hit->area)) != 0);
    }
}

TEST_F(NavMeshTest, SamplePositionWithAHugeReachAnswersQuickly) {
    // The search box is kept on the mesh, so a city-sized (or infinite) reach does not scan empty tiles.
    const auto hit = mesh().SamplePosition({30, 0, 50}, 1e30f, kRoadMask);
    // The reach squared would be 1e60, past the largest float, so the search has to cope with an
    // infinite square as well. The answer is still the near edge of the road, 45 - 30 = 15 m away.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->area, NavMesh::kRoad);
    EXPECT_NEAR(hit->distance, 15.0f, 0.1f);
}

struct RandomCase {
    const char* name;
    int mask;
    float roadShareMin;  // share of the points on the road
    float roadShareMax;
};

TEST_F(NavMeshTest, RandomPointsLieOnTheMaskedAreasWithinTheRadiusUniformly) {
    // A disc of 20 m around the road's centre line: the strip |x - 50| <= 5 covers 31 % of it.
    const glm::vec3 center{50, 0, 50};
    const float radius = 20.0f;
    // The disc covers about 1257 square metres and the strip about 396 of them, a share of 0.31.
    // With 600 points the share scatters by roughly 0.02, so the band from 0.25 to 0.38 passes an
    // even spread but not one that picks polygons without regard to their area.
    const RandomCase cases[] = {
        {"ground only", kWalkableMask, 0.0f, 0.0f},
        {"road only", kRoadMask, 1.0f, 1.0f},
        {"ground and road", kWalkableAndRoad, 0.25f, 0.38f},
    };
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each case, so a case draws the same numbers whatever ran before it.
        std::mt19937 engine(7);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        const std::function<float()> random = [&] { return uniform(engine); };
        int onRoad = 0, left = 0;
        const int samples = 600;
        for (int i = 0; i < samples; ++i) {
            const auto hit = mesh().RandomPointInRadius(center, radius, c.mask, random);
            ASSERT_TRUE(hit);
            EXPECT_LE(glm::distance(hit->position, center), radius + 1e-3f);
            EXPECT_NEAR(hit->distance, glm::distance(hit->position, center), 1e-3f);
            EXPECT_TRUE((c.mask & (1 << hit->area)) != 0);
            // Area borders lie on the 0.3 m voxel grid.
            if (hit->area == NavMesh::kRoad) {
                // A negative margin widens the strip and a positive one narrows it. A road point
                // may therefore lie up to 0.35 m outside the nominal edge, and a ground point as
                // far inside, which covers one voxel of 0.3 m.
                EXPECT_TRUE(nav_test::OnRoadStrip(hit->position, -0.35f));
            } else {
                EXPECT_FALSE(nav_test::OnRoadStrip(hit->position, 0.35f));
            }
            // The point is on the mesh surface, not merely near it.
            const auto back = mesh().SamplePosition(hit->position, 0.5f, c.mask);
            ASSERT_TRUE(back);
            EXPECT_LT(back->distance, 0.05f);
            onRoad += hit->area == NavMesh::kRoad;
            left += hit->position.x < center.x;
        }
        const float share = static_cast<float>(onRoad) / samples;
        EXPECT_GE(share, c.roadShareMin);
        EXPECT_LE(share, c.roadShareMax);
        // The disc is symmetric about x = 50, so half of the points belong on each side. With
        // ground only, this catches a choice that favours one of the two pieces beside the road.
        EXPECT_NEAR(static_cast<float>(left) / samples, 0.5f, 0.08f);
    }
}

TEST_F(NavMeshTest, RandomPointsEdgeCases) {
    std::mt19937 engine(3);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    const std::function<float()> random = [&] { return uniform(engine); };

    // A small radius inside one large polygon is always served.
    for (int i = 0; i < 100; ++i) {
        // The disc is tiny compared with the polygon around it, so drawing points from the whole
        // polygon and discarding the far ones would often come back empty.
        const auto hit = mesh().RandomPointInRadius({90, 0.2f, 50}, 0.5f, kWalkableMask, random);
        ASSERT_TRUE(hit);
        EXPECT_LE(hit->distance, 0.5f);
    }
    // Nothing in reach.
    EXPECT_FALSE(mesh().RandomPointInRadius(nav_test::kHoleCenter, 3.0f, kWalkableMask, random));
    EXPECT_FALSE(mesh().RandomPointInRadius({500, 0, 500}, 10.0f, NavMesh::kAllAreas, random));
    // There is ground here, but the road is 15 m away and the radius is 10.
    EXPECT_FALSE(mesh().RandomPointInRadius({30, 0, 50}, 10.0f, kRoadMask, random));
    // An empty std::function throws when called, so it has to be noticed before the first draw;
    // the answer is then no point.
    EXPECT_FALSE(mesh().RandomPointInRadius({30, 0, 50}, 10.0f, kWalkableMask, nullptr));

    // A source that now and then breaks its [0, 1) promise (the engine's generator includes 1) still yields
    // points inside the radius.
    const float values[] = {1.0f, 0.3f, 2.5f, 0.7f, -1.0f, 0.5f, 0.0f, NAN, 0.9f, 0.15f};
    std::size_t next = 0;
    // The index runs on from query to query and wraps after ten values, four of which are out of
    // range or not a number, so the bad values turn up at different places in the draw.
    const std::function<float()> unruly = [&] { return values[next++ % std::size(values)]; };
    for (int i = 0; i < 50; ++i) {
        const auto hit = mesh().RandomPointInRadius({30, 0, 50}, 5.0f, kWalkableMask, unruly);
        ASSERT_TRUE(hit);
        EXPECT_LE(hit->distance, 5.0f);
    }

    // The same numbers give the same points.
    auto run = [&](unsigned seed) {
        // The engine is local to the call, so nothing carries over between runs and the seed alone
        // decides the points.
        std::mt19937 e(seed);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        std::vector<glm::vec3> points;
        for (int i = 0; i < 20; ++i)
            points.push_back(
                mesh()
                    .RandomPointInRadius({50, 0, 50}, 30.0f, kWalkableAndRoad, [&] { return u(e); })
                    ->position);
        return points;
    };
    // Compared exactly, without a tolerance: the same draws have to take the same route through
    // the polygons.
    EXPECT_EQ(run(11), run(11));
    EXPECT_NE(run(11), run(12));
}

struct PathCase {
    const char* name;
    glm::vec3 start;
    glm::vec3 end;
    int mask;
    NavPathStatus status;
    float minLength;
    float maxLength;
};

TEST_F(NavMeshTest, FindPathGoesAroundObstaclesAndStaysOnTheMaskedAreas) {
    // Across the road the full way is 62 - 30 = 32 m. Without the road the path ends at its near
    // edge after 45 - 30 = 15 m and is Partial, not Invalid, since the end point itself lies on
    // allowed ground. The way around the wall is two legs of about 30 m plus the turn at its end.
    const PathCase cases[] = {
        // 12 m apart, but the 60 m wall is in between: around one of its ends and back.
        {"around the wall", {65, 0, 50}, {77, 0, 50}, kWalkableMask, NavPathStatus::Complete, 60.0f, 67.0f},
        {"across the road, road allowed",
         {30, 0, 50},
         {62, 0, 50},
         kWalkableAndRoad,
         NavPathStatus::Complete,
         31.9f,
         32.1f},
        {"across the road, ground only",
         {30, 0, 50},
         {62, 0, 50},
         kWalkableMask,
         NavPathStatus::Partial,
         14.9f,
         15.1f},
        {"start in the hole",
         nav_test::kHoleCenter,
         {30, 0, 50},
         kWalkableMask,
         NavPathStatus::Invalid,
         0,
         0},
        {"end far off the mesh", {30, 0, 50}, {300, 0, 50}, kWalkableMask, NavPathStatus::Invalid, 0, 0},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 m reach is shorter than the 5.6 m from the hole's centre to its edge, so that
        // start finds no polygon and the path is Invalid.
        const NavPath path = mesh().FindPath(c.start, c.end, c.mask, 2.0f);
        ASSERT_EQ(path.status, c.status);
        if (c.status == NavPathStatus::Invalid) {
            EXPECT_TRUE(path.corners.empty());
            continue;
        }
        EXPECT_GE(path.length, c.minLength);
        EXPECT_LE(path.length, c.maxLength);
        // Fatal because front() and back() below need corners to exist; even a straight path has
        // its start and its end.
        ASSERT_GE(path.corners.size(), 2u);
        // The mesh surface lies up to one cell height (0.2 m) above the ground it was built from.
        EXPECT_LT(glm::distance(path.corners.front(), c.start), 0.21f);
        float length = 0.0f;
        for (std::size_t i = 0; i < path.corners.size(); ++i) {
            EXPECT_FALSE(nav_test::InWall(path.corners[i]));
            if (c.mask == kWalkableMask) {
                // The margin lets a corner lie right on the road's edge, which is where the
                // partial path ends.
                EXPECT_FALSE(nav_test::OnRoadStrip(path.corners[i], 0.01f));
            }
            if (i > 0)
                length += glm::distance(path.corners[i - 1], path.corners[i]);
        }
        // The length is the sum of the straight pieces between corners, so callers need not add it
        // up themselves.
        EXPECT_NEAR(length, path.length, 1e-3f);
        // A partial path ends 17 m short of the goal, so only a complete one is compared with the
        // end point.
        if (c.status == NavPathStatus::Complete) {
            EXPECT_LT(glm::distance(path.corners.back(), c.end), 0.21f);
        }
    }
}

TEST_F(NavMeshTest, RaycastStopsAtWallsAndAreaEdges) {
    struct RayCase {
        const char* name;
        glm::vec3 start, end;
        int mask;
        bool blocked;
        float distance;
        glm::vec3 normal;
    };
    // A blocked ray reports the distance to the edge it hit and a normal that points back against
    // it, here towards -x. An unblocked one reports its full length, 60 or 32 m, and a zero
    // normal. The edge of an area outside the mask stops a ray just as a wall does.
    const RayCase cases[] = {
        {"into the wall", {65, 0, 50}, {77, 0, 50}, kWalkableMask, true, 4.4f, {-1, 0, 0}},
        {"along the wall", {65, 0, 30}, {65, 0, 90}, kWalkableMask, false, 60.0f, {0, 0, 0}},
        {"onto the road, ground only", {30, 0, 50}, {62, 0, 50}, kWalkableMask, true, 15.0f, {-1, 0, 0}},
        {"over the road, road allowed", {30, 0, 50}, {62, 0, 50}, kWalkableAndRoad, false, 32.0f, {0, 0, 0}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NavRaycast ray = mesh().Raycast(c.start, c.end, c.mask);
        ASSERT_TRUE(ray.onMesh);
        EXPECT_EQ(ray.blocked, c.blocked);
        EXPECT_NEAR(ray.distance, c.distance, 0.3f);
        EXPECT_NEAR(ray.normal.x, c.normal.x, 0.01f);
        EXPECT_NEAR(ray.normal.z, c.normal.z, 0.01f);
        EXPECT_NEAR(ray.position.y, 0.0f, 0.3f);
    }
    // A start that finds no mesh within 2 m is reported through onMesh, so `blocked` and
    // `distance` mean something only after that check.
    EXPECT_FALSE(mesh().Raycast(nav_test::kHoleCenter, {30, 0, 50}, kWalkableMask, 2.0f).onMesh);
}

TEST(NavMeshBuild, BadInputIsRefusedWithOneErrorAndKeepsTheOldMesh) {
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(TestWorld()));
    // Taken after the good build; a refused one must leave both as they are, as code that watches
    // them would otherwise react to a mesh that did not change.
    const std::uint32_t generation = mesh.generation();
    const std::uint64_t hash = mesh.contentHash();

    struct BadCase {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(NavBuildInput&);
    };
    const BadCase cases[] = {
        {"no triangles", [](NavBuildInput& in) { in = NavBuildInput{}; }},
        {"index count not a multiple of 3", [](NavBuildInput& in) { in.indices.push_back(0); }},
        {"area list too short", [](NavBuildInput& in) { in.areas.pop_back(); }},
        {"index out of range",
         [](NavBuildInput& in) { in.indices[4] = static_cast<int>(in.vertices.size()); }},
        {"negative index", [](NavBuildInput& in) { in.indices[0] = -3; }},
        {"area beyond the mask bits", [](NavBuildInput& in) { in.areas[0] = 16; }},
        {"vertex not a number", [](NavBuildInput& in) { in.vertices[2].y = NAN; }},
        {"zero cell size", [](NavBuildInput& in) { in.settings.cellSize = 0.0f; }},
        {"vertical slope limit", [](NavBuildInput& in) { in.settings.agentMaxSlope = 90.0f; }},
        {"tiles of a few cells", [](NavBuildInput& in) { in.settings.tileSize = 1.0f; }},
        {"more tiles than polygon ids allow",
         [](NavBuildInput& in) {
             // 1000 m in 5 m tiles makes 200 x 200 = 40000 tiles. Small tiles alone would not do
             // it, as the test world is only 100 m wide.
             in.settings.tileSize = 5.0f;
             in.AddGround(0, 0, 1000, 1000, -1, NavMesh::kWalkable);
         }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so that exactly one thing is wrong with it and the damage of
        // earlier cases does not add up.
        NavBuildInput input = TestWorld();
        c.spoil(input);
        LogCapture log;
        EXPECT_FALSE(mesh.Build(input));
        EXPECT_EQ(log.ErrorCount(), 1);
        EXPECT_TRUE(log.Contains("navigation mesh: build failed"));
        EXPECT_EQ(mesh.generation(), generation);
        EXPECT_EQ(mesh.contentHash(), hash);
        // Not only the numbers but the polygons must survive: the old mesh still answers queries.
        EXPECT_TRUE(mesh.SamplePosition({30, 0, 50}, 1.0f, kWalkableMask));
    }
}

TEST(NavMeshBuild, NotWalkableAndSteepTrianglesAreNeverSampled) {
    NavBuildInput input;
    input.AddGround(0, 0, 40, 40, 0, NavMesh::kWalkable);
    input.AddGround(50, 0, 90, 40, 0, NavBuildInput::kNotWalkable);
    // A 60 degree ramp.
    input.AddQuad({100, 0, 0}, {100, 0, 40}, {110, 17.3f, 40}, {110, 17.3f, 0}, NavMesh::kWalkable);
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(input));
    EXPECT_TRUE(mesh.SamplePosition({20, 0, 20}, 1.0f, NavMesh::kAllAreas));
    // The point is in the middle of the second quad, 20 m from its borders and 30 m from the
    // walkable one, so a hit within 5 m could only come from the triangles marked as not walkable.
    EXPECT_FALSE(mesh.SamplePosition({70, 0, 20}, 5.0f, NavMesh::kAllAreas));
    // Rising 17.3 m over 10 m is a slope of 60 degrees. The point lies almost on the ramp's
    // surface at half its height, so reach is not what makes this miss.
    EXPECT_FALSE(mesh.SamplePosition({105, 8.6f, 20}, 3.0f, NavMesh::kAllAreas));
}

TEST(NavMeshBuild, AnEmptyMeshAnswersNothing) {
    NavMesh mesh;
    EXPECT_FALSE(mesh.IsLoaded());
    EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, 100.0f, NavMesh::kAllAreas));
    // The source is a valid one, so the missing mesh alone is the reason for getting no point.
    EXPECT_FALSE(mesh.RandomPointInRadius({0, 0, 0}, 100.0f, NavMesh::kAllAreas, [] { return 0.5f; }));
    EXPECT_EQ(mesh.FindPath({0, 0, 0}, {1, 0, 1}, NavMesh::kAllAreas).status, NavPathStatus::Invalid);
    EXPECT_FALSE(mesh.Raycast({0, 0, 0}, {1, 0, 1}, NavMesh::kAllAreas).onMesh);
}

TEST(NavMeshBuild, TheThreadCountDoesNotChangeTheMesh) {
    NavBuildInput one = TestWorld();
    one.settings.buildThreads = 1;
    NavBuildInput many = TestWorld();
    many.settings.buildThreads = 4;
    // The hash stands for what is built and leaves the thread count out, so meshes from machines
    // with different settings compare as equal.
    EXPECT_EQ(NavMesh::ContentHash(one), NavMesh::ContentHash(many));
    NavMesh a, b;
    ASSERT_TRUE(a.Build(one));
    ASSERT_TRUE(b.Build(many));
    EXPECT_EQ(a.polygonCount(), b.polygonCount());
    const NavPath pa = a.FindPath({65, 0, 50}, {77, 0, 50}, kWalkableMask);
    const NavPath pb = b.FindPath({65, 0, 50}, {77, 0, 50}, kWalkableMask);
    // Equal polygon counts could still hide a different order or shape. The long way around the
    // wall passes many polygons, and its corners must match exactly, not just closely.
    EXPECT_EQ(pa.corners, pb.corners);
}

}  // namespace
}  // namespace engine
