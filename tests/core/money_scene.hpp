#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "game_fixture.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui.hpp"
#include "services/ads_manager.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {

/// The gameplay scene with banners in stock, and the player's ways of earning and spending: walking or
/// driving into triggers, getting on a motorbike, reading the shown texts.
class MoneyScene : public GameFixture {
protected:
    void SetUp() override {
        Ads().SetFill("banner", true);
        LoadScene("GangsterGamePlay");
        gm = game::GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        gm->PlayerController->immortal = true;
        // The parked vehicles these tests use are in the scene while the player is in their zones.
        for (const char* zone : {"EnvVehicles/Downtown", "EnvVehicles/Harbour"}) {
            engine::GameObject* volume = engine->FindObject(zone);
            auto* body = gm->Character->GetComponent<engine::Collider>();
            if (volume && body && volume->GetComponent<engine::Collider>())
                engine::Physics::SimulateTriggerEnter(*body, *volume->GetComponent<engine::Collider>());
        }
        // The ad networks start up and load their banners.
        engine->Advance(0.5);
    }


    static int Coins() { return game::DATASAVER::instance().Coins(); }
    static void SetCoins(int coins) { game::DATASAVER::instance().SetCoins(coins); }

    /// The collider on `path` itself.
    engine::Collider& ColliderOf(const std::string& path) { return On<engine::Collider>(path); }
    /// `who` comes into (or leaves) the trigger on `volume`.
    void Enter(const std::string& who, const std::string& volume) {
        engine::Physics::SimulateTriggerEnter(ColliderOf(who), ColliderOf(volume));
    }
    void Leave(const std::string& who, const std::string& volume) {
        engine::Physics::SimulateTriggerExit(ColliderOf(who), ColliderOf(volume));
    }
    [[nodiscard]] std::string TextOf(const std::string& path) {
        engine::GameObject* o = Find(path);
        auto* text = o ? o->GetComponentInChildren<engine::Text>(true) : nullptr;
        return text ? text->text : "<no text>";
    }
    [[nodiscard]] bool Shown(const std::string& path) {
        engine::GameObject* o = Find(path);
        return o && o->activeInHierarchy();
    }

    /// The player gets into the car on `path` (no interstitial is due at the start).
    engine::CarController& Drive(const std::string& path) {
        On<game::VechicleManager>(path).EnterCar();
        EXPECT_TRUE(gm->InCar);
        return On<engine::CarController>(path);
    }
    game::MotorBikeHandler& Ride(const std::string& path) {
        auto& bike = On<game::MotorBikeHandler>(path);
        bike.EnterBike();
        EXPECT_TRUE(gm->InBike);
        return bike;
    }

    /// Puts the vehicle on `path` in motion northwards so that its controllers read exactly `kmh`, and
    /// lets one frame read it, with time stopped so that nothing slows it down.
    void MoveAt(const std::string& path, float kmh) {
        engine->SetTimeScale(0);
        float v = kmh / 3.6f;
        for (int i = 0; i < 64 && glm::length(glm::vec3(0.f, 0.f, v)) * 3.6f != kmh; ++i)
            v = std::nextafter(v, glm::length(glm::vec3(0.f, 0.f, v)) * 3.6f < kmh ? 1e9f : 0.f);
        On<engine::Rigidbody>(path).SetVelocity({0.f, 0.f, v});
        engine->Frames(1);
    }

    game::GameManager* gm = nullptr;
};

}  // namespace gangcity::testing
