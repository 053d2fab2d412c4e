#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <vector>

#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/physics/rigidbody.hpp"
#include "traffic/traffic_manager.hpp"
#include "vehicle_test_support.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/throw_out_vehicle.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

class SecondPass : public VehicleScene {
protected:
    [[nodiscard]] glm::vec3 At(const std::string& path) { return Find(path)->transform().position(); }
    /// A police officer with a bat, standing `offset` from the character.
    engine::GameObject& Officer(glm::vec3 offset) {
        engine::GameObject* o = engine::Instantiate(gm->PoliceMouldWithBat, Character().transform().position() + offset,
                                                    glm::quat(1.f, 0.f, 0.f, 0.f));
        EXPECT_NE(o, nullptr);
        o->GetComponent<engine::AICharacter>()->searchOnStart = false;
        return *o;
    }
};

TEST_F(SecondPass, OnlyTheBoatBeingSteeredAnswersTheBoatControls) {
    Advance(2.0);  // the boats settle on the water
    const glm::vec3 one = At("Boat1"), two = At("Boat2"), three = At("Boat3");
    On<game::BoatManager>("Boat1").EnterBoat();
    auto& forward = On<engine::TouchControl>("BoatUi/BoatForward");
    forward.PointerDown();
    Advance(3.0);
    EXPECT_GT(glm::distance(At("Boat1"), one), 3.f) << "the steered boat goes";
    EXPECT_LT(glm::distance(At("Boat2"), two), 0.5f) << "a moored boat stays";
    EXPECT_LT(glm::distance(At("Boat3"), three), 0.5f);

    // Out of the boat, the controls move nothing; in another one, only that one.
    // (The boat may have reached the island's landing, which ends the trip by itself.)
    forward.PointerUp();
    if (gm->InBoat) Tap("BoatUi/ExitBoat");
    Advance(8.0);
    const glm::vec3 left = At("Boat1");
    On<game::BoatManager>("Boat2").EnterBoat();
    forward.PointerDown();
    Advance(3.0);
    EXPECT_GT(glm::distance(At("Boat2"), two), 3.f);
    EXPECT_LT(glm::distance(At("Boat1"), left), 0.5f);
    EXPECT_FALSE(On<engine::BoatController>("Boat1").canControl);
}

TEST_F(SecondPass, AnOfficerHasTheCharactersBodySoCarsHitItAndTanksCrushIt) {
    engine::GameObject& officer = Officer({0.f, 0.f, 30.f});
    auto* body = officer.GetComponent<engine::CapsuleCollider>();
    ASSERT_NE(body, nullptr) << "an officer carries the character's collider";
    EXPECT_FALSE(body->isTrigger);
    auto& ai = *officer.GetComponent<engine::AICharacter>();
    const float full = ai.health;

    // The car's hit-damage volume finds the officer standing in it.
    auto& car = On<game::VechicleManager>("PlayerCar");
    car.EnterCar();
    Advance(0.2);
    ASSERT_TRUE(car.PlayerIn);
    car.HitDamageObject->SetActive(true);
    officer.transform().SetPosition(car.HitDamageObject->transform().position());
    Advance(0.1);
    EXPECT_FLOAT_EQ(ai.health, full - car.damage.damageValue);
    Tap("Vehicles_Canves/ExitFromCar");
    Advance(2.0);

    // The driven tank crushes it.
    auto& tank = On<game::TankManager>("Tank");
    tank.Entertank();
    Advance(2.0);
    ASSERT_TRUE(gm->InTank);
    const float before = ai.health;
    officer.transform().SetPosition(tank.transform().position() + tank.transform().forward() * 3.f);
    Advance(0.1);
    EXPECT_LT(ai.health, before) << "the tank's crush volume reaches the officer";
}

TEST_F(SecondPass, TheLiveCountsFallOnlyForWhatWasCountedOnceEachAndNeverBelowZero) {
    game::TrafficManager* found = game::TrafficManager::manager.get();
    ASSERT_NE(found, nullptr) << "the scene has its traffic manager";
    game::TrafficManager& traffic = *found;

    // A pedestrian of the traffic, counted when it was created, killed twice: one off the count.
    auto pedestrian = std::make_shared<engine::Prefab>();
    pedestrian->name = "Walker";
    pedestrian->build = [](engine::GameObject& root) {
        auto& despawn = root.AddComponent<game::ThrowOutVehicle>();
        despawn.human = true;
        despawn.myRoot = &root;
        despawn.FrameDelay = 0;
    };
    engine::GameObject& walker = *engine::Instantiate(pedestrian, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    traffic.Count(walker, false);
    const int humans = traffic.HumansActive;
    auto& despawn = *walker.GetComponent<game::ThrowOutVehicle>();
    EXPECT_TRUE(traffic.IsCounted(walker));
    despawn.DestroyAi();
    despawn.DestroyAi();
    EXPECT_EQ(traffic.HumansActive, humans - 1);

    // A parked car of an area was never counted: its wreck and its water exit take nothing off.
    auto& parked = On<game::VechicleManager>("Parking/Harbour/Car1");
    EXPECT_FALSE(traffic.IsCounted(parked.gameObject()));
    const int vehicles = traffic.VehiclesActive;
    parked.OFFBody();
    EXPECT_EQ(traffic.VehiclesActive, vehicles);
    auto& own = On<game::VechicleManager>("PlayerCar");
    own.EnterCar();
    gm->ExitCar(true);
    EXPECT_EQ(traffic.VehiclesActive, vehicles);

    // A counted car that sinks and is then wrecked leaves the count once.
    auto& other = On<game::VechicleManager>("Parking/Harbour/Car2");
    traffic.Count(other.gameObject(), true);
    EXPECT_EQ(traffic.VehiclesActive, vehicles + 1);
    other.OnEnterWaterExit();
    other.OFFBody();
    EXPECT_EQ(traffic.VehiclesActive, vehicles);
    EXPECT_GE(traffic.VehiclesActive, 0);
}

}  // namespace
}  // namespace gangcity::testing
