/*
 * Sends the player's car, helicopter, tank and boat into the water or onto the island landing and
 * checks that the player ends up on foot, upright and at the exit point. A test boards the
 * vehicle, tilts it, records the heading and then fires the trigger by hand. The exit itself is
 * checked at once, with no time run in between. Advance then passes the three-second mark, when
 * the car and the helicopter are gone and the tank is back in its place. The counterpart tests
 * bring in a vehicle the player is not using and expect nothing to change.
 */
#include <gtest/gtest.h>

#include "platform/physics/rigidbody.hpp"
#include "vehicle_test_support.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

class WaterExits : public VehicleScene {
protected:
    // Throws instead of asserting, because a fatal gtest assertion works only in a function
    // returning void and this one returns a reference. A missing object and an object without a
    // collider end in the same exception, which names the path.
    engine::Collider& ColliderOf(const std::string& path) {
        engine::GameObject* o = Find(path);
        auto* collider = o ? o->GetComponent<engine::Collider>() : nullptr;
        if (!collider) throw std::runtime_error("no collider on " + path);
        return *collider;
    }
    // Boarding gets two seconds before the flag is read, unlike EnterCar, whose effect the car
    // tests use at once. A failed assertion leaves only this helper; the calling test goes on with
    // the failure recorded.
    void FlyHeli() {
        On<game::HeliManager>("Heli1").OnEnter();
        Advance(2.0);
        ASSERT_TRUE(gm->InHeli);
    }
    void DriveTank() {
        On<game::TankManager>("Tank").Entertank();
        Advance(2.0);
        ASSERT_TRUE(gm->InTank);
    }
};

TEST_F(WaterExits, ACarInTheWaterPutsTheCharacterOutAndSinks) {
    auto& car = On<game::VechicleManager>("PlayerCar");
    car.EnterCar();
    Tilt(car.gameObject(), -70.f);
    // Read after the tilt, because the character rides with the car and turns with it. The exit
    // has to remove pitch and roll but keep this heading.
    const float heading = CharacterHeading();
    Enter(ColliderOf("PlayerCar"), Water());

    EXPECT_FALSE(gm->InCar);
    EXPECT_FALSE(car.PlayerIn) << "a sinking car no longer counts as driven";
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_EQ(Character().transform().parent(), nullptr);
    EXPECT_FALSE(gm->Vehicle_Camera->activeSelf());
    EXPECT_FALSE(gm->Vehicles_Canves->activeSelf());
    ExpectAt(*car.PlayerOutPosition);
    ExpectUpright(heading);
    // The counter is created at zero in SetUp, so the 2 covers the entry and the water exit
    // together.
    EXPECT_EQ(counter->raised, 2);
    // 2.9 s and then 3.1 s enclose the three-second removal from both sides. The character has to
    // outlast the car, so it must no longer hang below it by then.
    Advance(2.9);
    EXPECT_NE(engine->FindObject("PlayerCar"), nullptr);
    Advance(0.2);
    EXPECT_EQ(engine->FindObject("PlayerCar"), nullptr) << "the car is gone 3 s later";
    EXPECT_NE(engine->FindObject("Character"), nullptr);
}

// The player sits in one car while another enters the water. A handler that looked only at InCar
// would throw the player out here, so it has to tell which car came in.
TEST_F(WaterExits, ACarThatIsNotDrivenChangesNothingInTheWater) {
    // Parked cars are in the scene while the player is in their zone.
    Enter(*Character().GetComponent<engine::Collider>(), ColliderOf("EnvVehicles/Harbour"));
    auto& car = On<game::VechicleManager>("Parking/Harbour/Car1");
    On<game::VechicleManager>("PlayerCar").EnterCar();
    Enter(ColliderOf("Parking/Harbour/Car1"), Water());
    EXPECT_TRUE(gm->InCar);
    EXPECT_FALSE(Character().activeSelf());
    // Longer than the 3 s after which a driven car disappears, so finding this one shows that no
    // removal was started.
    Advance(3.5);
    EXPECT_NE(engine->FindObject("Parking/Harbour/Car1"), nullptr);
    EXPECT_FALSE(car.PlayerIn);
}

TEST_F(WaterExits, AHelicopterInTheWaterPutsTheCharacterOutAndIsLost) {
    FlyHeli();
    engine::GameObject& heli = *Find("Heli1");
    Tilt(heli, 120.f);
    const float heading = CharacterHeading();
    // The collider belongs to the child HeliBody while HeliManager sits on Heli1, so the exit has
    // to work from a part of the helicopter.
    Enter(ColliderOf("Heli1/HeliBody"), Water());

    EXPECT_FALSE(gm->InHeli);
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_FALSE(gm->HeliCamera->activeSelf());
    EXPECT_FALSE(gm->HeliControl->activeSelf());
    ExpectAt(*Find("Heli1/PlayerOutPosition"));
    ExpectUpright(heading);
    EXPECT_TRUE(heli.GetComponent<game::HeliManager>()->IsOut());
    // The manager is read before this step. Afterwards the helicopter is looked up by name,
    // because the reference taken earlier is no longer usable once the object is gone.
    Advance(3.1);
    EXPECT_EQ(engine->FindObject("Heli1"), nullptr);
}

