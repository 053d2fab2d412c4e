#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace engine::vehicles_test {

inline constexpr glm::quat kIdentity{1.f, 0.f, 0.f, 0.f};

/// An engine with a flat ground (top at y = 0) and builders for the vehicles under test.
class VehicleWorld : public ::testing::Test {
public:
    Engine engine;

    /// A static box of full size `size` centred at `center`.
    static GameObject& Box(const std::string& name, glm::vec3 center, glm::vec3 size, bool trigger = false) {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition(center);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        box.Refresh();
        return o;
    }
    GameObject& Ground(float extent = 1200.f) {
        return Box("Ground", {0.f, -0.5f, 0.f}, {extent, 1.f, extent});
    }

    /// A 1350 kg saloon on four wheels with a CarController, its engine running.
    static CarController& Car(glm::vec3 position, glm::quat rotation = kIdentity,
                              const std::string& name = "Car") {
        GameObject& car = GameObject::Create(name);
        car.transform().SetPositionAndRotation(position, rotation);
        auto& rb = car.AddComponent<Rigidbody>();
        rb.SetMass(1350.f);
        rb.SetDrag(0.01f);
        rb.SetAngularDrag(0.05f);
        rb.SetCenterOfMass({0.f, 0.25f, 0.f});
        auto& shell = car.AddComponent<BoxCollider>();
        shell.size = {1.8f, 0.7f, 4.3f};
        shell.center = {0.f, 0.65f, 0.f};
        shell.Refresh();
        const char* names[] = {"FL", "FR", "RL", "RR"};
        const glm::vec3 at[] = {
            {-0.8f, 0.35f, 1.35f}, {0.8f, 0.35f, 1.35f}, {-0.8f, 0.35f, -1.35f}, {0.8f, 0.35f, -1.35f}};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = GameObject::Create(names[i], &car.transform());
            w.transform().SetLocalPosition(at[i]);
            auto& wc = w.AddComponent<WheelCollider>();
            wc.radius = 0.35f;
            wc.mass = 20.f;
            wc.suspensionDistance = 0.25f;
            wc.suspensionSpring = {35000.f, 4500.f, 0.5f};
        }
        return car.AddComponent<CarController>();
    }

    /// Runs whole frames for `seconds`.
    void Run(float seconds) { engine.Advance(seconds); }
};

/// Degrees clockwise (seen from above) from world +z to the object's heading.
inline float Heading(const GameObject& o) {
    const glm::vec3 f = o.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

}  // namespace engine::vehicles_test
