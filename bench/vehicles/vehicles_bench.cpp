// One physics tick of a street full of cars: each car a Rigidbody on four WheelColliders driven by its
// CarController (and, in the AI case, steered round a block by a CarAIDriver).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/car_ai_driver.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace {

using namespace engine;

// Builds the body, then the shell, then the four wheels as children, and adds the controller last,
// when the whole car is in place. The scene owns the car; the caller gets only a reference.
CarController& MakeCar(glm::vec3 position, const std::string& name) {
    GameObject& car = GameObject::Create(name);
    car.transform().SetPosition(position);
    auto& rb = car.AddComponent<Rigidbody>();
    rb.SetMass(1350.f);
    rb.SetDrag(0.01f);
    // Lower than the middle of the shell (0.65), which makes the car harder to roll over in a
    // steady turn.
    rb.SetCenterOfMass({0.f, 0.25f, 0.f});
    auto& shell = car.AddComponent<BoxCollider>();
    shell.size = {1.8f, 0.7f, 4.3f};
    shell.center = {0.f, 0.65f, 0.f};
    // The component was added before its size and centre were written, so the refresh comes after
    // both.
    shell.Refresh();
    // The wheels stand symmetrically, 0.8 m to each side and 1.35 m ahead and behind. Their height
    // equals the wheel radius of 0.35.
    const glm::vec3 at[] = {
        {-0.8f, 0.35f, 1.35f}, {0.8f, 0.35f, 1.35f}, {-0.8f, 0.35f, -1.35f}, {0.8f, 0.35f, -1.35f}};
    for (const glm::vec3& p : at) {
        GameObject& w = GameObject::Create("Wheel", &car.transform());
        w.transform().SetLocalPosition(p);
        auto& wc = w.AddComponent<WheelCollider>();
        wc.radius = 0.35f;
        wc.suspensionDistance = 0.25f;
    }
    return car.AddComponent<CarController>();
}

/// `count` cars on a flat city floor, each circling (player inputs) or lapping its own block (AI), run
/// for a few seconds so every car is under way before timing starts.
struct Street {
    // Declared first, so it exists before the constructor creates objects and is destroyed after
    // the vector. The pointers in `cars` own nothing.
    Engine engine;
    std::vector<CarController*> cars;

    Street(int count, bool ai) {
        GameObject& ground = GameObject::Create("Ground");
        ground.transform().SetPosition({0.f, -0.5f, 0.f});
        auto& box = ground.AddComponent<BoxCollider>();
        box.size = {3000.f, 1.f, 3000.f};
        box.Refresh();
        for (int i = 0; i < count; ++i) {
            // Eight blocks to a row, 150 m apart: car 10 is in column 2 of row 1, at (-300, 0,
            // -450).
            const glm::vec3 corner{-600.f + 150.f * static_cast<float>(i % 8), 0.f,
                                   -600.f + 150.f * static_cast<float>(i / 8)};
            CarController& car = MakeCar(corner + glm::vec3(0.f, 0.6f, 5.f), "Car" + std::to_string(i));
            if (ai) {
                auto& route = GameObject::Create("Route").AddComponent<CarAIWaypoints>();
                // A 120 by 90 m loop, which leaves 30 m and 60 m to the neighbouring blocks. The
                // first point lies straight ahead of the car, which starts 5 m up that side facing
                // +z.
                route.points = {corner + glm::vec3(0.f, 0.f, 90.f), corner + glm::vec3(120.f, 0.f, 90.f),
                                corner + glm::vec3(120.f, 0.f, 0.f), corner};
                auto& driver = car.gameObject().AddComponent<CarAIDriver>();
                driver.navigationMode = CarAINavigationMode::FollowWaypoints;
                driver.waypointsContainer = &route;
                driver.maximumSpeed = 60.f;
            } else {
                // Constant throttle and steering keep the car turning on its own patch with no
                // driver component.
                car.throttleInput = 0.4f;
                car.steerInput = 0.35f;
            }
            cars.push_back(&car);
        }
        engine.Advance(5.f);
    }
};

// The street is built and warmed up before the loop, so only the ticks are timed. Items are cars
// times ticks, which makes the rate comparable between street sizes.
void PhysicsTick(benchmark::State& state, bool ai) {
    Street street(static_cast<int>(state.range(0)), ai);
    for (auto _ : state) street.engine.Step(Engine::kFixedDeltaTime);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["cars"] = static_cast<double>(state.range(0));
}

void BM_TickCarsOnWheelColliders(benchmark::State& state) {
    PhysicsTick(state, false);
}
void BM_TickCarsWithAIDrivers(benchmark::State& state) {
    PhysicsTick(state, true);
}

// Two sizes show how the cost grows with the number of cars.
BENCHMARK(BM_TickCarsOnWheelColliders)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickCarsWithAIDrivers)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
