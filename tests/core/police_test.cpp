/*
 * Checks the wanted level from the first crime to the clear-up: kills reported to the GameManager
 * raise the stars, the stars send officers or police cars, and distance or an explicit removal
 * ends the chase. The base fixture makes the player immortal; two derived fixtures add traffic
 * nodes for the car spawner and a single police car beside the player. Officers and police cars
 * share one list in the GameManager, so PoliceCount covers both. Many waits are chosen to end just
 * before or just after a timer, so changing one wait can upset a later expectation in the same
 * test.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "game_fixture.hpp"
#include "missions/call_mission_handler.hpp"
#include "missions/destroy_it.hpp"
#include "missions/police_car_driver.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/rigidbody.hpp"
#include "traffic/traffic_manager.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render.hpp"
#include "platform/log.hpp"
#include "traffic/node.hpp"

namespace gangcity::testing {
namespace {

class Police : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so without this
        // check the lines below would go on with a gm that may not be set.
        if (HasFatalFailure()) return;
        // The officers fight the player; the player's own death is not what these tests are about.
        gm->PlayerController->immortal = true;
    }

    // Counts the star objects that are active, so that a test can compare what is displayed with
    // the level the manager holds.
    [[nodiscard]] int StarsShown() const {
        int shown = 0;
        for (const auto& star : gm->Stars) shown += star->gameObject().activeSelf() ? 1 : 0;
        return shown;
    }
    // Looks at the whole row, hidden stars included: one animator without Animate makes the result
    // false. Each star must carry an Animator.
    [[nodiscard]] bool StarsFlashing() const {
        for (const auto& star : gm->Stars)
            if (!star->gameObject().GetComponent<engine::Animator>()->GetBool("Animate")) return false;
        return true;
    }
    // The name must match exactly, and an instantiated copy bears the template's name plus
    // "(Clone)". A destroyed object can stay in the list as an empty handle until the next
    // distance check, so the handle is tested before the name is read.
    [[nodiscard]] int Count(const std::string& cloneName) const {
        int n = 0;
        for (const auto& o : gm->PoliceObjects()) n += (o && o->name == cloneName) ? 1 : 0;
        return n;
    }
    // Read afresh at each call, so after RunAway an offset built on it refers to the player's new
    // place.
    [[nodiscard]] glm::vec3 PlayerAt() const { return gm->Character->transform().position(); }
    /// Takes the player far from every officer (beyond their reach in the time of a test).
    void RunAway() { gm->Character->transform().SetPosition(PlayerAt() + glm::vec3(2000.f, 0.f, 0.f)); }

};

// One row of the table: the state expected once that many crimes have been reported in total, not
// that many more.
struct CrimeStep {
    int crimes;
    int stars;
    bool trafficShown;
};

TEST_F(Police, CrimesRaiseTheLevelAtTheFirstCrimeAndThenEveryThirdUpToFive) {
    // The count restarts at each new star, so stars come at crimes 1, 4, 7, 10 and 13. The rows
    // sit on both sides of a step: 3 crimes still give one star, 4 give two. Traffic is hidden
    // from the second star on.
    const std::vector<CrimeStep> steps{{1, 1, true}, {2, 1, true},  {3, 1, true},  {4, 2, false},
                                       {6, 2, false}, {7, 3, false}, {10, 4, false}, {13, 5, false},
                                       {16, 5, false}, {20, 5, false}};
    int done = 0;
    const int killedBefore = game::DATASAVER::instance().CivilianKilled();
    for (const CrimeStep& step : steps) {
        // Totals are cumulative: between the rows for 7 and 10 this loop reports three more kills,
        // and the state is then checked once.
        while (done < step.crimes) {
            gm->RegisterKill();
            ++done;
        }
        SCOPED_TRACE("after crime " + std::to_string(step.crimes));
        EXPECT_EQ(gm->GetCurrentPoliceStars(), step.stars);
        EXPECT_EQ(StarsShown(), step.stars);
        EXPECT_EQ(gm->TrafficTransform->activeSelf(), step.trafficShown);
        EXPECT_TRUE(gm->hasSpawnedPolice);
    }
    EXPECT_EQ(game::DATASAVER::instance().CivilianKilled(), killedBefore + 20);
    // At five stars the crimes stay counted.
    EXPECT_EQ(gm->currentKills, 7);
}

TEST_F(Police, EachStarSendsTheOfficersOfItsRate) {
    gm->RegisterKill();
    EXPECT_EQ(Count("PoliceMouldWithBat(Clone)"), 2);
    // Together with the first kill these make four, the second star; the next three make seven,
    // the third star.
    for (int i = 0; i < 3; ++i) gm->RegisterKill();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 2);
    EXPECT_EQ(Count("PoliceMouldWithPistol(Clone)"), 2);
    for (int i = 0; i < 3; ++i) gm->RegisterKill();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 3);
    // The list is full at six: the third rifle officer is not sent.
    EXPECT_EQ(Count("PoliceMouldWithAR(Clone)"), 2);
    // The sum is 2 with bats, 2 with pistols and 2 with rifles. Cars are not called yet at this
    // level.
    EXPECT_EQ(gm->PoliceCount(), 6);
    EXPECT_FALSE(gm->createPoliceVehicles);
}

TEST_F(Police, AtFourStarsPoliceCarsAreCalledInsteadOfOfficers) {
    // The state is set by hand one step below the change, so a single police kill moves the level
    // from 3 to 4.
    gm->currentPoliceStars = 3;
    gm->hasSpawnedPolice = true;
    gm->OnKillpoliceOfficer();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 4);
    EXPECT_TRUE(gm->createPoliceVehicles);
    // The kill only switches the car spawner on. No frame has run since, so no car is on the list
    // either.
    EXPECT_EQ(gm->PoliceCount(), 0);
}

TEST_F(Police, OfficersStandOnTheNavigationMeshNearThePlayer) {
    auto& nav = engine->Service<engine::Navigation>();
    ASSERT_TRUE(nav.HasMesh());
    struct Kind {
        int kind;
        const char* clone;
    };
    // Kinds 2 and 3 both give the rifle officer, so the clone's name does not tell them apart.
    for (const Kind k : {Kind{0, "PoliceMouldWithBat(Clone)"}, Kind{1, "PoliceMouldWithPistol(Clone)"},
                         Kind{2, "PoliceMouldWithAR(Clone)"}, Kind{3, "PoliceMouldWithAR(Clone)"}}) {
        SCOPED_TRACE(k.kind);
        // Without this the clones of the kind before would still be listed and would fail the name
        // check below.
        gm->DestroyAllPoliceMoulds();
        for (int i = 0; i < 6; ++i) gm->CreatePoliceSimple(k.kind);
        // Six attempts need not give six officers: one whose sampled point misses the mesh places
        // nobody.
        ASSERT_GE(gm->PoliceCount(), 4) << "most samples find the mesh";
        for (const auto& officer : gm->PoliceObjects()) {
            ASSERT_TRUE(officer);
            EXPECT_EQ(officer->name, k.clone);
            const glm::vec3 at = officer->transform().position();
            EXPECT_LE(glm::distance(at, PlayerAt()), 140.f);
            // The 0.3 m leaves room for a small gap between the officer's position and the mesh
            // surface; further away counts as off the mesh.
            const auto onMesh = nav.mesh().SamplePosition(at, 0.3f, 1);
            ASSERT_TRUE(onMesh.has_value()) << "on the walkable area";
            EXPECT_EQ(onMesh->area, engine::NavMesh::kWalkable);
            EXPECT_EQ(officer->transform().rotation(), glm::quat(1.f, 0.f, 0.f, 0.f));
        }
    }
    gm->DestroyAllPoliceMoulds();
    gm->CreatePoliceSimple(5);
    EXPECT_EQ(gm->PoliceCount(), 0) << "an unknown kind sends nobody";
    // The flag does not depend on an officer being there: it is true even with an empty list.
    EXPECT_TRUE(gm->hasSpawnedPolice);
}

TEST_F(Police, WithTwoPoliceCarsOutFourStarsSendRifleOfficersFurtherAway) {
    auto& nav = engine->Service<engine::Navigation>();
    // The cars stand 200 m and 210 m from the player. SpawnPoliceFromCar is what puts them on the
    // list; instantiating them alone would not make them count.
    for (int i = 0; i < 2; ++i)
        gm->SpawnPoliceFromCar(engine::Instantiate(gm->PoliceCarMoold, PlayerAt() + glm::vec3(200.f + 10.f * i, 2.f, 0.f),
                                                   glm::quat(1.f, 0.f, 0.f, 0.f)));
    ASSERT_EQ(gm->PoliceCarsInList(), 2);
    // At the top level the kill cannot add a star, so the test sees only what is sent.
    gm->currentPoliceStars = 5;
    gm->hasSpawnedPolice = true;
    const int policeKilled = game::DATASAVER::instance().PoliceKilled();
    gm->OnKillpoliceOfficer();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 5) << "no sixth star";
    EXPECT_EQ(game::DATASAVER::instance().PoliceKilled(), policeKilled + 1);
    EXPECT_EQ(gm->PoliceCarCount, 2);
    const int rifles = Count("PoliceMouldWithAR(Clone)");
    // A range is accepted because a sampled point can miss the mesh and leave one officer out.
    EXPECT_GE(rifles, 2);
    EXPECT_LE(rifles, 3);
    for (const auto& o : gm->PoliceObjects()) {
        // The list also holds the two cars, to which the placement rules for officers do not
        // apply.
        if (o->name != "PoliceMouldWithAR(Clone)") continue;
        const glm::vec3 at = o->transform().position();
        EXPECT_LE(glm::distance(at, PlayerAt()), 245.f);
        // Roads are accepted here, unlike for the officers sent close to the player: the last
        // argument is 3 instead of 1, and the area found may be anything up to kRoad.
        const auto onMesh = nav.mesh().SamplePosition(at, 0.3f, 3);
        ASSERT_TRUE(onMesh.has_value());
        EXPECT_LE(onMesh->area, engine::NavMesh::kRoad);
    }
    // Police kills go on sending officers up to the limit of six, then nothing more.
    for (int i = 0; i < 3; ++i) gm->OnKillpoliceOfficer();
    // The two cars take two of the six places, so four officers fill the rest.
    EXPECT_EQ(gm->PoliceCount(), 6);
}

TEST_F(Police, ACrimeFromATankDuringAMissionCountdownIsNotCounted) {
    // The handler is never passed to gm: its being in the scene is enough for its countdown to be
    // noticed.
    auto& director = engine::GameObject::Create("CallMissionhandler").AddComponent<game::CallMissionhandler>();
    director.StartMisTimer = true;
    gm->InTank = true;
    const int killed = game::DATASAVER::instance().CivilianKilled();
    // Countdown and tank hold together here, and the crime is dropped whole: no star, no step of
    // the counter and no kill in the saved total.
    gm->RegisterKill();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 0);
    EXPECT_EQ(gm->currentKills, 0);
    EXPECT_EQ(game::DATASAVER::instance().CivilianKilled(), killed);

    director.StartMisTimer = false;
    // InTank is still true, so the countdown alone makes the difference.
    gm->RegisterKill();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1) << "without the countdown the tank's crime counts";
}

TEST_F(Police, AwayFromAllPoliceTheStarsFlashAndTenSecondsLaterTheLevelClears) {
    for (int i = 0; i < 4; ++i) gm->RegisterKill();
    ASSERT_EQ(gm->GetCurrentPoliceStars(), 2);
    ASSERT_FALSE(gm->TrafficTransform->activeSelf());
    // A copy is needed: the manager empties its own list when the level clears, and these handles
    // show at the end that the objects are gone.
    const std::vector<game::GameManager::GO> officers = gm->PoliceObjects();
    ASSERT_FALSE(officers.empty());

    // An officer next to the player keeps the level at every check.
    officers.front()->transform().SetPosition(PlayerAt() + glm::vec3(0.f, 0.f, 29.f));
    // This is just long enough to pass one check of the three-second cycle. An officer 29 m away
    // is near enough, so no clearing is scheduled.
    Advance(3.1);
    EXPECT_FALSE(StarsFlashing());

    RunAway();
    Advance(3.1);
    ASSERT_TRUE(StarsFlashing());
    // Coming back changes nothing once the flashing started.
    officers.front()->transform().SetPosition(PlayerAt());
    // The flashing began at the check near 6 s. This wait ends at 3.1 + 3.1 + 9.6 = 15.8 s, just
    // short of ten seconds later, and the next 0.5 s passes 16 s.
    Advance(9.6);
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 2);
    EXPECT_TRUE(StarsFlashing());
    Advance(0.5);
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 0);
    EXPECT_EQ(StarsShown(), 0);
    EXPECT_FALSE(StarsFlashing());
    EXPECT_TRUE(gm->TrafficTransform->activeSelf());
    EXPECT_FALSE(gm->hasSpawnedPolice);
    EXPECT_EQ(gm->PoliceCount(), 0);
    // A little more time lets the destruction take effect before the handles are tested.
    Advance(0.1);
    for (const auto& o : officers) EXPECT_FALSE(o) << "destroyed";
}

TEST_F(Police, ANewWantedLevelIsNotClearedByTheChecksOfTheChaseBefore) {
    gm->RegisterKill();
    RunAway();
    // Three checks far away schedule three clearings; the first clears the level.
    Advance(9.5);
    ASSERT_TRUE(StarsFlashing());
    // Checks near 3, 6 and 9 s ask for clearings near 13, 16 and 19 s. This wait ends at 13.5 s,
    // after the first and before the other two.
    Advance(4.0);
    ASSERT_EQ(gm->GetCurrentPoliceStars(), 0);
    // Far from the mesh, the new officers cannot be placed: nothing would ever clear this level.
    gm->RegisterKill();
    ASSERT_EQ(gm->GetCurrentPoliceStars(), 1);
    // Runs to 21.5 s, past the two clearings left over at 16 and 19 s. Either would take the new
    // star away if it still counted for this chase.
    Advance(8.0);
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1);
    EXPECT_EQ(StarsShown(), 1);
}

TEST_F(Police, TheDistanceCheckRunsEveryThreeSecondsAndDropsDestroyedEntries) {
    gm->RegisterKill();
    ASSERT_EQ(gm->PoliceCount(), 2);
    // The manager is not told of this, so the entry stays in its list as an empty handle and
    // PoliceCount still includes it until a check removes it.
    engine::Destroy(gm->PoliceObjects().front().get());
    const float before = gm->lastDistanceCheckTime;
    Advance(1.0);
    EXPECT_EQ(gm->PoliceCount(), 2) << "no check yet";
    Advance(2.1);
    EXPECT_EQ(gm->PoliceCount(), 1);
    EXPECT_GE(gm->lastDistanceCheckTime - before, 3.f);
    const float checked = gm->lastDistanceCheckTime;
    // The total is now 5.6 s, before the next check near 6 s, so the recorded time must not move.
    Advance(2.5);
    EXPECT_FLOAT_EQ(gm->lastDistanceCheckTime, checked);
}

TEST_F(Police, RemovingThePoliceClearsEverythingAtOnce) {
    for (int i = 0; i < 7; ++i) gm->RegisterKill();
    ASSERT_EQ(gm->GetCurrentPoliceStars(), 3);
    // A partly empty health bar makes its return to 1 visible; a full one would pass without any
    // reset.
    gm->FillableHealth->SetValue(0.25f);
    const std::vector<game::GameManager::GO> officers = gm->PoliceObjects();
    gm->RemoveAllPolice();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 0);
    EXPECT_EQ(gm->currentKills, 0);
    EXPECT_EQ(gm->PoliceCarCount, 0);
    EXPECT_EQ(StarsShown(), 0);
    EXPECT_FALSE(gm->hasSpawnedPolice);
    EXPECT_EQ(gm->PoliceCount(), 0);
    EXPECT_TRUE(gm->TrafficTransform->activeSelf());
    EXPECT_FLOAT_EQ(gm->FillableHealth->value, 1.f);
    Advance(0.1);
    for (const auto& o : officers) EXPECT_FALSE(o);
    // The next crime starts from one star again.
    gm->RegisterKill();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1);
}

TEST_F(Police, AKilledOfficerLeavesTheListAndRaisesTheLevel) {
    gm->RegisterKill();
    ASSERT_EQ(gm->PoliceCount(), 2);
    engine::GameObject* officer = gm->PoliceObjects().front().get();
    // The Ref turns false once the object is destroyed. After the kill the raw pointer serves only
    // for comparing addresses.
    const engine::Ref<engine::GameObject> ref(officer);
    const int killed = game::DATASAVER::instance().PoliceKilled();
    officer->GetComponent<engine::AICharacter>()->Kill();
    Advance(0.1);
    EXPECT_EQ(game::DATASAVER::instance().PoliceKilled(), killed + 1);
    // A police kill is worth a whole star at once, where it would have taken three more civilian
    // kills to reach the second.
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 2);
    for (const auto& o : gm->PoliceObjects()) EXPECT_NE(o.get(), officer);
    EXPECT_TRUE(ref) << "the body stays for a moment";
    Advance(3.0);
    EXPECT_FALSE(ref);
}

TEST_F(Police, ATutorialOfficersDeathIsNotAPoliceKill) {
    // Made straight from the template and not by the manager's own spawning. The tut flag set
    // below is what keeps this death out of the saved total and the stars.
    engine::GameObject* officer =
        engine::Instantiate(gm->PoliceMouldWithBat, PlayerAt() + glm::vec3(5.f, 0.f, 0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    officer->GetComponent<game::DestroyIt>()->tut = true;
    const engine::Ref<engine::GameObject> ref(officer);
    const int killed = game::DATASAVER::instance().PoliceKilled();
    officer->GetComponent<engine::AICharacter>()->Kill();
    Advance(0.1);
    EXPECT_EQ(game::DATASAVER::instance().PoliceKilled(), killed);
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 0);
    Advance(3.0);
    EXPECT_FALSE(ref);
}

TEST_F(Police, OfficersRetargetWhenThePlayersBodyChanges) {
    gm->RegisterKill();
    // The decoy carries the Player tag and stands 1 m from an officer. With the real character
    // switched off below, it is the player's body left to be found.
    engine::GameObject& decoy = engine::GameObject::Create("Decoy");
    decoy.tag = "Player";
    decoy.transform().SetPosition(gm->PoliceObjects().front()->transform().position() + glm::vec3(1.f, 0.f, 0.f));
    gm->Character->SetActive(false);
    // No frame runs between the signal and the checks, so the officers must change target in
    // answer to the signal itself, not at a later update.
    game::GameManager::_PlayerStatus.Raise();
    for (const auto& o : gm->PoliceObjects())
        EXPECT_EQ(o->GetComponent<engine::AICharacter>()->target.get(), &decoy);
}

/// The police car spawner around a player looking north (+z) from where it stands.
class PoliceCars : public Police {
protected:
    void SetUp() override {
        Police::SetUp();
        // The early return in the parent's SetUp leaves only that function, so the failure has to
        // be tested again here.
        if (HasFatalFailure()) return;
        // The spawner avoids nodes in the camera's view, so the rig's direction decides which
        // nodes qualify: with it facing +z, offsets with negative z are unseen.
        engine::GameObject* rig = gm->CharacterCamMain.get();
        rig->transform().SetPositionAndRotation(PlayerAt() + glm::vec3(0.f, 2.f, 0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
        ASSERT_NE(engine::Camera::main(), nullptr);
        traffic = game::TrafficManager::manager.get();
        ASSERT_NE(traffic, nullptr) << "the scene has its traffic manager";
    }
    // Not owned: the object belongs to the scene, and the pointer must not be used after a test
    // destroys it.
    game::TrafficManager* traffic = nullptr;
    // Builds a waypoint with its trigger sphere and Node, 1 m above the given offset from the
    // player. The log capture lasts until the function returns, so it hides only what making the
    // node reports.
    engine::GameObject& MakeNode(const std::string& name, glm::vec3 offset) {
        engine::GameObject& o = engine::GameObject::Create(name);
        o.transform().SetPosition(PlayerAt() + offset + glm::vec3(0.f, 1.f, 0.f));
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius = 0.5f;
        sphere.isTrigger = true;
        // A lone waypoint has no neighbours, which it reports when it is made.
        engine::LogCapture quiet;
        o.AddComponent<game::Node>();
        return o;
    }
    // Officers share the list, so cars are picked by name, and empty handles left by destroyed
    // objects are skipped.
    [[nodiscard]] std::vector<glm::vec3> CarPositions() const {
        std::vector<glm::vec3> out;
        for (const auto& o : gm->PoliceObjects())
            if (o && o->name == "PoliceCarMoold(Clone)") out.push_back(o->transform().position());
        return out;
    }
};

TEST_F(PoliceCars, CarsComeFromUnseenNodesBetweenFiftyAndEightyMetresUpToThree) {
    // Behind, BehindToo, Left and Right qualify: they are unseen and about 65, 60, 65 and 65 m
    // away. Behind and BehindToo lie only 7 m apart, so one car blocks both, which leaves three
    // places for three cars.
    MakeNode("InView", {0.f, 0.f, 65.f});
    MakeNode("TooNear", {0.f, 0.f, -45.f});
    MakeNode("TooFar", {0.f, 0.f, -85.f});
    MakeNode("Behind", {0.f, 0.f, -65.f});
    MakeNode("BehindToo", {5.f, 0.f, -60.f});  // within 25 m of the first car: taken
    MakeNode("Left", {-65.f, 0.f, -5.f});
    MakeNode("Right", {65.f, 0.f, -5.f});
    // This trigger is about 72 m away and out of view, so it lacks nothing but the Node component.
    auto plain = [&] {
        engine::GameObject& o = engine::GameObject::Create("NotANode");
        o.transform().SetPosition(PlayerAt() + glm::vec3(-60.f, 1.f, -40.f));
        o.AddComponent<engine::SphereCollider>().isTrigger = true;
    };
    plain();
    gm->currentPoliceStars = 3;
    gm->hasSpawnedPolice = true;
    gm->OnKillpoliceOfficer();
    ASSERT_TRUE(gm->createPoliceVehicles);
    // One frame is enough for the first car, as the pause applies between cars.
    engine->Frames(1);
    std::vector<glm::vec3> cars = CarPositions();
    ASSERT_GE(cars.size(), 1u);
    for (const glm::vec3& at : cars) {
        // Measured on the ground plane, because the height of the node and of the car would
        // otherwise distort the distance.
        const float d = glm::distance(glm::vec2(at.x, at.z), glm::vec2(PlayerAt().x, PlayerAt().z));
        EXPECT_GT(d, 50.f);
        EXPECT_LT(d, 80.f);
        EXPECT_LT(at.z, PlayerAt().z) << "never from the node in view";
    }
    // With a pause of 2 s the cars come at about 0, 2 and 4 s, so 6 s covers all three.
    Advance(6.0);
    cars = CarPositions();
    EXPECT_EQ(cars.size(), 3u);
    EXPECT_EQ(gm->PoliceCarsInList(), 3);
    Advance(3.0);
    EXPECT_FALSE(gm->createPoliceVehicles) << "switched off at three cars";
    EXPECT_EQ(gm->PoliceCarsInList(), 3);
    // Each car stands on the ground below its node, 0.5 m up.
    for (const glm::vec3& at : cars) {
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::Physics::Raycast(at + glm::vec3(0.f, 5.f, 0.f), {0.f, -1.f, 0.f}, hit));
    }
}

TEST_F(PoliceCars, TheSpawnerUsesANodeOnlyWhileTheTrafficHasTemplates) {
    // The node is in range and unseen in every phase, so only the state of the traffic manager
    // decides whether a car comes.
    MakeNode("Behind", {0.f, 0.f, -65.f});
    traffic->TrafficMould.clear();
    gm->createPoliceVehicles = true;
    Advance(1.0);
    EXPECT_TRUE(CarPositions().empty()) << "no traffic templates, no police car";
    engine::Destroy(&traffic->gameObject());
    Advance(1.0);
    EXPECT_TRUE(CarPositions().empty()) << "no traffic manager, no police car";
    // The switch has stayed on through the phases without a car, so a new manager with one
    // template is enough to start the spawner again.
    auto& another = engine::GameObject::Create("OtherTraffic").AddComponent<game::TrafficManager>();
    another.TrafficMould.push_back(gm->PoliceCarMoold);
    Advance(1.0);
    const auto cars = static_cast<int>(CarPositions().size());
    EXPECT_GE(cars, 1);
    EXPECT_EQ(another.VehiclesActive, cars) << "each police car counts among the live vehicles";
}

TEST_F(PoliceCars, PoliceCarsLeaveTheVehicleCountOnceWhenWreckedOrClearedAndNeverBelowZero) {
    MakeNode("Behind", {0.f, 0.f, -65.f});
    MakeNode("Left", {-65.f, 0.f, -5.f});
    MakeNode("Right", {65.f, 0.f, -5.f});
    // No traffic cars of its own here: the count holds the police cars only.
    traffic->AmountOFVehicles = 0;
    traffic->AmountOfNPC = 0;
    // Cars counted before the amounts became 0 are still there. Each is uncounted and then
    // destroyed, so that base includes none of them.
    for (engine::GameObject* o : engine->activeScene().Roots())
        if (traffic->IsCounted(*o)) {
            traffic->Uncount(*o);
            engine::Destroy(o);
        }
    engine->Frames(1);
    const int base = traffic->VehiclesActive;
    gm->createPoliceVehicles = true;
    Advance(5.0);
    ASSERT_EQ(CarPositions().size(), 3u);
    EXPECT_EQ(traffic->VehiclesActive, base + 3);

    // A wrecked police car leaves the count once, however often its wreck is reported.
    engine::GameObject* wrecked = nullptr;
    for (const auto& o : gm->PoliceObjects())
        if (o && o->name == "PoliceCarMoold(Clone)") wrecked = o.get();
    ASSERT_NE(wrecked, nullptr);
    auto* handler = wrecked->GetComponent<game::VechicleManager>();
    // The first report brings the count from base + 3 to base + 2; the second must find the car
    // already uncounted.
    handler->OFFBody();
    handler->OFFBody();
    EXPECT_EQ(traffic->VehiclesActive, base + 2);
    engine->Frames(1);

    // The clear-up takes off the two left, and nothing for the officers it destroys with them.
    traffic->HumansActive = 4;
    // The crime puts officers on the same list as the cars. HumansActive is 4 and not 0, so a
    // wrong subtraction for an officer would show.
    gm->RegisterKill();
    ASSERT_GT(gm->PoliceCount(), 2);
    gm->RemoveAllPolice();
    EXPECT_EQ(traffic->VehiclesActive, base);
    EXPECT_EQ(traffic->HumansActive, 4);
    engine->Frames(1);

    // A car that was never counted takes nothing off, so the count cannot fall below zero.
    gm->DestroyAllPoliceMoulds();
    // The player's own car did not come from the traffic manager or the police spawner, so its
    // wreck must leave the total at base.
    handler = engine->FindObject("PlayerCar")->GetComponent<game::VechicleManager>();
    handler->OFFBody();
    EXPECT_EQ(traffic->VehiclesActive, base);
}

TEST_F(PoliceCars, TheSpawnerPausesBetweenCars) {
    MakeNode("Behind", {0.f, 0.f, -65.f});
    MakeNode("Left", {-65.f, 0.f, -5.f});
    gm->createPoliceVehicles = true;
    engine->Frames(1);
    const std::size_t first = CarPositions().size();
    EXPECT_GE(first, 1u);
    // 1.5 s lies inside the 2 s pause. The 3 s wait further down is longer than the pause, so
    // there only the switch holds the next car back.
    Advance(1.5);
    EXPECT_EQ(CarPositions().size(), first) << "InstantiateTime is 2 s";
    gm->createPoliceVehicles = false;
    Advance(3.0);
    EXPECT_EQ(CarPositions().size(), first) << "the spawner is off";
}

/// A police car instantiated next to the player.
class PoliceCar : public Police {
protected:
    // Starts the car 0.6 m above the player's height and puts it on the police list. The caller
    // does not own it, and the pointer is no longer valid once the car is wrecked.
    engine::GameObject* MakeCar(glm::vec3 offset) {
        engine::GameObject* car = engine::Instantiate(gm->PoliceCarMoold, PlayerAt() + offset + glm::vec3(0.f, 0.6f, 0.f),
                                                      glm::quat(1.f, 0.f, 0.f, 0.f));
        gm->SpawnPoliceFromCar(car);
        return car;
    }
    /// The player on foot stands still with a body the police car can measure.
    void GivePlayerABody() {
        auto& body = gm->Character->AddComponent<engine::Rigidbody>();
        // A kinematic body without gravity is not moved by pushes, so its speed stays zero and the
        // driver sees a player standing still.
        body.isKinematic = true;
        body.useGravity = false;
    }
};

TEST_F(PoliceCar, ItChasesThePlayerAndAfterThreeSecondsStopsAndLetsTwoOfficersOut) {
    GivePlayerABody();
    // Six officers already: the officers of a police car are let out all the same.
    for (int i = 0; i < 3; ++i) gm->RegisterKill();
    // The first crime sent 2 officers with bats. These two kills raise the level to 2 and 3 and
    // add 2 with pistols and 2 with rifles, which fills the six places.
    gm->OnKillpoliceOfficer();
    gm->OnKillpoliceOfficer();
    ASSERT_EQ(gm->PoliceCount(), 6);
    engine::GameObject* car = MakeCar({0.f, 0.f, 8.f});
    auto* driver = car->GetComponent<game::PoliceCarDriver>();
    ASSERT_EQ(driver->target.get(), gm->playerTransform.get());
    // Still inside the first three seconds; the 0.5 s below leads to 3.3 s. Until then the list
    // holds the six officers and the car.
    Advance(2.8);
    EXPECT_FALSE(driver->CheckIfStopped);
    EXPECT_FALSE(driver->stopReported()) << "never stops in its first 3 s";
    EXPECT_EQ(gm->PoliceCount(), 7);
    Advance(0.5);
    EXPECT_TRUE(driver->CheckIfStopped);
    EXPECT_TRUE(driver->stopReported());
    // Six officers, the car and the two let out make nine. One brings a pistol and one a rifle, so
    // both counts go from 2 to 3.
    EXPECT_EQ(gm->PoliceCount(), 9);
    EXPECT_EQ(Count("PoliceMouldWithPistol(Clone)"), 3);
    EXPECT_EQ(Count("PoliceMouldWithAR(Clone)"), 3);
    EXPECT_FALSE(driver->enabled());
    EXPECT_FALSE(car->GetComponent<engine::CarController>()->enabled());
    EXPECT_FLOAT_EQ(car->GetComponent<engine::Rigidbody>()->drag, 7.f);
    EXPECT_FALSE(car->GetComponent<engine::CarController>()->externalController);
    Advance(3.0);
    EXPECT_EQ(gm->PoliceCount(), 9) << "it stops once";
}

TEST_F(PoliceCar, AMovingPlayerIsNotStoppedAt) {
    GivePlayerABody();
    engine::GameObject* car = MakeCar({0.f, 0.f, 8.f});
    auto& body = *gm->Character->GetComponent<engine::Rigidbody>();
    // Only a non-kinematic body moves with the velocity set here. Even 0.5 m/s is enough to keep
    // the car from stopping after its first three seconds.
    body.isKinematic = false;
    body.SetVelocity({0.f, 0.f, 0.5f});
    Advance(3.5);
    EXPECT_FALSE(car->GetComponent<game::PoliceCarDriver>()->stopReported());
    EXPECT_EQ(gm->PoliceCarsInList(), 1);
    // The one entry is the car itself: nobody got out.
    EXPECT_EQ(gm->PoliceCount(), 1);
}

TEST_F(PoliceCar, EnteringItTakesItOffThePoliceListAndItsDriverLetsGo) {
    engine::GameObject* car = MakeCar({3.f, 0.f, 0.f});
    Advance(0.5);
    ASSERT_EQ(gm->PoliceCarsInList(), 1);
    auto* handler = car->GetComponent<game::VechicleManager>();
    // Entering clears the PoliceCar flag, takes the car off the list and switches the police
    // driver off, so the car is no longer steered for the chase.
    handler->EnterCar();
    Advance(0.1);
    EXPECT_TRUE(gm->InCar);
    EXPECT_FALSE(handler->PoliceCar);
    EXPECT_EQ(gm->PoliceCarsInList(), 0);
    EXPECT_EQ(gm->PoliceCount(), 0);
    EXPECT_FALSE(car->GetComponent<game::PoliceCarDriver>()->enabled());
    EXPECT_FALSE(car->GetComponent<engine::CarController>()->externalController);
    // Clearing the police now leaves the player's car alone.
    gm->RemoveAllPolice();
    Advance(0.1);
    // The car keeps its clone name after the change of hands, so finding it by name shows that it
    // outlived the clear-up.
    EXPECT_NE(engine->FindObject("PoliceCarMoold(Clone)"), nullptr);
}

TEST_F(PoliceCar, AWreckedPoliceCarLeavesTheListCountsAsACrimeAndThrowsItsWheels) {
    engine::GameObject* car = MakeCar({0.f, 0.f, 20.f});
    Advance(0.2);
    const engine::Ref<engine::GameObject> ref(car);
    // The car object is destroyed and a separate CarWreck takes its place, which is why the car is
    // followed by a Ref and the wreck is looked up by name.
    car->GetComponent<game::VehicleHealth>()->Damage(10000.f);
    Advance(0.2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(gm->PoliceCarsInList(), 0);
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1) << "a crime";
    engine::GameObject* wreck = engine->FindObject("CarWreck(Clone)");
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->transform().childCount(), 0) << "its wheels flew off";
    // The wreck does not stay: it is gone by 4.8 s after the damage.
    Advance(4.6);
    EXPECT_EQ(engine->FindObject("CarWreck(Clone)"), nullptr);
}

}  // namespace
}  // namespace gangcity::testing
