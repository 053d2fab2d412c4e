/*
 * Runs AI-driven cars through whole journeys in a simulated physics world and checks where they
 * end up. A test places a car, adds the driver through the fixture, gives it a target or a
 * waypoint route, and lets time run while the driver steers the car. Chases are judged by the
 * remaining path distance and by the one-time stop report, the lap by the order of waypoints and
 * the distance from the route. The last test repeats a chase in a new engine and compares the
 * physics state hashes.
 */
#include <cmath>
#include <set>
#include <vector>

#include "platform/event.hpp"
#include "platform/kit/vehicles/car_ai_driver.hpp"
#include "platform/navigation/nav_build_input.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_world.hpp"
#include "vehicle_test_world.hpp"

namespace engine::vehicles_test {
namespace {

/// Counts the reports it is subscribed to.
class StopListener : public Behaviour {
public:
    void Heard() { ++heard; }
    int heard = 0;
};

class CarAI : public VehicleWorld {
protected:
    // The ground has to exist before a test places its cars, which would otherwise have nothing to
    // stand on.
    void SetUp() override { Ground(4000.f); }

    // Sets only the mode. The caller still has to assign a target or a waypoint container before
    // running the engine.
    CarAIDriver& Driver(CarController& car, CarAINavigationMode mode) {
        auto& ai = car.gameObject().AddComponent<CarAIDriver>();
        ai.navigationMode = mode;
        return ai;
    }
    /// A parked car with its engine off, as a chase target with a body.
    CarController& Parked(glm::vec3 at) {
        CarController& target = Car(at, kIdentity, "Target");
        target.runEngineAtAwake = false;
        target.KillEngine();
        target.handbrakeInput = 1.f;
        return target;
    }
};

TEST_F(CarAI, FollowsItsTargetStopsShortAndReportsTheStopOnceArmed) {
    CarController& police = Car({0.f, 0.6f, 0.f}, kIdentity, "Police");
    CarController& target = Parked({40.f, 0.6f, 140.f});
    CarAIDriver& ai = Driver(police, CarAINavigationMode::FollowTarget);
    ai.target = &target.gameObject();
    ai.stopFollowDistance = 15.f;
    auto& listener = GameObject::Create("Listener").AddComponent<StopListener>();
    ai.stoppedNearTarget.Add(Delegate::Bind(&listener, &StopListener::Heard));

    // The target is about 146 m away in a straight line (40 across, 140 ahead), so after four
    // seconds the car must still be well short of it.
    Run(4.f);
    EXPECT_TRUE(police.externalController);
    EXPECT_GT(police.speed(), 20.f) << "on its way";
    EXPECT_GT(ai.pathDistance(), 60.f);
    EXPECT_FALSE(ai.StopConditionMet());

    Run(26.f);
    EXPECT_LT(police.speed(), 2.f) << "it waits near the target";
    // With a stop distance of 15 m, the car may come to rest between 11 m and 21 m of path from
    // the target.
    EXPECT_GE(ai.pathDistance(), ai.stopFollowDistance - 4.f);
    EXPECT_LE(ai.pathDistance(), ai.stopFollowDistance + 6.f);
    EXPECT_TRUE(ai.StopConditionMet());
    EXPECT_EQ(listener.heard, 0) << "the check is not armed yet";

    // The condition already holds when the check is armed, so the report must come within 0.1 s
    // and not wait for another stop.
    ai.CheckIfStopped = true;
    Run(0.1f);
    EXPECT_TRUE(ai.stopReported());
    EXPECT_EQ(listener.heard, 1);
    Run(2.f);
    EXPECT_EQ(listener.heard, 1) << "reported once";
}

TEST_F(CarAI, NoStopIsReportedForATargetWithoutABodyOrOneThatMoves) {
    struct Case {
        const char* what;
        bool body;
        float speed;  // m/s, straight ahead
    };
    float x = 0.f;
    for (const Case& c : {Case{"no body", false, 0.f}, Case{"moving", true, 1.5f}}) {
        // Each case gets its own lane, 200 m further along x, so nothing from the previous case is
        // in the way.
        x += 200.f;
        CarController& police = Car({x, 0.6f, 0.f}, kIdentity, "Police");
        GameObject* target = nullptr;
        if (c.body) {
            CarController& t = Car({x, 0.6f, 40.f}, kIdentity, "Target");
            t.runEngineAtAwake = false;
            t.KillEngine();
            // Without drag the target keeps the speed it is given below, and does not coast to a
            // halt during the twelve seconds.
            t.body()->SetDrag(0.f);
            target = &t.gameObject();
        } else {
            target = &Box("Marker", {x, 0.5f, 40.f}, {1.f, 1.f, 1.f});
        }
        CarAIDriver& ai = Driver(police, CarAINavigationMode::FollowTarget);
        ai.target = target;
        // The check is armed from the start, so a missing report can only come from the kind of
        // target.
        ai.CheckIfStopped = true;
        Run(0.5f);
        // Velocity is set only for the moving case. The marker has no Rigidbody to fetch, and its
        // speed of 0 keeps it out of this branch.
        if (c.speed > 0.f)
            target->GetComponent<Rigidbody>()->SetVelocity({0.f, 0.f, c.speed});
        Run(12.f);
        // The car must have closed in first, otherwise the missing report would prove nothing.
        EXPECT_LE(ai.pathDistance(), ai.stopFollowDistance + 6.f) << c.what;
        EXPECT_FALSE(ai.stopReported()) << c.what;
        Destroy(police.gameObject());
        Destroy(*target);
        Run(0.1f);
    }
}

TEST_F(CarAI, DrivesALapOfABlockOnItsWaypoints) {
    // A 140 m x 90 m block, driven clockwise seen from above.
    GameObject& route = GameObject::Create("Route");
    auto& waypoints = route.AddComponent<CarAIWaypoints>();
    waypoints.points = {{0.f, 0.f, 90.f}, {140.f, 0.f, 90.f}, {140.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    CarController& car = Car({0.f, 0.6f, 5.f}, kIdentity, "Taxi");
    CarAIDriver& ai = Driver(car, CarAINavigationMode::FollowWaypoints);
    ai.waypointsContainer = &waypoints;
    ai.maximumSpeed = 60.f;

    std::vector<int> reached;
    float worstOffRoute = 0.f;
    for (int frame = 0; frame < 60 * 120; ++frame) {
        engine.Frames(1);
        // Records the waypoint only when it changes, so the list holds the order of visits. The
        // empty check must come first because back() needs an element.
        if (reached.empty() || reached.back() != ai.currentWaypoint)
            reached.push_back(ai.currentWaypoint);
        const glm::vec3 p = car.transform().position();
        // Distance from the rectangle's outline.
        const float dx = std::max({0.f - p.x, p.x - 140.f, 0.f});
        const float dz = std::max({0.f - p.z, p.z - 90.f, 0.f});
        const float outside = std::hypot(dx, dz);
        // Inside the block the distance is to the nearest edge: at (70, 45) it is 45. Outside, the
        // two overshoots combine: (143, 94) is 3 and 4 beyond the corner, so 5 away.
        const float inside = std::min({p.x, 140.f - p.x, p.z, 90.f - p.z});
        worstOffRoute = std::max(worstOffRoute, outside > 0.f ? outside : std::max(0.f, inside));
        if (reached.size() >= 6)
            break;
    }
    // Heading for 0, then 1, 2, 3 and round to 0 and 1 again.
    ASSERT_GE(reached.size(), 6u) << "a lap within two minutes";
    EXPECT_EQ(std::vector<int>(reached.begin(), reached.begin() + 6), (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_LT(worstOffRoute, 15.f) << "it keeps to the block's streets";
}

TEST_F(CarAI, PlansAroundAWallOverTheNavigationMesh) {
    // A wall 60 m wide straight between the car and the target; the mesh routes round its end.
    Box("Wall", {0.f, 2.f, 50.f}, {60.f, 4.f, 2.f});
    NavBuildInput input;
    input.settings.cellSize = 0.5f;
    input.settings.agentRadius = 2.f;
    input.settings.agentMaxClimb = 0.5f;
    input.AddGround(-100.f, -50.f, 100.f, 150.f, 0.f, NavMesh::kRoad);
    input.AddBox({-30.f, 0.f, 49.f}, {30.f, 4.f, 51.f});
    ASSERT_TRUE(engine.Service<Navigation>().Build(input));

    CarController& car = Car({0.f, 0.6f, 0.f}, kIdentity, "Police");
    CarController& target = Parked({0.f, 0.6f, 100.f});
    CarAIDriver& ai = Driver(car, CarAINavigationMode::FollowTarget);
    ai.target = &target.gameObject();
    ai.stopFollowDistance = 10.f;
    ai.maximumSpeed = 40.f;
    Run(0.1f);
    EXPECT_GT(ai.path().size(), 1u) << "turns round the wall";
    // The agent radius of 2 m pushes the path out to about x = 32. Two legs of roughly 58.5 m and
    // 2 m along the wall's end make about 119 m.
    EXPECT_GT(ai.pathDistance(), 110.f) << "round the end of the wall, longer than the straight 100 m";

    Run(40.f);
    EXPECT_LT(glm::distance(car.transform().position(), target.transform().position()), 25.f)
        << "arrived behind the wall";
    // The far face of the wall is at z = 51, so a car beyond it has passed the wall and did not
    // merely stop near it.
    EXPECT_GT(car.transform().position().z, 51.f);
}

TEST(CarAIDeterminism, TheSameChaseEndsInTheSameState) {
    // The engine is local to the lambda, so each chase starts from a new world. The hash is taken
    // before that engine is destroyed.
    const auto chase = [] {
        Engine engine;
        VehicleWorld::Box("Ground", {0.f, -0.5f, 0.f}, {600.f, 1.f, 600.f});
        CarController& police = VehicleWorld::Car({0.f, 0.6f, 0.f}, kIdentity, "Police");
        CarController& target = VehicleWorld::Car({-30.f, 0.6f, 80.f}, kIdentity, "Target");
        target.throttleInput = 0.5f;
        target.steerInput = -0.4f;
        auto& ai = police.gameObject().AddComponent<CarAIDriver>();
        ai.target = &target.gameObject();
        engine.Advance(20.f);
        return Physics::World().StateHash();
    };
    EXPECT_EQ(chase(), chase());
}

}  // namespace
}  // namespace engine::vehicles_test
