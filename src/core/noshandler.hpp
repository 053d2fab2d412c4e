#pragma once

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace engine {
class CarCamera;
class Rigidbody;
}  // namespace engine

namespace game {

/// The visual boost of the player's car: while the boost control is held and its reserve lasts, the
/// wind effect and the motion blur are on and the car camera's view widens; released, the reserve
/// refills. Runs only while the player is in a car.
class Noshandler : public engine::Behaviour {
    GANGCITY_TYPE(Noshandler)
    static engine::Ref<Noshandler> instance;

    float maxNitrous = 100.f;
    /// Per second.
    float nitrousRegenRate = 10.f;
    float nitrousConsumptionRate = 20.f;
    float currentNitrous = 0.f;
    bool ispressing = false;
    int stay = 1000;
    /// The object carrying the car camera's motion blur.
    engine::Ref<engine::GameObject> maincam;
    engine::Ref<engine::GameObject> windeffect;
    engine::Ref<engine::CarCamera> cam;
    float nitrousSpeedBoost = 0.f;
    float maxSpeed = 200.f;
    engine::Ref<engine::Rigidbody> car_rb;

    void Start() override;
    void OnDestroy() override;
    void Update() override;

    void preesbtn();
    void preesfalse();

private:
    void ShowBoost(bool on);
};

}  // namespace game