TEST_F(WaterExits, AHelicopterThePlayerIsNotFlyingChangesNothing) {
    On<game::VechicleManager>("PlayerCar").EnterCar();
    Enter(ColliderOf("Heli1/HeliBody"), Water());
    EXPECT_TRUE(gm->InCar);
    EXPECT_FALSE(Character().activeSelf());
    EXPECT_FALSE(gm->HeliCamera->activeSelf());
    Advance(3.5);
    EXPECT_NE(engine->FindObject("Heli1"), nullptr);
}

TEST_F(WaterExits, ATankInTheWaterPutsTheCharacterAtItsExitPointAndIsPutBack) {
    DriveTank();
    engine::GameObject& tank = *Find("Tank");
    // Moved 30 units along x, so the position check at the end cannot pass just because the tank
    // stayed where it was.
    tank.transform().SetPosition(tank.transform().position() + glm::vec3(30.f, 0.f, 0.f));
    Tilt(tank, 15.f);
    const float heading = CharacterHeading();
    Enter(ColliderOf("Tank/TankBody"), Water());

    EXPECT_FALSE(gm->InTank);
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_EQ(Character().transform().parent(), nullptr);
    EXPECT_FALSE(gm->ZYTCanvas->activeSelf());
    ExpectAt(*Find("ExitPstn"));
    ExpectUpright(heading);
    EXPECT_EQ(tank.tag, "Vehicle");
    Advance(3.1);
    EXPECT_NE(engine->FindObject("Tank"), nullptr) << "the tank is reused";
    EXPECT_LT(glm::length(tank.transform().position() - gm->tnkPstn->transform().position()), 1e-3f);
    // A kinematic body is not moved by forces or gravity, so the tank stays where it was put back.
    EXPECT_TRUE(tank.GetComponent<engine::Rigidbody>()->isKinematic);
}

// The tank outlives its first trip, so its put-out state must not leak into the second. WasPutOut
// stays true after the first exit and is cleared by the next entry; if it stayed set, the second
// exit could be taken for one already done.
TEST_F(WaterExits, ASecondWaterExitOfTheTankPlacesTheCharacterAgainAndPutsTheTankBack) {
    auto& handler = On<game::TankManager>("Tank");
    DriveTank();
    Enter(ColliderOf("Tank/TankBody"), Water());
    Advance(3.5);
    ASSERT_TRUE(handler.WasPutOut());

    DriveTank();
    EXPECT_FALSE(handler.WasPutOut()) << "each entry starts a new trip";
    engine::GameObject& tank = *Find("Tank");
    tank.transform().SetPosition(tank.transform().position() + glm::vec3(0.f, 0.f, 25.f));
    // The position was written straight to the transform, so physics is brought up to date first.
    // The trigger exit then closes the contact of the first trip, which makes the next Enter a new
    // arrival instead of a repeat.
    engine::Physics::SyncTransforms();
    engine::Physics::SimulateTriggerExit(ColliderOf("Tank/TankBody"), Water());
    Enter(ColliderOf("Tank/TankBody"), Water());
    EXPECT_FALSE(gm->InTank);
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_EQ(Character().transform().parent(), nullptr);
    ExpectAt(*Find("ExitPstn"));
    EXPECT_EQ(tank.tag, "Vehicle");
    Advance(3.1);
    EXPECT_LT(glm::length(tank.transform().position() - gm->tnkPstn->transform().position()), 1e-3f);
}

TEST_F(WaterExits, ATankThePlayerIsNotDrivingChangesNothing) {
    engine::GameObject& tank = *Find("Tank");
    Enter(ColliderOf("Tank/TankBody"), Water());
    Advance(3.5);
    EXPECT_FALSE(On<game::TankManager>("Tank").WasPutOut());
    EXPECT_TRUE(tank.GetComponent<engine::Rigidbody>()->isKinematic);
}

TEST_F(WaterExits, TheIslandLandingEndsTheTripOfThePlayersBoatOnly) {
    engine::Collider& landing = ColliderOf("Island/Landing");
    auto& boat = On<game::BoatManager>("Boat1");
    boat.EnterBoat();
    Tilt(boat.gameObject(), 80.f);
    const float heading = CharacterHeading();

    // The other boat has to come first: the player's own arrival switches the landing off, and
    // after that this case could not be tried.
    Enter(ColliderOf("Boat2"), landing);
    EXPECT_TRUE(gm->InBoat) << "another boat drifting in changes nothing";
    EXPECT_TRUE(landing.gameObject().activeSelf());

    Enter(ColliderOf("Boat1"), landing);
    EXPECT_FALSE(gm->InBoat);
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_FALSE(boat.BoatDriver->activeSelf());
    EXPECT_FALSE(gm->Camera11->activeSelf());
    ExpectAt(*boat.ExitPositon);
    ExpectUpright(heading);
    EXPECT_FALSE(landing.gameObject().activeSelf()) << "the landing is used once";
}

TEST_F(WaterExits, ABoatArrivingWithoutThePlayerChangesNothing) {
    engine::Collider& landing = ColliderOf("Island/Landing");
    const glm::vec3 at = Character().transform().position();
    Enter(ColliderOf("Boat1"), landing);
    EXPECT_TRUE(landing.gameObject().activeSelf());
    // Compared with exactly zero, since no time runs between the two readings and nothing may
    // write the position.
    EXPECT_EQ(glm::length(Character().transform().position() - at), 0.f);
}

}  // namespace
}  // namespace gangcity::testing
