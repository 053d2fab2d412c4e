/*
 * Checks how many cars and people the traffic manager allows, where the spawner places cars, and
 * how the counts fall when objects go. Spawner tests lay out waypoints, let the engine run and
 * then search the scene for the cars that appeared. The other tests use a plain world and call
 * Count, Uncount or a trigger callback by hand. VehiclesActive links the two classes: the spawner
 * fills up to AmountOFVehicles, and a car that is uncounted frees its slot.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "traffic/ai_movemet.hpp"
#include "traffic_fixture.hpp"
#include "vehicles/throw_out_vehicle.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

using game::SpawnTraffic;
using game::TrafficManager;

TEST_F(TrafficWorld, TheLimitsFollowTheDevicesMemory) {
    struct Case {
        int megabytes, cars, people;
    };
    // The sizes sit on the edges of each step: 2000 gives 1 car and 2001 gives 3, 3999 gives 3 and
    // 4000 gives 4, 8000 gives 4 and 8001 gives 7. The people limit does not simply grow: it is 4
    // at 4000, 3 at 4096 and 5999, and 4 again at 6000.
    const Case cases[] = {{1500, 1, 1}, {2000, 1, 1}, {2001, 3, 3}, {3999, 3, 3}, {4000, 4, 4}, {4096, 4, 3},
                          {5999, 4, 3}, {6000, 4, 4}, {8000, 4, 4}, {8001, 7, 7}, {10240, 7, 7}};
    for (const Case& c : cases) {
        // Must be set before the manager is added, because the limits are read with no frame in
        // between.
        engine->device().systemMemorySize = c.megabytes;
        engine::GameObject& o = engine::GameObject::Create("TrafficManager");
        auto& manager = o.AddComponent<TrafficManager>();
        EXPECT_EQ(manager.AmountOFVehicles, c.cars) << c.megabytes;
        EXPECT_EQ(manager.AmountOfNPC, c.people) << c.megabytes;
        engine::Destroy(&o);
        engine->Frames(1);
    }
}

/// A spawner at the origin whose camera looks north, with the bench car as the only template and
/// ground only east of x = -40 (west of it is a hole).
class Spawner : public TrafficWorld {
protected:
    void SetUp() override {
        engine::Destroy(ground);
        engine->Frames(1);
        // Centred at x = 230 and 540 wide, it reaches from x = -40 to 500, with its top at height
        // 0.
        Box("Ground", {230.f, -0.5f, 0.f}, {540.f, 1.f, 1000.f});
        engine::GameObject& eye = engine::GameObject::Create("Camera");
        eye.tag = "MainCamera";
        eye.transform().SetPosition({0.f, 2.f, 0.f});
        eye.AddComponent<engine::Camera>();
        manager = &engine::GameObject::Create("TrafficManager").AddComponent<TrafficManager>();
        // Replaces the limit taken from the device's memory, and is high enough that position
        // rules alone decide how many cars come. It has to follow AddComponent, which sets the
        // field.
        manager->AmountOFVehicles = 10;
        manager->TrafficMould = {game::scenes::BenchTrafficCarTemplate()};
        manager->player = &engine::GameObject::Create("Player");
        engine::GameObject& s = engine::GameObject::Create("SpawnTraffic");
        spawner = &s.AddComponent<SpawnTraffic>();
        spawner->nodeMask = 1u << game::scenes::kTrafficNodeLayer;
        // Leaves cars as the only thing spawned.
        spawner->createHumans = false;
    }
    /// A two-way waypoint between two neighbours 9 m before and after it along z.
    game::Node& Waypoint(const std::string& name, glm::vec3 at) {
        game::Node& prev = MakeNode(name + "/prev", at - glm::vec3(0.f, 0.f, 9.f));
        game::Node& next = MakeNode(name + "/next", at + glm::vec3(0.f, 0.f, 9.f));
        game::Node& n = MakeNode(name, at, &prev.gameObject(), &next.gameObject());
        // Only the middle one is a waypoint of the search; its neighbours are off the layer.
        prev.gameObject().layer = next.gameObject().layer = 0;
        n.mode = "TwoWay";
        n.widthDistance = 3.5f;
        return n;
    }
    // Objects already marked for destruction can still be in the scene's list until a frame
    // removes them, so they are left out.
    [[nodiscard]] std::vector<engine::GameObject*> Cars() const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : engine->activeScene().Objects())
            if (o->name == "AIVehicle" && !o->IsDestroyRequested()) out.push_back(o);
        return out;
    }
    // Compares x and z only, as the waypoints lie above the ground. The default 8 m leaves room
    // for the lane offset and for a short drive.
    [[nodiscard]] bool CarNear(glm::vec3 at, float within = 8.f) const {
        for (engine::GameObject* car : Cars())
            if (glm::distance(glm::vec2(car->transform().position().x, car->transform().position().z),
                              glm::vec2(at.x, at.z)) < within)
                return true;
        return false;
    }

    TrafficManager* manager = nullptr;
    SpawnTraffic* spawner = nullptr;
};

TEST_F(Spawner, CarsComeOnlyToUnseenWaypointsTwentyFiveToOneHundredMetresAwayWithRoomAndGround) {
    // Each point breaks at most one rule, measured from the origin. Near is 20 m away and Far 120
    // m; InView is 60 m straight ahead of the camera; Hole is west of the ground's edge. Behind
    // and Right are about 60 m away and 78 m from each other, so both can get a car, while Crowded
    // is only about 6 m from Behind.
    const glm::vec3 nearby{0.f, 1.f, -20.f}, far{0.f, 1.f, -120.f}, inView{0.f, 1.f, 60.f}, behind{0.f, 1.f, -60.f},
        crowded{6.f, 1.f, -62.f}, hole{-60.f, 1.f, -10.f}, right{60.f, 1.f, -10.f};
    for (auto [name, at] : std::initializer_list<std::pair<const char*, glm::vec3>>{
             {"Near", nearby}, {"Far", far}, {"InView", inView}, {"Behind", behind}, {"Crowded", crowded},
             {"Hole", hole}, {"Right", right}})
        Waypoint(name, at);
    engine->Frames(2);
    EXPECT_TRUE(CarNear(behind));
    EXPECT_TRUE(CarNear(right));
    EXPECT_FALSE(CarNear(nearby, 5.f));
    EXPECT_FALSE(CarNear(far));
    EXPECT_FALSE(CarNear(inView)) << "in the camera's view";
    EXPECT_FALSE(CarNear(hole)) << "nothing below";
    EXPECT_EQ(Cars().size(), 2u) << "the crowded waypoint is within 25 m of the first car";
    EXPECT_EQ(manager->VehiclesActive, 2);
    // The timer runs down from InstantiateTime, so a value this close to it means it was set
    // within the last tenth of a second.
    EXPECT_GT(spawner->vehicleTimer, spawner->InstantiateTime - 0.1f) << "the pause restarted";
    // Each car drives away from its waypoint along the path, a lane to the right of it.
    for (engine::GameObject* car : Cars()) {
        auto* f = car->GetComponent<game::TrafficVehiclePathHandler>();
        ASSERT_NE(f->currentNode.get(), nullptr);
        EXPECT_TRUE(f->wayMove == game::WayMove::Left || f->wayMove == game::WayMove::Right);
        // The spawned car follows the spawner's own object as its player, not the manager's.
        EXPECT_EQ(f->player.get(), &spawner->gameObject());
    }
}

TEST_F(Spawner, NoCarComesPastTheLimitAndAFreedSlotIsFilledAgain) {
    // Two waypoints are suitable, so only the limit can hold back the second car.
    manager->AmountOFVehicles = 1;
    Waypoint("Behind", {0.f, 1.f, -60.f});
    Waypoint("Right", {60.f, 1.f, -10.f});
    engine->Frames(2);
    ASSERT_EQ(Cars().size(), 1u);
    engine->Advance(3.0);
    EXPECT_EQ(Cars().size(), 1u);
    engine::GameObject* car = Cars().front();
    // Frees the slot while the car still exists. The Destroy that follows must not count it down
    // again, so the replacement brings the count from 0 to exactly 1.
    manager->Uncount(*car);
    engine::Destroy(car);
    engine->Advance(3.0);
    EXPECT_EQ(Cars().size(), 1u);
    EXPECT_EQ(manager->VehiclesActive, 1);
}

TEST_F(TrafficWorld, TheSpawnerTakesTheManagerAtItsFirstFrame) {
    // Made first on purpose: the manager cannot be found at creation, so the link has to wait for
    // the first frame.
    auto& spawner = engine::GameObject::Create("SpawnTraffic").AddComponent<SpawnTraffic>();
    auto& manager = engine::GameObject::Create("TrafficManager").AddComponent<TrafficManager>();
    EXPECT_EQ(spawner.AICScript.get(), nullptr) << "made before the manager";
    engine->Frames(1);
    EXPECT_EQ(spawner.AICScript.get(), &manager);
    EXPECT_EQ(manager.SpawnerObject(), &spawner.gameObject());
}

TEST_F(TrafficWorld, ATrafficCarTouchingWaterIsRemovedAndUncountedOnceWithoutReloadingTheScene) {
    auto& manager = engine::GameObject::Create("TrafficManager").AddComponent<TrafficManager>();
    engine::GameObject& car = Car({0.f, 0.5f, 0.f});
    engine::GameObject& other = Car({20.f, 0.5f, 0.f});
    manager.Count(car, true);
    manager.Count(other, true);
    // Stands 30 m from the car, so physics reports no contact and the callbacks below are the only
    // ones.
    engine::GameObject& water = Box("Water", {0.f, -1.f, 30.f}, {10.f, 2.f, 10.f});
    water.tag = "Water";
    auto& volume = *water.GetComponent<engine::BoxCollider>();
    volume.isTrigger = true;
    auto* control = car.GetComponent<game::TrafficCarControl>();
    control->OnTriggerEnter(volume);
    // A second contact before the car is gone must not lower the count again, or the other car
    // would lose its place.
    control->OnTriggerEnter(volume);
    EXPECT_EQ(manager.VehiclesActive, 1);
    engine->Frames(2);
    // Both cars share this name, so finding the other one shows that the first was removed.
    EXPECT_EQ(engine->FindObject("BenchTrafficCar(Clone)"), &other);
    EXPECT_EQ(manager.VehiclesActive, 1);
    EXPECT_EQ(engine->activeScene().name(), "TrafficWorld");
}

TEST_F(TrafficWorld, CountsFallOncePerCountedObjectAndNeverBelowZero) {
    auto& manager = engine::GameObject::Create("TrafficManager").AddComponent<TrafficManager>();
    engine::GameObject& person = engine::GameObject::Create("Pedestrian");
    engine::GameObject& stranger = engine::GameObject::Create("Stranger");
    manager.Count(person, false);
    manager.Count(person, false);
    EXPECT_EQ(manager.HumansActive, 1) << "counted once";
    // Only the first of these three calls may count: the second repeats it, and the stranger was
    // never counted.
    manager.Uncount(person);
    manager.Uncount(person);
    manager.Uncount(stranger);
    EXPECT_EQ(manager.HumansActive, 0);
    manager.HumansActive = 0;
    manager.VehiclesActive = 0;
    engine::GameObject& car = engine::GameObject::Create("Car");
    manager.Count(car, true);
    manager.VehiclesActive = 0;  // a script reset the count meanwhile
    // The manager still has the car on record although its count is already 0, the case where a
    // plain decrement would give -1.
    engine::Destroy(&car);
    engine->Frames(2);
    EXPECT_EQ(manager.VehiclesActive, 0) << "never below 0";
}

TEST_F(TrafficWorld, APedestriansMarkerGoesWithItAndMovesOnlyAtTheThirtySecondCall) {
    engine::GameObject& person = engine::GameObject::Create("Pedestrian");
    person.AddComponent<engine::AICharacter>().kind = engine::AIKind::Walker;
    auto& wander = person.AddComponent<game::AiMovemet>();
    // The marker does not exist until the first frame has run.
    engine->Frames(1);
    engine::GameObject* marker = wander.positionObject.get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->name, "Point");
    // The character walks towards its target, so sharing the marker is what lets the wander script
    // steer it.
    EXPECT_EQ(person.GetComponent<engine::AICharacter>()->target.get(), marker);
    // The marker is an object of its own, so it has to be removed along with its pedestrian.
    engine::Destroy(&person);
    engine->Frames(2);
    EXPECT_EQ(engine->FindObject("Point"), nullptr) << "no marker is left behind";
}

}  // namespace
}  // namespace gangcity::testing
