// One physics tick of a city-sized scene: a 1 km² ground, 300 box buildings and 40 cars on four wheels
// each, driving with throttle and steering. Measured on the world alone and through the components
// (transform sync, write-back and callbacks included), plus the traffic cars' sensing rays.

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace {

using namespace engine;

constexpr float kTick = 0.02f;
constexpr int kBuildings = 300;
constexpr int kCars = 40;

/// A small fixed generator, so every run builds the same city.
struct Lcg {
    std::uint32_t state = 12345;
    float Next() {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on each
        // platform.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits and divides the remaining 24 by 2^24. A float holds any 24-bit
        // integer exactly, so the result stays below 1 and is never rounded up to it.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

struct Building {
    glm::vec3 center;
    glm::vec3 size;
};

// Blocks of 20 × 15 on a 50 m grid across 1 km, with 20 m streets between them.
std::vector<Building> CityBlocks() {
    std::vector<Building> out;
    Lcg rng;
    for (int i = 0; i < kBuildings; ++i) {
        // Column and row of the grid: building 21 has gx 1 and gz 1, which puts it at x = -425, z
        // = -300.
        const int gx = i % 20;
        const int gz = i / 20;
        // The three draws must keep their order, or the same seed gives another city. Width and
        // depth stay below 30 m, which leaves at least 20 m of the 50 m pitch free.
        const float w = 15.f + 15.f * rng.Next();
        const float d = 15.f + 15.f * rng.Next();
        const float h = 8.f + 60.f * rng.Next();
        // Half the height as the centre's y puts the base of the building at 0.
        out.push_back({{-475.f + 50.f * gx, h * 0.5f, -350.f + 50.f * gz}, {w, h, d}});
    }
    return out;
}

// Cars on the north-south streets (x = -450 + 50 k), spread along them.
glm::vec3 CarStart(int i) {
    // The integer division makes two rows: cars 0 to 19 start at z = -300 and cars 20 to 39 at z =
    // 0. Car 25 starts at x = -200, midway between two columns of buildings.
    return {-450.f + 50.f * static_cast<float>(i % 20), 0.4f, -300.f + 300.f * (i / 20)};
}

// BM_CityTickComponents repeats these numbers on its wheel components; change both together to
// keep the two measurements comparable.
WheelSettings Wheel(glm::vec3 at) {
    WheelSettings w;
    w.localPosition = at;
    w.radius = 0.35f;
    w.suspensionDistance = 0.25f;
    w.spring = 35000.f;
    w.damper = 4000.f;
    return w;
}

// The front pair comes first. Both drivers steer the wheels with an index below 2, so the order
// matters.
const std::array<glm::vec3, 4> kWheelAt = {glm::vec3(0.8f, 0.1f, 1.3f), glm::vec3(-0.8f, 0.1f, 1.3f),
                                           glm::vec3(0.8f, 0.1f, -1.3f), glm::vec3(-0.8f, 0.1f, -1.3f)};

struct WorldCity {
    PhysicsWorld world;
    // Entry i here and entry i of bodies belong to the same car.
    std::vector<std::array<WheelId, 4>> cars;
    std::vector<BodyId> bodies;

    WorldCity() {
        ColliderDesc ground;
        ground.shape = ShapeDesc::Box({1000.f, 1.f, 1000.f});
        // The 1 m thick slab is centred half a metre down, so its top lies at y = 0.
        ground.pose.position = {0.f, -0.5f, 0.f};
        (void)world.CreateCollider(ground);
        for (const Building& b : CityBlocks()) {
            ColliderDesc d;
            d.shape = ShapeDesc::Box(b.size);
            d.pose.position = b.center;
            (void)world.CreateCollider(d);
        }
        for (int i = 0; i < kCars; ++i) {
            BodyDesc bd;
            bd.pose.position = CarStart(i);
            bd.mass = 1200.f;
            bd.drag = 0.05f;
            const BodyId body = world.CreateBody(bd);
            ColliderDesc shell;
            shell.body = body;
            shell.shape = ShapeDesc::Box({1.8f, 0.6f, 4.2f}, {0.f, 0.5f, 0.f});
            (void)world.CreateCollider(shell);
            // Set at 0.2, below the shell's centre at 0.5, which makes the car less prone to tip
            // over.
            world.SetCenterOfMass(body, {0.f, 0.2f, 0.f});
            std::array<WheelId, 4> wheels{};
            for (int k = 0; k < 4; ++k) wheels[k] = world.CreateWheel(body, Wheel(kWheelAt[k]));
            cars.push_back(wheels);
            bodies.push_back(body);
        }
    }

    void Drive(int tick) {
        for (std::size_t i = 0; i < cars.size(); ++i) {
            // Each steering angle holds for 150 ticks, or 3 s, then moves on through -4, 0 and 4.
            // The car's index shifts the phase: at tick 0 cars 0, 1 and 2 steer -4, 0 and 4, and
            // at tick 150 car 0 goes to 0.
            const float steer = ((tick / 150 + static_cast<int>(i)) % 3 - 1) * 4.f;
            for (int k = 0; k < 4; ++k) {
                WheelModel* w = world.Wheel(cars[i][k]);
                // Cutting the torque at 300 rpm limits the speed: with a radius of 0.35 m, 5 turns
                // a second is about 11 m/s for a rolling wheel.
                w->motorTorque = w->rpm() < 300.f ? 250.f : 0.f;
                w->steerAngle = k < 2 ? steer : 0.f;
            }
        }
    }
};

void BM_CityTickWorld(benchmark::State& state) {
    WorldCity city;
    int tick = 0;
    // One second of untimed driving (50 ticks of 0.02 s) lets the cars drop onto their wheels and
    // get moving. The counter carries on into the timed loop, so the steering pattern does not
    // restart.
    for (; tick < 50; ++tick) {
        city.Drive(tick);
        city.world.Step(kTick);
    }
    for (auto _ : state) {
        city.Drive(tick++);
        city.world.Step(kTick);
    }
    state.counters["bodies"] = static_cast<double>(city.world.BodyCount());
    state.counters["colliders"] = static_cast<double>(city.world.ColliderCount());
}
BENCHMARK(BM_CityTickWorld)->Unit(benchmark::kMicrosecond);

void BM_CityRaysWorld(benchmark::State& state) {
    // Six sensing rays per car per frame, as the traffic follower casts them.
    WorldCity city;
    // The world is stepped only here. The timed loop leaves it still, so each iteration casts the
    // same 240 rays.
    for (int tick = 0; tick < 50; ++tick) {
        city.Drive(tick);
        city.world.Step(kTick);
    }
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (BodyId body : city.bodies) {
            const Pose p = city.world.GetBodyPose(body);
            // The shell reaches 2.1 m forward of the body, so the rays start 0.1 m beyond it, at
            // the middle of its height, and do not begin inside their own car.
            const glm::vec3 origin = p.position + p.rotation * glm::vec3(0.f, 0.5f, 2.2f);
            for (int r = 0; r < 6; ++r) {
                const float side = static_cast<float>(r % 3 - 1);
                // Rays 0 to 2 fan out with a sideways slope of 0.5 and rays 3 to 5 with 1.5. For
                // side 0 both slopes vanish, so rays 1 and 4 point straight ahead and differ only
                // in reach, 7 against 6.
                const glm::vec3 dir = p.rotation * glm::vec3(side * 0.5f * (r < 3 ? 1.f : 3.f), 0.f, 1.f);
                QueryHit hit;
                hits += city.world.Raycast(origin + p.rotation * glm::vec3(side, 0.f, 0.f), dir,
                                           r < 3 ? 7.f : 6.f, hit);
            }
        }
    }
    // Using the sum keeps the compiler from discarding the ray casts as unused work.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kCars * 6);
}
BENCHMARK(BM_CityRaysWorld)->Unit(benchmark::kMicrosecond);

/// Drives its wheels like WorldCity::Drive, from FixedUpdate.
class BenchDriver : public Behaviour {
public:
    // Pointers to components on the car's child objects, not owned here, in the order of kWheelAt
    // so that the first two steer.
    std::vector<WheelCollider*> wheels;
    // The car's number, which shifts the steering phase as i does in WorldCity::Drive.
    int index = 0;
    int tick = 0;
    void FixedUpdate() override {
        const float steer = ((tick++ / 150 + index) % 3 - 1) * 4.f;
        for (std::size_t k = 0; k < wheels.size(); ++k) {
            wheels[k]->motorTorque = wheels[k]->rpm() < 300.f ? 250.f : 0.f;
            wheels[k]->steerAngle = k < 2 ? steer : 0.f;
        }
    }
};

void BM_CityTickComponents(benchmark::State& state) {
    Engine engine;
    GameObject& ground = GameObject::Create("Ground");
    ground.transform().SetPosition({0.f, -0.5f, 0.f});
    ground.AddComponent<BoxCollider>().size = {1000.f, 1.f, 1000.f};
    // The size is assigned after the component was added, so the refresh has to follow the
    // assignment.
    ground.GetComponent<BoxCollider>()->Refresh();
    for (const Building& b : CityBlocks()) {
        GameObject& o = GameObject::Create("Building");
        o.transform().SetPosition(b.center);
        o.AddComponent<BoxCollider>().size = b.size;
        o.GetComponent<BoxCollider>()->Refresh();
    }
    for (int i = 0; i < kCars; ++i) {
        // Lives for one pass of the loop, so a car's fields, shell and wheels are set up within a
        // single batch. They get no Refresh() call of their own, unlike the ground and the
        // buildings.
        Engine::ConstructionBatch batch;
        GameObject& car = GameObject::Create("Car");
        car.transform().SetPosition(CarStart(i));
        auto& rb = car.AddComponent<Rigidbody>();
        rb.mass = 1200.f;
        rb.drag = 0.05f;
        rb.SetCenterOfMass({0.f, 0.2f, 0.f});
        auto& shell = car.AddComponent<BoxCollider>();
        shell.size = {1.8f, 0.6f, 4.2f};
        shell.center = {0.f, 0.5f, 0.f};
        auto& driver = car.AddComponent<BenchDriver>();
        driver.index = i;
        for (int k = 0; k < 4; ++k) {
            GameObject& w = GameObject::Create("Wheel", &car.transform());
            // Local to the car, which is the wheel's parent, so the same offsets serve here and in
            // WorldCity.
            w.transform().SetLocalPosition(kWheelAt[k]);
            auto& wc = w.AddComponent<WheelCollider>();
            wc.radius = 0.35f;
            wc.suspensionDistance = 0.25f;
            wc.suspensionSpring = {35000.f, 4000.f, 0.5f};
            driver.wheels.push_back(&wc);
        }
    }
    // Matches the one-second warm-up of the world benchmark, so both start timing from cars in
    // motion.
    engine.Advance(1.0);
    // One physics tick per iteration: the frame loop around it is the engine's, not physics.
    PhysicsSystem& physics = PhysicsSystem::Current();
    std::vector<BenchDriver*> drivers = engine.FindObjectsOfType<BenchDriver>();
    for (auto _ : state) {
        // The loop bypasses the engine's frame, so the drivers are called by hand, before the
        // step, in the same order as Drive() and Step() in the world benchmark.
        for (BenchDriver* d : drivers) d->FixedUpdate();
        physics.FixedStep(kTick);
    }
    state.counters["bodies"] = static_cast<double>(physics.world().BodyCount());
    state.counters["colliders"] = static_cast<double>(physics.world().ColliderCount());
}
BENCHMARK(BM_CityTickComponents)->Unit(benchmark::kMicrosecond);

}  // namespace
