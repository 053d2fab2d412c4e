#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/kit/character_health.hpp"
#include "platform/physics/rigidbody.hpp"
#include "vehicle_test_support.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_entry.hpp"

namespace gangcity::testing {
namespace {

/// The entry buttons with the city's vehicles brought one at a time to an empty spot beside the map.
class EntryReach : public VehicleScene {
protected:
    static constexpr glm::vec3 kSpot{1500.f, 40.f, 1500.f};

    game::VehicleEntryButton& Button(bool tank) {
        engine::GameObject* button = tank ? gm->TankEnterBtn.get() : gm->EnterCarBtn.get();
        auto* entry = button ? button->GetComponent<game::VehicleEntryButton>() : nullptr;
        if (!entry) throw std::runtime_error("no entry button");
        return *entry;
    }
    /// Holds `path` still at `at` (a kinematic body does not fall) and lets the move reach the physics.
    engine::GameObject& Bring(const std::string& path, glm::vec3 at) {
        engine::GameObject& vehicle = *Find(path);
        if (auto* rb = vehicle.GetComponent<engine::Rigidbody>()) rb->isKinematic = true;
        vehicle.transform().SetPosition(at);
        engine->Frames(2);
        return vehicle;
    }
    /// The bounds of the vehicle's solid colliders.
    static engine::Bounds BodyBounds(const engine::GameObject& vehicle) {
        engine::Bounds all{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
        for (const engine::Collider* c : vehicle.GetComponentsInChildren<engine::Collider>()) {
            if (c->isTrigger) continue;
            const engine::Bounds b = c->bounds();
            all.min = glm::min(all.min, b.min);
            all.max = glm::max(all.max, b.max);
        }
        return all;
    }
    /// Puts the character `across` metres past the vehicle's side and `up` metres above its bottom.
    void Stand(const engine::GameObject& vehicle, float across, float up) {
        const engine::Bounds b = BodyBounds(vehicle);
        Character().transform().SetPosition({b.max.x + across, b.min.y + up, 0.5f * (b.min.z + b.max.z)});
    }
};

// The button offers the vehicle whose body comes within reach of the character across the ground,
// whatever the height between them; a boat from further away; nothing beyond; the tank button only the
// tank, and the other button every vehicle but the tank; a wrecked car is not offered.
TEST_F(EntryReach, TheButtonOffersTheVehicleWithinReachAcrossTheGroundAtAnyHeight) {
    game::VehicleEntryButton& cars = Button(false);
    game::VehicleEntryButton& tanks = Button(true);
    struct Case {
        const char* vehicle;
        float across;
        float up;
        bool tankButton;
        bool offered;
    };
    const Case cases[] = {
        {"PlayerCar", 2.9f, 0.f, false, true},   {"PlayerCar", 3.1f, 0.f, false, false},
        {"PlayerCar", 1.f, -25.f, false, true},  {"PlayerCar", 1.f, 60.f, false, true},
        {"PlayerCar", 1.f, 0.f, true, false},    {"Boat1", 9.9f, 0.f, false, true},
        {"Boat1", 10.2f, 0.f, false, false},     {"Heli1", 2.5f, 0.f, false, true},
        {"Tank", 2.5f, 0.f, true, true},         {"Tank", 2.5f, 0.f, false, false},
    };
    float z = 0.f;
    for (const Case& c : cases) {
        const std::string what = std::string(c.vehicle) + " at " + std::to_string(c.across) + " m across, " +
                                 std::to_string(c.up) + " m up" + (c.tankButton ? ", tank button" : "");
        engine::GameObject& vehicle = Bring(c.vehicle, kSpot + glm::vec3(0.f, 0.f, z));
        Stand(vehicle, c.across, c.up);
        engine::GameObject* offered = (c.tankButton ? tanks : cars).InReach();
        EXPECT_EQ(offered, c.offered ? &vehicle : nullptr) << what;
        // Each vehicle is put away from the spot before the next comes.
        Bring(c.vehicle, kSpot + glm::vec3(0.f, 0.f, -500.f - z));
        z += 40.f;
    }

    engine::GameObject& car = Bring("PlayerCar", kSpot);
    Stand(car, 1.f, 0.f);
    ASSERT_EQ(cars.InReach(), &car);
    car.GetComponent<game::VechicleManager>()->HealthController->health = 0.f;
    EXPECT_EQ(cars.InReach(), nullptr) << "a wrecked car";
}

// Of two vehicles in reach the nearer is offered, whichever kind it is.
TEST_F(EntryReach, OfTwoVehiclesInReachTheNearerIsOffered) {
    game::VehicleEntryButton& cars = Button(false);
    engine::GameObject& car = Bring("PlayerCar", kSpot);
    const engine::Bounds b = BodyBounds(car);
    engine::GameObject& heli = Bring("Heli1", kSpot + glm::vec3(b.max.x - b.min.x + 6.f, 0.f, 0.f));
    const engine::Bounds h = BodyBounds(heli);
    const float gap = h.min.x - b.max.x;
    ASSERT_GT(gap, 2.f);
    Character().transform().SetPosition({b.max.x + 0.4f * gap, b.min.y, 0.5f * (b.min.z + b.max.z)});
    EXPECT_EQ(cars.InReach(), &car);
    Character().transform().SetPosition({b.max.x + 0.6f * gap, b.min.y, 0.5f * (b.min.z + b.max.z)});
    EXPECT_EQ(cars.InReach(), &heli);
}

}  // namespace
}  // namespace gangcity::testing
