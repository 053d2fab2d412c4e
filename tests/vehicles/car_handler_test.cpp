/*
 * Checks the car handler's timing and damage rules, and then the component that removes traffic.
 * The car tests share one car looked up in SetUp, enter it, set its speed through the rigidbody
 * and step time to just before and just after an expected change. The traffic tests build small
 * objects around the character and check which of them disappear and when. Because many effects
 * are delayed, the order and the sum of the Advance calls are what these tests really measure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render.hpp"
#include "vehicle_test_support.hpp"
#include "vehicles/throw_out_vehicle.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

class CarHandler : public VehicleScene {
protected:
    void SetUp() override {
        // The base set-up comes first because the car is then looked up in its scene.
        VehicleScene::SetUp();
        car = &On<game::VechicleManager>("PlayerCar");
    }
    /// Drives the car at `kmh` along its heading (as measured by its controller).
    void Roll(float kmh) {
        auto* body = car->gameObject().GetComponent<engine::Rigidbody>();
        // Converts km/h to m/s: 60 becomes about 16.7. The frame that follows lets the controller
        // update the speed it reports, which the handler's decisions are compared with.
        body->SetVelocity(car->transform().forward() * (kmh / 3.6f));
        engine->Frames(1);
    }
    /// A pedestrian-sized health holder with a trigger volume the car can drive into.
    engine::CharacterHealth& Pedestrian() {
        engine::GameObject& o = engine::GameObject::Create("Pedestrian");
        // Far enough from the car that it is not touched by chance; the tests simulate the
        // contacts themselves.
        o.transform().SetPosition(car->transform().position() + glm::vec3(0.f, 0.f, 30.f));
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = {0.6f, 1.8f, 0.6f};
        box.isTrigger = true;
        box.Refresh();
        return o.AddComponent<engine::CharacterHealth>();
    }
    engine::Collider& Body() { return *car->gameObject().GetComponent<engine::Collider>(); }

    game::VechicleManager* car = nullptr;
};

TEST_F(CarHandler, LeavingASlowCarRestoresTheCharacterAtOnceAndAFastOneAfterASecond) {
    car->EnterCar();
    Roll(5.f);
    // Guards the case under test: at 5 km/h the car must measure below the limit of 15, and the 60
    // km/h run below must measure above it.
    ASSERT_LE(car->controllerV3->speed(), 15.f);
    car->ExitCar();
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_EQ(car->gameObject().GetComponent<engine::Rigidbody>()->drag, 10.f);

    car->EnterCar();
    Roll(60.f);
    ASSERT_GT(car->controllerV3->speed(), 15.f);
    car->ExitCar();
    // A fast exit works in two stages. InCar is cleared and the character is detached within the
    // call, but the character stays hidden until the wait is over: still hidden at 0.9 s, shown at
    // 1.1 s.
    EXPECT_FALSE(gm->InCar) << "the flag is cleared at once";
    EXPECT_FALSE(Character().activeSelf());
    EXPECT_EQ(Character().transform().parent(), nullptr) << "the character leaves the car at the start of the exit";
    Advance(0.9);
    EXPECT_FALSE(Character().activeSelf());
    Advance(0.2);
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_FALSE(gm->Vehicle_Camera->activeSelf());
    ExpectAt(*car->PlayerOutPosition);
}

TEST_F(CarHandler, ACarWreckedWhileTheCharacterWaitsToGetOutLetsItOutUnhurt) {
    car->EnterCar();
    Roll(60.f);
    car->ExitCar();
    ASSERT_FALSE(Character().activeSelf());
    // The wreck falls inside the one-second wait of a fast exit. The car is gone 0.1 s later, so
    // the character must be released by then and not by a timer that would end with the car.
    car->Dead();
    Advance(0.1);
    EXPECT_EQ(engine->FindObject("PlayerCar"), nullptr);
    ASSERT_NE(engine->FindObject("Character"), nullptr);
    EXPECT_TRUE(Character().activeSelf());
    EXPECT_TRUE(gm->CharacterCamera->enabled());
    EXPECT_FALSE(gm->Vehicle_Camera->activeSelf());
    EXPECT_FALSE(gm->FailPanel->activeSelf()) << "a car the player has left does not kill";
}

TEST_F(CarHandler, ACarWreckedWithThePlayerInKillsThePlayer) {
    car->EnterCar();
    car->Dead();
    // The player's death is not immediate: the panel is hidden right after Dead and shown 0.15 s
    // later. The car is then switched off and not destroyed, so it can still be read through the
    // pointer.
    EXPECT_FALSE(gm->FailPanel->activeSelf());
    Advance(0.15);
    EXPECT_TRUE(gm->FailPanel->activeSelf());
    EXPECT_FALSE(car->gameObject().activeSelf());
    EXPECT_NE(engine->FindObject("CarWreck(Clone)"), nullptr);
}

TEST_F(CarHandler, TheCarControllerStopsTwoSecondsAfterTheExitUnlessThePlayerIsBack) {
    car->EnterCar();
    car->ExitCar();
    Advance(1.0);
    car->EnterCar();
    // The clock now stands 2.5 s after the first exit, whose stop was due at 2.0 s. Being back in
    // the car must have cancelled it. After the second exit the controller runs at 1.9 s and is
    // off at 2.1 s.
    Advance(1.5);
    EXPECT_TRUE(car->controllerV3->enabled());
    car->ExitCar();
    Advance(1.9);
    EXPECT_TRUE(car->controllerV3->enabled());
    Advance(0.2);
    EXPECT_FALSE(car->controllerV3->enabled());
}

TEST_F(CarHandler, EveryActivationPicksOneOfTheFiveFuelLevels) {
    const std::set<float> levels{70.f, 85.f, 75.f, 90.f, 65.f};
    std::set<float> seen;
    // Repeated so that all five levels turn up. With even odds, one given level is missed in 60
    // draws with a chance of 0.8 to the power 60, about 1.5 in a million.
    for (int i = 0; i < 60; ++i) {
        car->gameObject().SetActive(false);
        car->gameObject().SetActive(true);
        EXPECT_TRUE(levels.contains(car->FuelAmount)) << car->FuelAmount;
        // The controller's tank must be filled with the same value the handler picked.
        EXPECT_EQ(car->controllerV3->fuelTank, car->FuelAmount);
        seen.insert(car->FuelAmount);
    }
    EXPECT_EQ(seen, levels);
}

TEST_F(CarHandler, ADrivenCarHitsAtMostOnceEveryTwoSeconds) {
    engine::CharacterHealth& pedestrian = Pedestrian();
    engine::Collider& volume = *pedestrian.gameObject().GetComponent<engine::Collider>();
    Enter(Body(), volume);
    EXPECT_EQ(pedestrian.health, 100.f) << "a parked car deals no hits";
    engine::Physics::SimulateTriggerExit(Body(), volume);

    car->EnterCar();
    Enter(Body(), volume);
    EXPECT_EQ(pedestrian.health, 100.f - car->damage.damageValue);
    engine::Physics::SimulateTriggerExit(Body(), volume);
    // Counted from the first hit, the second contact comes at 1.0 s and must do nothing, and the
    // third at 2.1 s must hurt again. Health ends at 100 minus twice the damage, not three times.
    Advance(1.0);
    Enter(Body(), volume);
    EXPECT_EQ(pedestrian.health, 100.f - car->damage.damageValue);
    engine::Physics::SimulateTriggerExit(Body(), volume);
    Advance(1.1);
    Enter(Body(), volume);
    EXPECT_EQ(pedestrian.health, 100.f - 2.f * car->damage.damageValue);
}

TEST_F(CarHandler, TheHitTriggerIsOnFromTwentyFiveKilometresAnHour) {
    car->EnterCar();
    // The two speeds lie on either side of the limit, 20 below and 40 above.
    Roll(20.f);
    EXPECT_FALSE(car->HitDamageObject->activeSelf());
    Roll(40.f);
    EXPECT_TRUE(car->HitDamageObject->activeSelf());
    car->ExitCar();
    // At 40 km/h the exit is a fast one, so the check waits beyond its one-second delay.
    Advance(1.1);
    EXPECT_FALSE(car->HitDamageObject->activeSelf());
}

TEST_F(CarHandler, TheCarSmokesFromHalfItsHealth) {
    // The total is 249 and then 250, so the smoke must start exactly at 250 points of damage.
    car->HealthController->Damage(249.f);
    Advance(0.05);
    EXPECT_FALSE(car->Smoke->activeSelf());
    car->HealthController->Damage(1.f);
    Advance(0.05);
    EXPECT_TRUE(car->Smoke->activeSelf());
}

TEST_F(CarHandler, TheBrakeLightsGlowWhileTheBrakeIsDown) {
    car->OnBrakeDown();
    // Full white against opaque black: the alpha stays 1 in both, and just the colour goes out.
    EXPECT_EQ(car->myBody->material.GetColor("_EmissionColor"), glm::vec4(1.f));
    car->OnBrakeUp();
    EXPECT_EQ(car->myBody->material.GetColor("_EmissionColor"), glm::vec4(0.f, 0.f, 0.f, 1.f));
}

TEST_F(CarHandler, AParkedCarWreckedCountsAsACrime) {
    auto& parked = On<game::VechicleManager>("Parking/Downtown/Car3");
    parked.Dead();
    // Read before time moves on: the star is given inside Dead, while the swap for the wreck is
    // checked 0.1 s later.
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1);
    Advance(0.1);
    EXPECT_EQ(engine->FindObject("Parking/Downtown/Car3"), nullptr);
    EXPECT_NE(engine->FindObject("CarWreck(Clone)"), nullptr);
}

// ---- far-away traffic ----

class ThrowOut : public VehicleScene {
protected:
    // Builds the least the remover needs: a root to destroy and a child renderer as its body. It
    // starts as a vehicle; a test for a pedestrian has to change the flags.
    game::ThrowOutVehicle& Traffic(glm::vec3 offset) {
        engine::GameObject& o = engine::GameObject::Create("TrafficThing");
        o.transform().SetPosition(Character().transform().position() + offset);
        auto& body = engine::GameObject::Create("Body", &o.transform()).AddComponent<engine::Renderer>();
        auto& remover = o.AddComponent<game::ThrowOutVehicle>();
        remover.myRoot = &o;
        remover.myBody = &body;
        remover.vehicle = true;
        return remover;
    }
};

TEST_F(ThrowOut, AnUnseenObjectFarFromThePlayerIsRemoved) {
    // Below the city, out of every camera's view.
    game::ThrowOutVehicle& far = Traffic({0.f, -300.f, 0.f});
    // Four objects differ in one respect each: this one is at half the distance, the next has
    // EnvVehicle set, and the last has a FrameDelay of 0. Any of these must be enough to keep an
    // object.
    game::ThrowOutVehicle& near = Traffic({0.f, -150.f, 0.f});
    game::ThrowOutVehicle& kept = Traffic({0.f, -300.f, 1.f});
    kept.EnvVehicle = true;
    game::ThrowOutVehicle& never = Traffic({0.f, -300.f, 2.f});
    never.FrameDelay = 0;
    engine->Frames(12);
    // They all share one name, so the search is expected to give the earliest created of those
    // that remain, which is the near one. The count below then confirms that the other two stayed
    // as well.
    EXPECT_EQ(engine->FindObject("TrafficThing"), &near.gameObject());
    int left = 0;
    for (engine::GameObject* o : engine->activeScene().Objects()) left += o->name == "TrafficThing" ? 1 : 0;
    EXPECT_EQ(left, 3) << "only the far one went";
    (void)far;
    (void)never;
}

TEST_F(ThrowOut, AKilledPedestrianCountsAsACrimeAndGoesFiveSecondsLater) {
    game::ThrowOutVehicle& pedestrian = Traffic({5.f, 0.f, 0.f});
    pedestrian.human = true;
    pedestrian.vehicle = false;
    // In the test above this flag protects an object from removal by distance, so the removal here
    // has to come from DestroyAi.
    pedestrian.EnvVehicle = true;
    pedestrian.DestroyAi();
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1);
    Advance(4.9);
    EXPECT_NE(engine->FindObject("TrafficThing"), nullptr);
    Advance(0.2);
    EXPECT_EQ(engine->FindObject("TrafficThing"), nullptr);
}

}  // namespace
}  // namespace gangcity::testing
