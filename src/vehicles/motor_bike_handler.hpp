#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/reflect.hpp"
#include "platform/routine.hpp"
#include "vehicles/vehicle_common.hpp"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

/// The handler every motorbike of the city carries. Getting on turns the parked motorbike into the
/// player's ride (rider shown, layers and tags the player's, minimap switched, the motorbike kit's
/// control on) and hands over to the gameplay controller; getting off brakes it and puts the character
/// down beside it. It deals hit damage while ridden, smokes at low health and handles the wreck.
class MotorBikeHandler : public engine::Behaviour {
    GANGCITY_TYPE(MotorBikeHandler)
    using GO = engine::Ref<engine::GameObject>;

    GO BikeCharacter;
    GO EnvPartcl;
    GO HitDamageObject;
    GO Parent;
    GO myBody;
    GO Sound;
    GO Smoke;
    engine::PrefabRef DestroyedBody;
    bool PlayerIn = false;
    bool OneTime = false;
    GO PlayerOutPosition;
    /// The analytics event logged on every entry.
    std::string Name;
    engine::Ref<engine::CharacterHealth> HealthController;
    Damage damage;

    void Update() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void EnterBike();
    void EnterAfterAd();
    void ExitCar();
    void ExitAfterAd();
    void SStopCar();
    engine::Routine StopCar();
    void OnEnterWaterExit();
    void ChangeLayer();
    void RevertLayer();
    void HealthCheckForSmoke();
    void Dead();
    void DeathCar();
    void OnCarDeath();
    void OFFBody();
    [[nodiscard]] float ReturnCurrentHealth() const;
    void OffOnetime();

    /// The motorbike kit's control on this motorbike.
    [[nodiscard]] engine::BikeControl* Control() const;

private:
    [[nodiscard]] engine::Rigidbody* Body() const;
    void RestoreCharacter();
    bool entryPending_ = false;
    vehicle::DelayedRestore restore_;
};

/// Burns a motorbike's fuel while it is ridden, by the engine's revolutions.
class FuelManager : public engine::Behaviour {
    GANGCITY_TYPE(FuelManager)
    float fuel = 100.f;
    float fuelTankCapacity = 100.f;
    float fuelUseRate = 0.2f;

    void FixedUpdate() override;
};

/// The motorbike kit's camera with the game's fuel gate on the throttle, reverse, hand brake and gear
/// shift inputs: they reach the motorbike only while the player rides one that has fuel; on an empty
/// tank each press opens the fuel-end panel instead. Steering and the stop inputs are not gated.
class FuelGatedBikeCamera : public engine::BikeCamera {
    GANGCITY_TYPE(FuelGatedBikeCamera)
    void BikeAccelForward(float value) override;
    void BikeAccelBack(float value) override;
    void BikeHandBrake(float value) override;
    void BikeShift(float value) override;

private:
    /// True when the input may pass; opens the fuel-end flow when the tank is empty.
    [[nodiscard]] bool HasFuel() const;
};

}  // namespace game
