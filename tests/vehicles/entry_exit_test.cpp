/*
 * Checks what getting into and out of vehicles changes: the flag, the cameras, the touch controls,
 * the rider, the character and the events raised. A table with one row per kind drives a shared
 * test through entry, tilt and exit, and separate tests cover what is special to the car, the bus
 * and the motorbike. The last group places officers in the game manager's police list and checks
 * whom they chase as the player changes vehicles. Entry makes the character a child of the
 * vehicle, and much of the exit checking is about undoing that properly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/vehicles/car_ai_driver.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/physics/rigidbody.hpp"
#include "vehicle_test_support.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

using game::GameManager;

/// One row of what getting into and out of each kind of vehicle shows and hides.
struct Kind {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Scene path of the vehicle. It must exist, because the test dereferences the search result
    // directly.
    const char* vehicle;
    std::function<void(engine::GameObject&)> enter;
    // Takes the game manager and not the vehicle, since the exits go through the manager and its
    // current vehicle.
    std::function<void(GameManager&)> exit;
    /// The camera the HUD markers use while in the vehicle.
    std::function<engine::Camera*(GameManager&)> hudCamera;
    /// The vehicle's camera is shown.
    std::function<bool(GameManager&)> cameraShown;
    /// The vehicle's touch controls.
    GameManager::GO GameManager::*controls;
    /// The rider model, under the vehicle (empty: none).
    const char* rider;
    // A pointer to member, so that a row can name the field and the test can read it from its own
    // manager with gm->*flag.
    bool GameManager::*flag;
    // Whether entry raises the counted event exactly once; false means it must not be raised at
    // all. The next field says the same for the exit.
    bool eventOnEntry;
    bool eventOnExit;
    /// The character is put down at this point of the vehicle after the exit (empty: where it was).
    const char* exitPoint;
};

// Searches the children of the given object, which must not be null.
engine::Camera* CameraUnder(const GameManager::GO& o) { return o->GetComponentInChildren<engine::Camera>(true); }

std::vector<Kind> Kinds() {
    // The car row leaves through ControlReset and the bus row through the manager directly, so
    // both ways out are covered. The bus shares the car's handler, cameras and controls and
    // differs in its flag. The tank's camera is judged by whether it is running and not by whether
    // its object is active, and the tank has no exit point.
    return {
        {"car", "PlayerCar", [](engine::GameObject& v) { v.GetComponent<game::VechicleManager>()->EnterCar(); },
         [](GameManager& gm) { gm.ControlReset->ExitFromCar(); },
         [](GameManager& gm) { return CameraUnder(gm.QORInnerCam); },
         [](GameManager& gm) { return gm.Vehicle_Camera->activeInHierarchy(); }, &GameManager::Vehicles_Canves, "",
         &GameManager::InCar, true, true, "PlayerOutPosition"},
        {"bus", "Parking/Harbour/Bus1",
         [](engine::GameObject& v) { v.GetComponent<game::VechicleManager>()->EnterCar(); },
         [](GameManager& gm) { gm.ExitCar(false); }, [](GameManager& gm) { return CameraUnder(gm.QORInnerCam); },
         [](GameManager& gm) { return gm.Vehicle_Camera->activeInHierarchy(); }, &GameManager::Vehicles_Canves, "",
         &GameManager::InBus, true, true, "PlayerOutPosition"},
        {"helicopter", "Heli1", [](engine::GameObject& v) { v.GetComponent<game::HeliManager>()->OnEnter(); },
         [](GameManager& gm) { gm.ExitHeli(false); }, [](GameManager& gm) { return CameraUnder(gm.HeliCamera); },
         [](GameManager& gm) { return gm.HeliCamera->activeInHierarchy(); }, &GameManager::HeliControl, "",
         &GameManager::InHeli, false, false, "PlayerOutPosition"},
        {"tank", "Tank", [](engine::GameObject& v) { v.GetComponent<game::TankManager>()->Entertank(); },
         [](GameManager& gm) { gm.ExitTank(false); }, [](GameManager& gm) { return CameraUnder(gm.TankInnerCam); },
         [](GameManager& gm) { return CameraUnder(gm.ZYTCam)->IsRunning(); }, &GameManager::ZYTCanvas, "",
         &GameManager::InTank, false, true, ""},
        {"boat", "Boat1", [](engine::GameObject& v) { v.GetComponent<game::BoatManager>()->EnterBoat(); },
         [](GameManager& gm) { gm.ExitBoat(); }, [](GameManager& gm) { return CameraUnder(gm.BoatCam); },
         [](GameManager& gm) { return gm.Camera11->activeInHierarchy(); }, &GameManager::BoatUi, "BoatDriver",
         &GameManager::InBoat, false, false, "ExitPositon"},
    };
}

class EntryAndExit : public VehicleScene, public ::testing::WithParamInterface<Kind> {};

TEST_P(EntryAndExit, EntryShowsTheVehiclesViewAndExitPutsTheCharacterDownUpright) {
    const Kind& kind = GetParam();
    engine::GameObject& vehicle = *Find(kind.vehicle);
    kind.enter(vehicle);
    // The helicopter and the tank come in after their interstitial sequence.
    Advance(2.0);

    EXPECT_TRUE(gm->*kind.flag);
    EXPECT_FALSE(Character().activeSelf());
    // From here on the character moves and turns with the vehicle, which is what makes the tilt
    // below matter.
    EXPECT_EQ(Character().transform().parent(), &vehicle.transform());
    EXPECT_FALSE(gm->CharacterCamera->enabled());
    EXPECT_EQ(HudCamera(), kind.hudCamera(*gm));
    EXPECT_TRUE(kind.cameraShown(*gm));
    EXPECT_TRUE((gm->*kind.controls)->activeSelf());
    // An empty string starts with its terminating zero, so kinds without a rider skip this check.
    if (*kind.rider) {
        EXPECT_TRUE(vehicle.transform().Find(kind.rider)->gameObject().activeSelf());
    }
    EXPECT_EQ(counter->raised, kind.eventOnEntry ? 1 : 0);

    // The carried character leans with the vehicle by 37 degrees. An exit that merely detached it
    // would leave it leaning, which the upright check at the end would catch.
    Tilt(vehicle, 37.f);
    // Read after the tilt and before the exit, because this is the heading the character has to
    // keep when it is stood upright.
    const float heading = CharacterHeading();
    // Cleared so that the later check counts the exit's event alone. For the car, 1 after entry
    // and 1 after exit are two separate events.
    counter->raised = 0;
    kind.exit(*gm);

    EXPECT_FALSE(gm->*kind.flag);
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_EQ(Character().transform().parent(), nullptr);
    EXPECT_TRUE(gm->CharacterCamera->enabled());
    EXPECT_EQ(HudCamera(), gm->CharacterCamera.get());
    EXPECT_FALSE(kind.cameraShown(*gm));
    EXPECT_FALSE((gm->*kind.controls)->activeSelf());
    if (*kind.rider) {
        EXPECT_FALSE(vehicle.transform().Find(kind.rider)->gameObject().activeSelf());
    }
    EXPECT_EQ(counter->raised, kind.eventOnExit ? 1 : 0);
    ExpectUpright(heading);
    // For the tank the string is empty and no position is compared here.
    if (*kind.exitPoint) ExpectAt(vehicle.transform().Find(kind.exitPoint)->gameObject());
}

// Runs the test once per row and names each run after the row, so a failure shows the kind of
// vehicle.
INSTANTIATE_TEST_SUITE_P(EachKind, EntryAndExit, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind>& row) { return std::string(row.param.name); });

using Vehicles = VehicleScene;

TEST_F(Vehicles, EnteringACarRegistersItAndLogsTheEntryAndTheExit) {
    auto& car = On<game::VechicleManager>("PlayerCar");
    car.EnterCar();
    EXPECT_TRUE(car.PlayerIn);
    // Two records are kept: the manager's current vehicle and the car physics' player vehicle. The
    // exit must clear the second and keep the first.
    EXPECT_EQ(gm->CurrentVehicle.get(), &car.gameObject());
    EXPECT_EQ(engine::CarPhysics::PlayerVehicle(), car.controllerV3.get());
    EXPECT_TRUE(car.controllerV3->engineRunning());
    EXPECT_EQ(car.gameObject().tag, "Player");
    EXPECT_TRUE(gm->FxParticles->activeSelf());
    EXPECT_EQ(Logged("EnterCar"), 1);

    // Puts the drift settings into the opposite of their expected state after the exit. Without
    // this, the checks for behaviour 0, no override and the swapped buttons could pass even if the
    // exit reset nothing.
    gm->DriftOn->SetActive(true);
    gm->DriftOff->SetActive(false);
    engine::CarPhysics::SetBehavior(2);
    engine::CarPhysics::SetOverrideBehavior(true);
    gm->ExitCar(false);
    EXPECT_FALSE(car.PlayerIn);
    EXPECT_EQ(engine::CarPhysics::PlayerVehicle(), nullptr);
    EXPECT_FALSE(car.controllerV3->engineRunning());
    EXPECT_EQ(car.gameObject().tag, "Vehicle");
    EXPECT_EQ(engine::CarPhysics::Settings().behaviorSelectedIndex, 0);
    EXPECT_FALSE(engine::CarPhysics::Settings().overrideBehavior);
    EXPECT_FALSE(gm->DriftOn->activeSelf());
    EXPECT_TRUE(gm->DriftOff->activeSelf());
    EXPECT_EQ(gm->CurrentVehicle.get(), &car.gameObject()) << "the last vehicle is kept";
    EXPECT_EQ(Logged("ExitCar"), 1);
}

TEST_F(Vehicles, ABusHidesTheDriftButtonsWhileDriven) {
    auto& bus = On<game::VechicleManager>("Parking/Harbour/Bus1");
    bus.EnterCar();
    // A bus counts as a car too, so both flags are set while it is driven.
    EXPECT_TRUE(gm->InCar);
    EXPECT_TRUE(gm->InBus);
    EXPECT_FALSE(gm->Driftbtns->activeSelf());
    gm->ExitCar(false);
    EXPECT_FALSE(gm->InBus);
    EXPECT_TRUE(gm->Driftbtns->activeSelf());
}

TEST_F(Vehicles, ExitsCalledOnFootRunOnlyTheirPresentation) {
    // No time is advanced in this test, so the position can be compared for an exact zero
    // distance: any placement by a handler would show.
    const glm::vec3 at = Character().transform().position();
    gm->ExitCar(false);
    gm->ExitBike(false);
    gm->ExitHeli(false);
    gm->ExitTank(false);
    gm->ExitBoat();
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_EQ(glm::length(Character().transform().position() - at), 0.f) << "no handler put the character down";
    EXPECT_EQ(counter->raised, 3) << "car, motorbike and tank exits raise the event";
    // The motorbike exit logs the car's event as well, so the car and motorbike exits together
    // make two.
    EXPECT_EQ(Logged("ExitCar"), 2);
    EXPECT_TRUE(Find("Heli1")->activeSelf());
}

TEST_F(Vehicles, TheMotorbikeShowsItsRiderCameraAndCanvasAndTheWaterExitHidesThem) {
    engine::GameObject& bike = *Find("Parking/Downtown/Bike1");
    gm->InBike = true;  // the motorbike handler sets it before it calls the entry
    // The entry is called on the manager directly, so the test does the flag-setting that comes
    // before it.
    gm->EnterBike(&bike);
    EXPECT_EQ(HudCamera(), gm->bikecamera.get());
    EXPECT_FALSE(Character().activeSelf());
    EXPECT_EQ(Character().transform().parent(), &bike.transform());
    EXPECT_TRUE(gm->Bike_Camera->activeSelf());
    EXPECT_TRUE(gm->Bike_Canvas->activeSelf());
    EXPECT_EQ(gm->Bike_Camera->GetComponent<engine::VehicleFollowCamera>()->target.get(), &bike);
    EXPECT_EQ(gm->CurrentVehicle.get(), &bike);
    EXPECT_EQ(counter->raised, 1);
    EXPECT_EQ(Logged("EnterBike"), 1);

    gm->ExitBike(true);
    EXPECT_EQ(HudCamera(), gm->CharacterCamera.get());
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_EQ(Character().transform().parent(), nullptr);
    EXPECT_FALSE(gm->Bike_Camera->activeSelf());
    EXPECT_FALSE(gm->Bike_Canvas->activeSelf());
    EXPECT_TRUE(gm->DriftOff->activeSelf());
    // The counter is not reset in this test, so 2 is one event from the entry and one from the
    // exit.
    EXPECT_EQ(counter->raised, 2);
    EXPECT_EQ(Logged("ExitCar"), 1) << "the motorbike exit logs the car's event";
    EXPECT_EQ(Logged("ExitBike"), 0);
}

// ---- police ----

class PoliceOnFoot : public VehicleScene {
protected:
    // Creates an officer 40 m from the character and adds it to the police list, which the manager
    // goes through when it changes targets. The object belongs to the scene; the fixture keeps
    // plain pointers to the component.
    engine::AICharacter& Officer(const std::string& name, engine::AIKind kind) {
        engine::GameObject& o = engine::GameObject::Create(name);
        o.transform().SetPosition(Character().transform().position() + glm::vec3(40.f, 0.f, 0.f));
        auto& ai = o.AddComponent<engine::AICharacter>();
        ai.kind = kind;
        ai.searchOnStart = false;
        ai.immortal = true;
        gm->spawnedPoliceObjects.push_back(&o);
        return ai;
    }
    void SetUp() override {
        VehicleScene::SetUp();
        melee = &Officer("Melee", engine::AIKind::Melee);
        shooter = &Officer("Shooter", engine::AIKind::Shooter);
        walker = &Officer("Walker", engine::AIKind::Walker);
        // An entry with no AI component, so every re-targeting in these tests also has to cope
        // with a list member that has nothing to aim.
        gm->spawnedPoliceObjects.push_back(&engine::GameObject::Create("NoAI"));
        // The list alone is not enough: re-targeting also depends on this flag, as the test that
        // clears it shows.
        gm->hasSpawnedPolice = true;
        // The walker starts with the character as its target. If entry wrongly re-targeted it, the
        // target would change to the car and the test would see it.
        walker->SetTarget(&Character());
    }
    engine::AICharacter* melee = nullptr;
    engine::AICharacter* shooter = nullptr;
    engine::AICharacter* walker = nullptr;
};

TEST_F(PoliceOnFoot, ThePoliceChaseTheCarOnEntryAndTheCharacterOnExit) {
    engine::GameObject& car = *Find("PlayerCar");
    car.GetComponent<game::VechicleManager>()->EnterCar();
    EXPECT_EQ(melee->target.get(), &car);
    EXPECT_EQ(shooter->target.get(), &car);
    EXPECT_EQ(walker->target.get(), &Character()) << "only melee and shooter officers re-target";
    // On the way out the same two officers must switch back from the car to the character.
    gm->ExitCar(false);
    EXPECT_EQ(melee->target.get(), &Character());
    EXPECT_EQ(shooter->target.get(), &Character());
}

TEST_F(PoliceOnFoot, WithoutPoliceOutNobodyIsRetargeted) {
    // The officers are still in the list, so the flag alone has to stop the re-targeting. Their
    // targets were never set and must remain null.
    gm->hasSpawnedPolice = false;
    Find("PlayerCar")->GetComponent<game::VechicleManager>()->EnterCar();
    EXPECT_EQ(melee->target.get(), nullptr);
    EXPECT_EQ(shooter->target.get(), nullptr);
}

TEST_F(PoliceOnFoot, APoliceCarEnteredWhileInThePoliceListBecomesAnOrdinaryCar) {
    ASSERT_TRUE(gm->PoliceCarMoold);
    const glm::vec3 at = Character().transform().position() + glm::vec3(0.f, 0.f, -8.f);
    engine::GameObject* police = engine::Instantiate(gm->PoliceCarMoold, at, glm::quat(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(police, nullptr);
    // Registers the car as police by hand; taking it must then remove it from this list again.
    gm->spawnedPoliceObjects.push_back(police);
    auto& handler = *police->GetComponent<game::VechicleManager>();
    ASSERT_TRUE(handler.PoliceCar);
    Advance(0.1);

    handler.EnterCar();
    // Taking the car has to turn off everything that made it a police car: its mark, its place in
    // the list, its AI drivers and the outside control of its controller. A driver left on could
    // steer against the player.
    EXPECT_FALSE(handler.PoliceCar);
    EXPECT_EQ(std::count(gm->spawnedPoliceObjects.begin(), gm->spawnedPoliceObjects.end(), police), 0);
    for (auto* driver : police->GetComponents<engine::CarAIDriver>()) EXPECT_FALSE(driver->enabled());
    EXPECT_FALSE(handler.controllerV3->externalController);
    EXPECT_EQ(engine::CarPhysics::PlayerVehicle(), handler.controllerV3.get());
    // The taken car is now the player's vehicle and therefore the target, though it was in the
    // police list a moment before.
    EXPECT_EQ(melee->target.get(), police) << "the officers on foot chase the car the player took";
    EXPECT_EQ(shooter->target.get(), police);
}

TEST_F(PoliceOnFoot, AWreckedPoliceCarLeavesTheListAndCountsAsACrime) {
    engine::GameObject* police = engine::Instantiate(gm->PoliceCarMoold, Character().transform().position() +
                                                                              glm::vec3(0.f, 0.f, -8.f),
                                                     glm::quat(1.f, 0.f, 0.f, 0.f));
    gm->spawnedPoliceObjects.push_back(police);
    // Kills and stars are added together, so the check does not depend on which of the two the
    // crime raises.
    const int before = gm->currentKills + gm->GetCurrentPoliceStars();
    police->GetComponent<game::VechicleManager>()->Dead();
    // Checked before time advances: the entry must leave the list within Dead, ahead of the
    // object's removal, so that the list does not keep a car that is about to go.
    EXPECT_EQ(std::count(gm->spawnedPoliceObjects.begin(), gm->spawnedPoliceObjects.end(), police), 0);
    EXPECT_GT(gm->currentKills + gm->GetCurrentPoliceStars(), before);
    Advance(0.1);
    EXPECT_EQ(engine->FindObject("PoliceCarMoold(Clone)"), nullptr) << "the wreck replaced it";
}

}  // namespace
}  // namespace gangcity::testing
