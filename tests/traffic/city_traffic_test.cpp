/*
 * Runs the gameplay scene with its real city data and checks that the traffic manager's counters
 * agree with the objects in the scene. Tests load the scene, often switch parts of the spawner off
 * to keep other changes out of the numbers, cause one event and compare the counts. A long drive
 * repeats the comparison at several memory sizes, and a last test compares two runs from one seed.
 * The counters are public state shared by the spawner, the police and the vehicles, so each of
 * them must count an object in and out exactly once.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/log.hpp"
#include "scenes/city/city_data.hpp"
#include "traffic/ai_movemet.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

using game::TrafficManager;

/// The gameplay scene with the city's traffic.
class CityTraffic : public GameFixture {
protected:
    explicit CityTraffic(std::uint64_t seed = 1) : GameFixture(seed) {}
    // The memory size is set before the scene loads, so that the scene already sees it when it is
    // built. The test calls this itself, because the size differs between tests.
    void Load(int megabytes = 4096) {
        engine->device().systemMemorySize = megabytes;
        LoadScene("GangsterGamePlay");
        gm = game::GameManager::Instance.get();
        manager = TrafficManager::manager.get();
        ASSERT_NE(manager, nullptr);
        // Keeps the player alive, so that an accident with traffic cannot disturb a long run.
        gm->PlayerController->immortal = true;
    }
    // Takes only objects at the top level of the scene and skips those already marked for
    // destruction, which can still be listed. What it returns are plain pointers, valid only while
    // the objects live.
    [[nodiscard]] std::vector<engine::GameObject*> Named(const std::string& name) const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : engine->activeScene().Objects())
            if (o->name == name && !o->IsDestroyRequested() && !o->transform().parent()) out.push_back(o);
        return out;
    }
    /// Traffic and police cars alive; pedestrians alive and not killed.
    [[nodiscard]] int LiveCars() const {
        return static_cast<int>(Named("AIVehicle").size() + Named("PoliceCarMoold(Clone)").size());
    }
    // A killed pedestrian stays in the scene for a while but has already left the count, so the
    // dead are skipped here too.
    [[nodiscard]] int LivePeople() const {
        int n = 0;
        for (engine::GameObject* o : Named("Pedestrian(Clone)")) {
            auto* ai = o->GetComponent<engine::AICharacter>();
            n += ai && !ai->IsDead() ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] glm::vec3 PlayerAt() const { return gm->Character->transform().position(); }

    game::GameManager* gm = nullptr;
    TrafficManager* manager = nullptr;
};

TEST_F(CityTraffic, TheNetworkIsTheCitysAndTheSceneSettingsAreFixed) {
    Load();
    const game::CityData* city = nullptr;
    {
        // The figures are those of the committed city file and change with it. The scene must then
        // hold as many path and junction objects as the data has entries.
        const game::CityLoadResult loaded = game::LoadCity(game::DefaultCityPath());
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.city.traffic.paths.size(), 111u);
        EXPECT_EQ(loaded.city.traffic.nodes.size(), 1552u);
        EXPECT_EQ(loaded.city.traffic.junctions.size(), 67u);
        EXPECT_EQ(loaded.city.traffic.lights.size(), 134u);
        (void)city;
    }
    EXPECT_EQ(engine->FindObject("Waypoints")->transform().childCount(), 111);
    EXPECT_EQ(engine->FindObject("Junctions")->transform().childCount(), 67);
    engine::GameObject* node = Find("Waypoints/Ave1_6-7/1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->layer, 11);
    EXPECT_NE(node->GetComponent<game::Node>(), nullptr);
    // The nodes of a path are linked in order, so the node after "1" is "2".
    EXPECT_EQ(node->GetComponent<game::Node>()->nextNode->name, "2");
    EXPECT_EQ(engine->FindObject("TrafficTransform")->transform().childCount(), 1);
    EXPECT_EQ(engine->FindObject("TrafficTransform")->transform().GetChild(0)->gameObject().name, "SpawnTraffic");
    EXPECT_EQ(gm->Character->layer, 8);
    EXPECT_EQ(manager->TrafficMould.size(), 4u);
    EXPECT_EQ(manager->NPCMould.size(), 4u);
    EXPECT_EQ(manager->AmountOFVehicles, 4);
    EXPECT_EQ(manager->AmountOfNPC, 3);
    EXPECT_EQ(manager->player.get(), gm->Character.get());
    for (const char* zone : {"EnvVehicles/Downtown", "EnvVehicles/Residential", "EnvVehicles/Hospital", "EnvVehicles/Harbour"})
        EXPECT_NE(engine->FindObject(zone), nullptr) << zone;
    EXPECT_FALSE(Find("Parking/Downtown/Car1")->activeSelf()) << "the player starts outside every zone";
}

TEST_F(CityTraffic, TheSpawnerStandsOnThePlayerAlsoWhileHiddenAndNothingNewComesFromTwoStars) {
    Load();
    Advance(10.0);
    engine::GameObject* spawner = Find("SpawnTraffic");
    EXPECT_LT(glm::distance(spawner->transform().position(), PlayerAt()), 0.01f);
    // Starting from one star, the killed officer raises the level to the point where the traffic
    // object is hidden, which the next assertion confirms.
    gm->currentPoliceStars = 1;
    gm->OnKillpoliceOfficer();
    ASSERT_FALSE(gm->TrafficTransform->activeInHierarchy());
    // A jump of 40 m while the spawner is hidden shows that its position is still kept up to date,
    // since it must match within half a second.
    const glm::vec3 away = PlayerAt() + glm::vec3(0.f, 0.f, 40.f);
    gm->Character->transform().SetPosition(away);
    Advance(0.5);
    EXPECT_LT(glm::distance(spawner->transform().position(), away), 0.01f);
    const std::vector<engine::GameObject*> before = Named("AIVehicle");
    Advance(5.0);
    // Cars may disappear during these seconds, so the lists are not compared for equality: each
    // car still present must have been there before.
    for (engine::GameObject* car : Named("AIVehicle"))
        EXPECT_NE(std::find(before.begin(), before.end(), car), before.end()) << "no new car while hidden";
}

TEST_F(CityTraffic, PoliceCarsComeFromTheCitysWaypointsCountAndLeaveTheCountWhenCleared) {
    Load();
    // The higher limit leaves room for police cars beside the traffic already on the road.
    // Switching off new traffic cars makes the police the only source of growth.
    manager->AmountOFVehicles = 20;
    Find("SpawnTraffic")->GetComponent<game::SpawnTraffic>()->createVehicles = false;
    Advance(1.0);
    const int traffic = manager->VehiclesActive;
    // Puts the game straight into the state in which police cars are sent, without playing through
    // the earlier stars.
    gm->currentPoliceStars = 3;
    gm->hasSpawnedPolice = true;
    gm->OnKillpoliceOfficer();
    ASSERT_TRUE(gm->createPoliceVehicles);
    Advance(8.0);
    const int police = gm->PoliceCarsInList();
    ASSERT_GE(police, 1);
    // Both kinds share one counter, so it must equal the earlier traffic plus the police cars in
    // the list.
    EXPECT_EQ(manager->VehiclesActive, traffic + police);
    for (engine::GameObject* car : Named("PoliceCarMoold(Clone)")) EXPECT_TRUE(manager->IsCounted(*car));
    gm->DisappearPolice();
    // Gives the removal time to take effect. The counter must then be back at the value from
    // before the police came.
    Advance(0.5);
    EXPECT_EQ(manager->VehiclesActive, traffic);
}

TEST_F(CityTraffic, APoliceCarThePlayerTakesLeavesTheCount) {
    Load();
    Find("SpawnTraffic")->GetComponent<game::SpawnTraffic>()->createVehicles = false;
    Advance(0.5);
    // The quaternion takes w first, so this is no rotation. A car made by hand is not counted by
    // itself, hence the explicit Count call that follows.
    engine::GameObject* car = engine::Instantiate(gm->PoliceCarMoold, PlayerAt() + glm::vec3(4.f, 0.6f, 0.f),
                                                  glm::quat(1.f, 0.f, 0.f, 0.f));
    manager->Count(*car, true);
    const int counted = manager->VehiclesActive;
    car->GetComponent<game::VechicleManager>()->EnterAfterAd();
    // The car still exists after the player has taken it, but it no longer uses up a place in the
    // traffic limit.
    EXPECT_EQ(manager->VehiclesActive, counted - 1);
}

TEST_F(CityTraffic, AKilledPedestrianIsUncountedOnceAndAParkedWreckChangesNoCount) {
    Load();
    auto* spawner = Find("SpawnTraffic")->GetComponent<game::SpawnTraffic>();
    Advance(8.0);
    // With the spawner off, a lower count cannot be hidden by a new pedestrian taking the free
    // place.
    spawner->createHumans = false;
    spawner->createVehicles = false;
    std::vector<engine::GameObject*> people = Named("Pedestrian(Clone)");
    ASSERT_FALSE(people.empty());
    const int humans = manager->HumansActive;
    people.front()->GetComponent<engine::AICharacter>()->Kill();
    Advance(0.2);
    EXPECT_EQ(manager->HumansActive, humans - 1);
    // Far away and out of view before its 5 s are up: removed without a second uncount.
    people.front()->transform().SetPosition(PlayerAt() + glm::vec3(500.f, 0.f, 0.f));
    Advance(1.0);
    // The kill already took this person out of the count. A second subtraction on removal would
    // give two fewer instead of one.
    EXPECT_EQ(manager->HumansActive, humans - 1);

    const int cars = manager->VehiclesActive;
    engine::GameObject* parked = Find("Parking/Downtown/Car1");
    // A parked car was never counted in, so wrecking it must not take one off the traffic count.
    parked->SetActive(true);
    parked->GetComponent<game::VechicleManager>()->OFFBody();
    Advance(0.5);
    EXPECT_EQ(manager->VehiclesActive, cars);
}

TEST_F(CityTraffic, APedestrianWandersToANewPointOnlyAtTheThirtySecondCallOnceItHasArrived) {
    Load();
    auto* spawner = Find("SpawnTraffic")->GetComponent<game::SpawnTraffic>();
    spawner->createHumans = false;
    spawner->createVehicles = false;
    const glm::vec3 at = PlayerAt() + glm::vec3(0.f, 0.f, -6.f);
    engine::GameObject* person = engine::Instantiate(manager->NPCMould.front(), at, glm::quat(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->name, "Pedestrian(Clone)");
    EXPECT_EQ(person->tag, "Human");
    // Lets the new pedestrian start and choose its first point before that point is read.
    engine->Frames(2);
    auto* wander = person->GetComponent<game::AiMovemet>();
    auto* ai = person->GetComponent<engine::AICharacter>();
    const glm::vec3 first = wander->positionObject->transform().position();
    // Measured on the ground plane from x and z only, so a difference in height does not matter.
    const float d = glm::distance(glm::vec2(first.x, first.z), glm::vec2(at.x, at.z));
    EXPECT_GT(d, 5.f) << "a wander point away from it";
    EXPECT_LE(d, 100.f);
    // Walking, or arrived before the call: the marker stays until the next 30 s call. A call that finds
    // the pedestrian still walking keeps its point; the first call after it arrived draws a new one.
    Advance(29.0);
    bool moved = false;
    for (int call = 0; call < 5 && !moved; ++call) {
        EXPECT_EQ(wander->positionObject->transform().position(), first);
        // Has to be read before the call, because a new point gives a new distance. Within 0.1
        // counts as arrived.
        const bool arrived = ai->remainingDistance() <= 0.1f;
        Advance(2.0);
        moved = wander->positionObject->transform().position() != first;
        EXPECT_EQ(moved, arrived) << "call " << call << ": a new point only once it has arrived";
        if (!moved) Advance(28.0);
    }
    EXPECT_TRUE(moved) << "a new point at a call after it arrived";
}

/// A ten-minute drive around the city at each memory tier: the counts always equal the live objects
/// they count, within the limits.
class TrafficDrive : public CityTraffic, public ::testing::WithParamInterface<int> {};

TEST_P(TrafficDrive, TheCountsMatchTheLiveObjectsWithinTheLimitsForTenMinutes) {
    Load(GetParam());
    const game::CityData* city = nullptr;
    // Stays alive to the end of the test, as the city pointer refers into it.
    const game::CityLoadResult loaded = game::LoadCity(game::DefaultCityPath());
    ASSERT_TRUE(loaded.ok);
    city = &loaded.city;
    // The player drives (is carried) along the city's waypoints at about 12 m/s.
    std::vector<glm::vec3> route;
    // The route takes the first node of each path whose name begins with "Ave" or "St". The search
    // is tied to position 0, so these letters further on in a name do not match.
    for (const game::CityPath& path : city->traffic.paths)
        if (path.name.rfind("Ave", 0) == 0 || path.name.rfind("St", 0) == 0)
            route.push_back(city->traffic.nodes[static_cast<std::size_t>(path.nodes.front())].position);
    ASSERT_GT(route.size(), 10u);
    // Collects the log during the drive, so that an error line does not fail the test. Only the
    // counts are judged here.
    engine::LogCapture quiet;
    const double frame = 1.0 / 20.0;
    std::size_t leg = 0;
    glm::vec3 at = route.front();
    int most = 0;
    for (int step = 0; step < static_cast<int>(600.0 / frame); ++step) {
        const glm::vec3 target = route[leg % route.size()];
        const glm::vec3 d = target - at;
        // 12 m/s for 1/20 s is 0.6 m in each step.
        const float move = 12.f * static_cast<float>(frame);
        // Closer than one step, the player is put exactly on the target and the next leg begins.
        // This also covers the first step, where the distance is zero and could not be normalized.
        if (glm::length(d) <= move) {
            at = target;
            ++leg;
        } else {
            at += glm::normalize(d) * move;
        }
        gm->Character->transform().SetPosition({at.x, 0.f, at.z});
        engine->Step(frame);
        // Twenty steps make one second, so the 12000 steps are checked about 600 times.
        if (step % 20 != 0) continue;
        ASSERT_EQ(manager->VehiclesActive, LiveCars()) << "at " << step * frame << " s";
        ASSERT_EQ(manager->HumansActive, LivePeople()) << "at " << step * frame << " s";
        ASSERT_LE(manager->VehiclesActive, manager->AmountOFVehicles);
        ASSERT_LE(manager->HumansActive, manager->AmountOfNPC);
        ASSERT_GE(manager->VehiclesActive, 0);
        ASSERT_GE(manager->HumansActive, 0);
        most = std::max(most, manager->VehiclesActive + manager->HumansActive);
    }
    // Without this, a scene with no traffic at all would pass the checks above. Both limits must
    // have been full at the same sampled moment.
    EXPECT_EQ(most, manager->AmountOFVehicles + manager->AmountOfNPC) << "the limits were reached";
}

// The values are megabytes of system memory, passed on to Load.
INSTANTIATE_TEST_SUITE_P(MemoryTiers, TrafficDrive, ::testing::Values(2000, 3000, 4096, 10240));

/// Two runs from the same seed.
class SameSeed : public ::testing::Test {};

// Each run has a fresh store and its own engine, so nothing but the seed and the shared cache is
// common to both.
TEST_F(SameSeed, SameSeedSameTraffic) {
    auto run = [] {
        // Declared before the engine, so the folder is removed only after the engine has been
        // destroyed.
        TempDir data;
        std::unique_ptr<engine::Engine> engine = MakeGameEngine(data.str(), 7);
        engine->LoadScene("GangsterGamePlay");
        engine->Advance(30.0);
        std::vector<glm::vec3> out;
        for (engine::GameObject* o : engine->activeScene().Objects())
            if (o->name == "AIVehicle" || o->name == "Pedestrian(Clone)") out.push_back(o->transform().position());
        return out;
    };
    const std::vector<glm::vec3> first = run();
    const std::vector<glm::vec3> second = run();
    ASSERT_FALSE(first.empty());
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(first.size(), second.size());
    // Positions are compared exactly and in scene order, so the slightest drift or a different
    // order of creation fails.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
}

}  // namespace
}  // namespace gangcity::testing
