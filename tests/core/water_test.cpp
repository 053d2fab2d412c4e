/*
 * Drops the player's character, cars, helicopters and tanks into a water volume of the city and
 * checks who is put back on foot. The fixture loads the gameplay scene, picks one water trigger
 * and simulates entries into it, so nothing has to move there. Each parameterised test first sets
 * the game manager's flags and current vehicle by hand, then enters once and reads the character,
 * the controls or the event log. An exit is expected only when the player is really in the vehicle
 * that got wet.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/fall_in_water.hpp"
#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/store/prefs_store.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

using game::GameManager;

class Water : public GameFixture {
protected:
    void SetUp() override {
        LoadScene("GangsterGamePlay");
        // One volume serves the entry tests; the first test below checks that the objects tagged
        // as water carry the same component.
        auto* volume = engine->FindObjectOfType<game::FallInWater>(true);
        ASSERT_NE(volume, nullptr);
        water = volume->gameObject().GetComponent<engine::Collider>();
        ASSERT_NE(water, nullptr);
        ASSERT_TRUE(water->isTrigger);
    }

    GameManager& Gm() { return *GameManager::Instance; }

    /// A vehicle body of one collider with `tag`, standing next to the water.
    engine::Collider& Body(const std::string& name, const std::string& tag) {
        // The tag and the collider sit on a child, while the root stands for the vehicle itself,
        // so the water has to find its way from the touched part up to the root.
        engine::GameObject& root = engine::GameObject::Create(name);
        engine::GameObject& part = engine::GameObject::Create(name + "Body", &root.transform());
        part.tag = tag;
        auto& box = part.AddComponent<engine::BoxCollider>();
        box.size = {2.f, 1.f, 4.f};
        return box;
    }

    void Enter(engine::Collider& collider) { engine::Physics::SimulateTriggerEnter(collider, *water); }

    int Logged(const char* name) { return engine->Service<engine::Analytics>().Count(name, eventsFrom); }

    engine::Collider* water = nullptr;
    // Index into the analytics event list from which Logged counts. Tests set it to the current
    // list size just before the entry, so that events from loading the scene are left out; at 0
    // the whole list counts.
    std::size_t eventsFrom = 0;
};

// Uses EXPECT rather than ASSERT, so one run names each volume that lacks the component.
TEST_F(Water, EveryWaterVolumeOfTheCityIsAWaterTrigger) {
    for (engine::GameObject* o : engine->activeScene().Objects()) {
        if (o->CompareTag("Water")) {
            EXPECT_NE(o->GetComponent<game::FallInWater>(), nullptr) << o->name;
        }
    }
}

struct FootCase {
    int tut;
    bool controlsShown;
};

class OnFoot : public Water, public ::testing::WithParamInterface<FootCase> {};

TEST_P(OnFoot, ThePlayerOnFootGetsTheControlsBackOutsideTheTutorialAndStaysOnFoot) {
    const FootCase c = GetParam();
    // Written after the scene has loaded, so the water must look the value up on entry and not
    // rely on one kept from loading.
    engine->store().SetInt("Tut", c.tut);
    GameManager& gm = Gm();
    // Both controls are switched off first, so finding them on afterwards can only be the work of
    // the water.
    gm.Joystick->SetActive(false);
    gm.LookView->SetActive(false);
    eventsFrom = engine->Service<engine::Analytics>().Events().size();
    Enter(*gm.Character->GetComponent<engine::Collider>());
    EXPECT_EQ(gm.Joystick->activeSelf(), c.controlsShown);
    EXPECT_EQ(gm.LookView->activeSelf(), c.controlsShown);
    EXPECT_TRUE(gm.Character->activeSelf());
    EXPECT_FALSE(gm.InCar || gm.InBike || gm.InHeli || gm.InTank);
    EXPECT_EQ(Logged("ExitCar"), 0) << "nobody was thrown out of anything";
    EXPECT_FALSE(gm.FailPanel->activeSelf()) << "the player lives on";
}

INSTANTIATE_TEST_SUITE_P(Tutorial, OnFoot, ::testing::Values(FootCase{0, true}, FootCase{1, false}),
                         [](const auto& p) { return "tut" + std::to_string(p.param.tut); });

// Two flags from different owners: inCar goes to the game manager and playerIn to the car's own
// component. The table expects an exit only where both are true.
struct CarCase {
    const char* name;
    bool inCar;
    bool playerIn;
    bool exits;
};

class InACar : public Water, public ::testing::WithParamInterface<CarCase> {};

TEST_P(InACar, OnlyTheCarThePlayerDrivesThrowsThePlayerOut) {
    const CarCase c = GetParam();
    GameManager& gm = Gm();
    engine::Collider& car = Body("WetCar", "Player");
    engine::GameObject& root = car.gameObject().transform().parent()->gameObject();
    root.AddComponent<game::VechicleManager>().PlayerIn = c.playerIn;
    gm.InCar = c.inCar;
    // The wet car is the current vehicle in each case, even when the player is not in it, so the
    // outcome depends on the two flags alone.
    gm.CurrentVehicle = &root;
    if (c.inCar) {
        gm.Character->transform().SetParent(&root.transform());
        gm.Character->SetActive(false);
    }
    eventsFrom = engine->Service<engine::Analytics>().Events().size();
    Enter(car);
    EXPECT_EQ(Logged("ExitCar"), c.exits ? 1 : 0);
    // Parked: no exit and a hidden character gives false || false, so it stays hidden. On foot:
    // the character was never hidden, so false || true expects it still active.
    EXPECT_EQ(gm.Character->activeSelf(), c.exits || !c.inCar) << "the player is put down only by a real exit";
}

INSTANTIATE_TEST_SUITE_P(Cars, InACar,
                         ::testing::Values(CarCase{"driven", true, true, true}, CarCase{"parked", true, false, false},
                                           CarCase{"onFoot", false, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// inIt sets the helicopter or tank flag, and current tells whether the wet vehicle is the one the
// game manager points to. An exit needs both.
struct VehicleCase {
    const char* name;
    const char* tag;
    bool inIt;
    bool current;
    bool exits;
};

class HeliOrTank : public Water, public ::testing::WithParamInterface<VehicleCase> {};

TEST_P(HeliOrTank, OnlyTheCurrentHelicopterOrTankWithThePlayerInItIsLeft) {
    const VehicleCase c = GetParam();
    GameManager& gm = Gm();
    const bool heli = std::string(c.tag) == "Heli";
    engine::Collider& body = Body("WetVehicle", c.tag);
    engine::Ref<engine::GameObject> root(&body.gameObject().transform().parent()->gameObject());
    // For a case that is not current, an unrelated object takes the place of the current vehicle,
    // so the reference is set but does not match the wet one.
    engine::Ref<engine::GameObject> current = c.current ? root : engine::Ref<engine::GameObject>(&engine::GameObject::Create("Other"));
    gm.Character->transform().SetParent(&root->transform());
    // Hidden in each case, also where the player is not in the vehicle, so an active character
    // afterwards proves that an exit ran.
    gm.Character->SetActive(false);
    if (heli) {
        gm.InHeli = c.inIt;
        gm.CurrentHeli = current;
    } else {
        gm.InTank = c.inIt;
        gm.CurrentTank = current;
    }
    Enter(body);
    EXPECT_EQ(gm.Character->activeSelf(), c.exits) << "the character is put down only by a real exit";
    if (heli) {
        // After a real exit the flag must be cleared; for another helicopter it stays true, since
        // true && !false is true.
        EXPECT_EQ(gm.InHeli, c.inIt && !c.exits);
    }
}

INSTANTIATE_TEST_SUITE_P(Vehicles, HeliOrTank,
                         ::testing::Values(VehicleCase{"heliFlown", "Heli", true, true, true},
                                           VehicleCase{"otherHeli", "Heli", true, false, false},
                                           VehicleCase{"heliNotFlown", "Heli", false, true, false},
                                           VehicleCase{"tankDriven", "Tank", true, true, true},
                                           VehicleCase{"otherTank", "Tank", true, false, false},
                                           VehicleCase{"tankNotDriven", "Tank", false, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gangcity::testing
