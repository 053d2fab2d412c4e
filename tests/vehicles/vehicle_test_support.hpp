#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <stdexcept>
#include <string>

#include "core/fall_in_water.hpp"
#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"

namespace gangcity::testing {

/// Counts the raises of the controller's player-status event.
class StatusCounter : public engine::Behaviour {
public:
    int raised = 0;
    void Count() { ++raised; }
};

/// The gameplay scene, loaded, with helpers to drive the player's vehicles.
class VehicleScene : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        if (HasFatalFailure()) return;
        // The police and the wrecks must not end a test by killing the player.
        gm->PlayerController->immortal = true;
        counter = &engine::GameObject::Create("StatusCounter").AddComponent<StatusCounter>();
        game::GameManager::_PlayerStatus.Add(engine::Delegate::Bind(counter, &StatusCounter::Count));
    }

    [[nodiscard]] engine::GameObject& Character() const { return *gm->Character; }
    [[nodiscard]] engine::Camera* HudCamera() const { return gm->HUDCamera->playerCamera.get(); }

    /// The first water volume of the city (it throws the player out of vehicles that come in).
    engine::Collider& Water() {
        auto* water = engine->FindObjectOfType<game::FallInWater>();
        if (!water) throw std::runtime_error("the scene has no water volume");
        return *water->gameObject().GetComponent<engine::Collider>();
    }
    /// `collider` comes into the trigger on `volume`.
    static void Enter(engine::Collider& collider, engine::Collider& volume) {
        engine::Physics::SimulateTriggerEnter(collider, volume);
    }

    /// Tilts `vehicle` (pitch and roll) at heading `yaw`, so that a character riding it is tilted too.
    static void Tilt(engine::GameObject& vehicle, float yaw) {
        const glm::quat r = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                            glm::angleAxis(glm::radians(20.f), glm::vec3(1, 0, 0)) *
                            glm::angleAxis(glm::radians(12.f), glm::vec3(0, 0, 1));
        vehicle.transform().SetRotation(r);
    }
    [[nodiscard]] float CharacterHeading() const { return engine::HeadingDegrees(Character().transform().forward()); }
    /// The character stands upright (zero pitch and roll) facing `heading`.
    void ExpectUpright(float heading) const {
        const engine::Transform& t = Character().transform();
        EXPECT_NEAR(t.up().y, 1.f, 1e-4f);
        EXPECT_NEAR(t.forward().y, 0.f, 1e-4f);
        EXPECT_NEAR(engine::HeadingDegrees(t.forward()), heading, 0.01f);
    }
    /// The character stands at `point` (on the ground below it).
    void ExpectAt(const engine::GameObject& point) const {
        const glm::vec3 d = Character().transform().position() - point.transform().position();
        EXPECT_LT(glm::length(glm::vec2(d.x, d.z)), 0.05f) << "the character stands at " << point.name;
    }

    StatusCounter* counter = nullptr;
};

}  // namespace gangcity::testing
