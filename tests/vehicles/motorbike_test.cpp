/*
 * Takes the city's motorbikes through being parked, ridden, fuelled, driven into a person,
 * wrecked, left and sunk. Riding tests start with Ride, which puts the player on a bike. Throttle,
 * brake, shift and steering then pass through the one input component on Bike_Camera, which holds
 * back all but steering when the tank is empty, and on to the bike's BikeControl. Results are read
 * from the game manager's flags, from which scene objects are shown, and from the fuel and health
 * components, once enough frames or seconds have run for the effect to arrive.
 */
#include <gtest/gtest.h>

#include <string>

#include "../core/money_scene.hpp"
#include "missions/call_mission_handler.hpp"
#include "missions/triggershandler.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "vehicles/vehicle_common.hpp"

namespace gangcity::testing {
namespace {

class Motorbike : public MoneyScene {
protected:
    static constexpr const char* kBike = "PlayerGarage/Bike";
    engine::BikeControl& Control(const std::string& path = kBike) { return On<engine::BikeControl>(path); }
    // The inputs sit on the camera object rather than on a bike, so the same component serves
    // whichever motorbike is being ridden.
    game::FuelGatedBikeCamera& Inputs() { return On<game::FuelGatedBikeCamera>("Bike_Camera"); }
};

TEST_F(Motorbike, TheCitysMotorbikesAreParkedWithTheirModelFuelAndHealth) {
    struct Bike {
        const char* path;
        const char* model;
        float fuel;
    };
    for (const Bike& b : {Bike{"Parking/Downtown/Bike1", "Scooter", 100.f}, Bike{"Parking/Downtown/Bike2", "Chopper", 100.f},
                          Bike{"Parking/Harbour/Bike1", "Chopper", 0.f}, Bike{"PlayerGarage/Bike", "SportBike", 100.f}}) {
        SCOPED_TRACE(b.path);
        EXPECT_EQ(Find(b.path)->tag, "Bike");
        EXPECT_EQ(On<game::MotorBikeHandler>(b.path).Name, b.model);
        EXPECT_FLOAT_EQ(On<game::FuelManager>(b.path).fuel, b.fuel);
        EXPECT_FLOAT_EQ(On<game::FuelManager>(b.path).fuelUseRate, 0.2f);
        EXPECT_FLOAT_EQ(On<game::MotorBikeHandler>(b.path).ReturnCurrentHealth(), 300.f);
        EXPECT_NE(Find(b.path)->GetComponent<game::Triggershandler>(), nullptr);
    }
}

TEST_F(Motorbike, EveryEntryLogsTheModelAndTurnsTheBikeIntoThePlayers) {
    // The log count is cumulative, so it equals the ride number: 1 after the first entry, 2 after
    // the second. The second ride also shows that an exit leaves the bike fit to be entered again.
    for (int ride = 1; ride <= 2; ++ride) {
        game::MotorBikeHandler& bike = Ride(kBike);
        EXPECT_EQ(Logged("SportBike"), ride);
        EXPECT_TRUE(bike.PlayerIn);
        EXPECT_EQ(Find(kBike)->tag, "Player");
        EXPECT_EQ(Find(std::string(kBike) + "/Body")->tag, "Player");
        EXPECT_TRUE(Control().activeControl);
        EXPECT_TRUE(Shown(std::string(kBike) + "/BikeCharacter"));
        EXPECT_TRUE(Shown("Bike_Camera"));
        EXPECT_FALSE(Shown("Character"));
        gm->ExitBike(false);
        EXPECT_FALSE(gm->InBike);
        EXPECT_EQ(Find(kBike)->tag, "Bike");
        EXPECT_FALSE(Control().activeControl);
        engine->Advance(1.5);
    }
}

// One exit speed and whether the character must be back in the same instant. The name becomes part
// of the test's name, so keep it unique and to letters and digits.
struct ExitCase {
    const char* name;
    float kmh;
    bool atOnce;
};

class Exits : public Motorbike, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(Exits, TheCharacterIsBackAtOnceUpToFifteenKmhAndASecondLaterAboveIt) {
    Ride(kBike);
    MoveAt(kBike, GetParam().kmh);
    // The body may round the speed a hair above the asked one: come down to it from above.
    auto& body = On<engine::Rigidbody>(kBike);
    // Each pass lowers the forward velocity by the smallest step a float can take, then runs a
    // frame so that the speed is measured anew. This suits a bike travelling along z, as the other
    // two parts of the velocity are set to zero.
    for (int i = 0; i < 32 && Control().speed() > GetParam().kmh; ++i) {
        body.SetVelocity({0.f, 0.f, std::nextafter(body.velocity().z, 0.f)});
        engine->Frames(1);
    }
    // Together the two checks pin the speed at or just under the limit: for 15 km/h it lies above
    // 14.999 and not above 15, so the case really tests that 15 itself still counts as slow.
    ASSERT_LE(Control().speed(), GetParam().kmh);
    ASSERT_GT(Control().speed(), GetParam().kmh - 0.001f);
    engine->SetTimeScale(1);
    gm->ExitBike(false);
    EXPECT_EQ(Shown("Character"), GetParam().atOnce);
    EXPECT_EQ(Shown("Bike_Camera"), !GetParam().atOnce);
    engine->Advance(1.1);
    EXPECT_TRUE(Shown("Character"));
    EXPECT_FALSE(Shown("Bike_Camera"));
    EXPECT_FALSE(Shown(std::string(kBike) + "/BikeCharacter"));
}

INSTANTIATE_TEST_SUITE_P(Speeds, Exits,
                         ::testing::Values(ExitCase{"Fifteen", 15.f, true}, ExitCase{"Sixteen", 16.f, false}),
                         [](const ::testing::TestParamInfo<ExitCase>& p) { return std::string(p.param.name); });

TEST_F(Motorbike, RidingBurnsFuelByTheEngineRevolutions) {
    Ride(kBike);
    auto& tank = On<game::FuelManager>(kBike);
    Inputs().BikeAccelForward(1.f);
    float burnt = 0.f;
    for (int tick = 0; tick < 100; ++tick) {
        const float before = tank.fuel;
        engine->Frames(1);
        // A frame of 1/60 s holds at most one physics tick of 0.02 s.
        burnt += before - tank.fuel;
    }
    EXPECT_GT(burnt, 0.f);
    const float rpm = Control().engineRPM();
    const float before = tank.fuel;
    engine->Advance(0.1);
    // Fuel falls by rpm / 4000 times the use rate of 0.2 each second, so 4000 rpm for 0.1 s burns
    // 0.02. The tolerance is half the expected amount, here 0.01, since the revolutions can change
    // and the physics ticks need not line up with the interval.
    EXPECT_NEAR(before - tank.fuel, rpm / 4000.f * 0.2f * 0.1f, rpm / 4000.f * 0.2f * 0.05f);
    gm->ExitBike(false);
    const float parked = tank.fuel;
    engine->Advance(2.0);
    EXPECT_FLOAT_EQ(tank.fuel, parked) << "a parked motorbike burns nothing";
}

TEST_F(Motorbike, AnEmptyTankGatesTheFourInputsAndOpensTheFuelEndPanel) {
    Ride("Parking/Harbour/Bike1");
    auto& control = Control("Parking/Harbour/Bike1");
    // Pairs a button method with the control field it would set, so one loop can check three
    // inputs. Shift is a bool and is checked separately below.
    struct Input {
        void (game::FuelGatedBikeCamera::*press)(float);
        float engine::BikeControl::*value;
    };
    for (const Input& in : {Input{&game::FuelGatedBikeCamera::BikeAccelForward, &engine::BikeControl::accelInput},
                            Input{&game::FuelGatedBikeCamera::BikeAccelBack, &engine::BikeControl::brakeInput},
                            Input{&game::FuelGatedBikeCamera::BikeHandBrake, &engine::BikeControl::handbrakeInput}}) {
        gm->FuelEndPanel->SetActive(false);
        (Inputs().*in.press)(1.f);
        EXPECT_FLOAT_EQ(control.*in.value, 0.f);
        EXPECT_TRUE(Shown("FuelEndPanel"));
    }
    gm->FuelEndPanel->SetActive(false);
    Inputs().BikeShift(1.f);
    EXPECT_FALSE(control.shiftInput);
    EXPECT_TRUE(Shown("FuelEndPanel"));
    Inputs().BikeTurnLeft(1.f);
    EXPECT_FLOAT_EQ(control.steerInput, -1.f) << "steering is not gated";
    // Refilled by the back button, the throttle reaches the motorbike again.
    Tap("FuelEndPanel/OnCLickBackFromRefillPanel");
    engine->Advance(2.0);
    Inputs().BikeAccelForward(1.f);
    EXPECT_FLOAT_EQ(control.accelInput, 1.f);
    // Off the motorbike the inputs do nothing at all.
    gm->ExitBike(false);
    gm->FuelEndPanel->SetActive(false);
    Inputs().BikeAccelForward(1.f);
    EXPECT_FALSE(Shown("FuelEndPanel"));
}

TEST_F(Motorbike, TheRiddenBikeHitsAPersonOnceEveryTwoSeconds) {
    game::MotorBikeHandler& bike = Ride(kBike);
    engine::GameObject& person = engine::GameObject::Create("Pedestrian");
    // Set 40 m to the side so the moving bike does not touch the person; the contacts come from
    // the simulated trigger calls.
    person.transform().SetPosition(Find(kBike)->transform().position() + glm::vec3(40.f, 0.f, 0.f));
    auto& health = person.AddComponent<engine::CharacterHealth>();
    auto& body = person.AddComponent<engine::CapsuleCollider>();
    body.Refresh();
    MoveAt(kBike, 24.f);
    engine->Frames(1);
    EXPECT_FALSE(Shown(std::string(kBike) + "/HitDamageObject"));
    MoveAt(kBike, 30.f);
    engine->Frames(1);
    ASSERT_TRUE(Shown(std::string(kBike) + "/HitDamageObject")) << "the hit trigger is on from 25 km/h";
    auto& hit = On<engine::Collider>(std::string(kBike) + "/HitDamageObject");
    // No time passes between these calls, so the second entry falls inside the two seconds and
    // must cost nothing: health drops by one damageValue, not two.
    engine::Physics::SimulateTriggerEnter(body, hit);
    engine::Physics::SimulateTriggerExit(body, hit);
    engine::Physics::SimulateTriggerEnter(body, hit);
    EXPECT_FLOAT_EQ(health.health, 100.f - bike.damage.damageValue);
    engine::Physics::SimulateTriggerExit(body, hit);
    engine->SetTimeScale(1);
    engine->Advance(2.1);
    // The bike may have slowed below 25 km/h during the wait, which would leave the hit trigger
    // off, so the speed is set again.
    MoveAt(kBike, 30.f);
    engine->Frames(1);
    engine::Physics::SimulateTriggerEnter(body, hit);
    EXPECT_FLOAT_EQ(health.health, 100.f - 2.f * bike.damage.damageValue);
}

TEST_F(Motorbike, AParkedMotorbikeWreckedIsACrimeWithoutADirector) {
    auto& health = On<game::VehicleHealth>("Parking/Downtown/Bike2");
    // The counter belongs to a shared instance and may not start at zero, so only the difference
    // is compared.
    const int crimes = game::DATASAVER::instance().CivilianKilled();
    health.Damage(1000.f);
    engine->Frames(3);
    EXPECT_EQ(game::DATASAVER::instance().CivilianKilled(), crimes + 1);
    EXPECT_EQ(engine->FindObject("Parking/Downtown/Bike2"), nullptr);
    EXPECT_NE(engine->FindObject("BikeWreck(Clone)"), nullptr);
}

TEST_F(Motorbike, AWreckCountsForAVehicleMissionInsteadOfAsACrime) {
    auto& director = engine::GameObject::Create("CallMissionhandler").AddComponent<game::CallMissionhandler>();
    director.VehicleDesMis = true;
    const int crimes = game::DATASAVER::instance().CivilianKilled();
    On<game::VehicleHealth>("Parking/Downtown/Bike2").Damage(1000.f);
    engine->Frames(3);
    EXPECT_EQ(game::DATASAVER::instance().CivilianKilled(), crimes);
}

TEST_F(Motorbike, SmokeFromTwoHundredHealth) {
    // A full bike has 300 health: 99 damage leaves 201 and no smoke, one more leaves exactly 200,
    // which is already enough.
    On<game::VehicleHealth>(kBike).Damage(99.f);
    engine->Frames(2);
    EXPECT_FALSE(Shown(std::string(kBike) + "/Smoke"));
    On<game::VehicleHealth>(kBike).Damage(1.f);
    engine->Frames(2);
    EXPECT_TRUE(Shown(std::string(kBike) + "/Smoke"));
}

TEST_F(Motorbike, TheRiderDiesWithTheWreckAndTheReviveHidesTheBikeCamera) {
    Ride(kBike);
    On<game::VehicleHealth>(kBike).Damage(1000.f);
    engine->Advance(0.2);
    EXPECT_TRUE(Shown("FailPanel"));
    // The ridden bike is only switched off, so Find still reaches it, whereas the parked one
    // wrecked above can no longer be found.
    EXPECT_FALSE(Find(kBike)->activeSelf());
    engine->Advance(3.2);
    if (!Shown("RevivePanel")) engine->Advance(1.7);
    SetCoins(5000);
    Tap("RevivePanel/ReviveForCash");
    engine->Advance(5.0);
    EXPECT_FALSE(Shown("Bike_Camera"));
    EXPECT_FALSE(Shown("Bike_Canvas"));
    EXPECT_FALSE(gm->InBike);
    EXPECT_TRUE(Shown("Character"));
}

TEST_F(Motorbike, IntoTheWaterTheRiderGetsOffAndTheBikeSinks) {
    Ride(kBike);
    // The argument true is the exit into water: the bike is gone within 3.1 s instead of staying
    // parked as after ExitBike(false).
    gm->ExitBike(true);
    EXPECT_FALSE(gm->InBike);
    EXPECT_FALSE(On<game::MotorBikeHandler>(kBike).PlayerIn);
    EXPECT_TRUE(Shown("Character"));
    EXPECT_FALSE(Shown("Bike_Camera"));
    engine->Advance(3.1);
    EXPECT_EQ(engine->FindObject(kBike), nullptr);
}

TEST_F(Motorbike, TheHudShowsTheRiddenBikesHealth) {
    Ride(kBike);
    // The bar's range is the scene's: a full motorbike fills 200.
    gm->FillableHealth->maxValue = 200.f;
    // Damage of 150 leaves 150 of 300 health, and the bar shows health divided by 1.5, here 100.
    // By the same rule 300 fills the range of 200.
    On<game::VehicleHealth>(kBike).Damage(150.f);
    engine->Frames(2);
    EXPECT_NEAR(gm->FillableHealth->value, 150.f / 1.5f, 1e-3f);
}

}  // namespace
}  // namespace gangcity::testing
