#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render.hpp"
#include "scenes/traffic_scene.hpp"
#include "test_support.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_car_control.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "traffic/ways_control.hpp"

namespace gangcity::testing {

/// A flat empty world (a 1 km ground whose top is at y = 0) for traffic parts built by hand.
class TrafficWorld : public ::testing::Test {
protected:
    explicit TrafficWorld(std::uint64_t seed = 1) : engine(MakeGameEngine(data.str(), seed)) {
        engine->RegisterScene("TrafficWorld", [](engine::Scene&) {});
        engine->LoadSceneImmediate("TrafficWorld");
        ground = &Box("Ground", {0.f, -0.5f, 0.f}, {1000.f, 1.f, 1000.f});
    }

    engine::GameObject& Box(const std::string& name, glm::vec3 at, glm::vec3 size) {
        engine::GameObject& o = engine::GameObject::Create(name);
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().size = size;
        return o;
    }
    /// A waypoint at `at` with the given neighbours; its creation is quiet about missing ones.
    game::Node& MakeNode(const std::string& name, glm::vec3 at, engine::GameObject* previous = nullptr,
                         engine::GameObject* next = nullptr) {
        engine::GameObject& o = engine::GameObject::Create(name);
        o.layer = game::scenes::kTrafficNodeLayer;
        o.transform().SetPosition(at);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius = 0.5f;
        sphere.isTrigger = true;
        engine::LogCapture quiet;
        auto& node = o.AddComponent<game::Node>();
        node.previousNode = previous;
        node.nextNode = next;
        node.Awake();
        return node;
    }
    /// A bare follower on an object at `at` facing `yaw` degrees, with its sensing point 2 m ahead and
    /// no body: its frames are driven by calling Drive.
    game::TrafficVehiclePathHandler& BareFollower(const std::string& name, glm::vec3 at, float yaw = 0.f) {
        engine::GameObject& o = engine::GameObject::Create(name);
        o.transform().SetPositionAndRotation(at, glm::angleAxis(glm::radians(yaw), glm::vec3(0.f, 1.f, 0.f)));
        engine::GameObject& sensor = engine::GameObject::Create("raycastPoint", &o.transform());
        sensor.transform().SetLocalPosition({0.f, 0.7f, 2.f});
        auto& f = o.AddComponent<game::TrafficVehiclePathHandler>();
        f.vehicleStatus = game::VehicleStatus::AI;
        f.forwardSpeed = 2.5f;
        f.raycastPoint = &sensor;
        f.layerMask = 0xFFFFFFFFu & ~(1u << game::scenes::kTrafficNodeLayer);
        f.currentFwdSpeed = f.forwardSpeed;
        return f;
    }
    /// A traffic car of the bench template at `at` facing `yaw`, with full wheel physics.
    engine::GameObject& Car(glm::vec3 at, float yaw = 0.f) {
        static const engine::PrefabRef prefab = game::scenes::BenchTrafficCarTemplate();
        return *engine::Instantiate(prefab, at, glm::angleAxis(glm::radians(yaw), glm::vec3(0.f, 1.f, 0.f)));
    }

    TempDir data;
    std::unique_ptr<engine::Engine> engine;
    engine::GameObject* ground = nullptr;
};

}  // namespace gangcity::testing
