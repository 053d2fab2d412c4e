#pragma once

#include <vector>

#include "platform/game_object.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"
#include "platform/routine.hpp"
#include "vehicles/vehicle_common.hpp"

namespace engine {
class CarCamera;
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

class GameManager;
class TrafficCarControl;
class TrafficVehiclePathHandler;

/// The car handler every car of the city carries (traffic cars, the player's own car, police cars,
/// mission cars, buses, offered cars). Entering turns the car into the player's car of the car physics
/// component (traffic AI removed, wheels swapped, layers changed to the player's, minimap switched,
/// engine started) and hands over to the gameplay controller; leaving brakes the car hard, switches it
/// back and puts the character down next to it. It also picks the fuel level when the car is activated,
/// deals hit damage while driven, smokes at low health, handles the wreck, works the brake lights and
/// lets a police car's two officers out.
class VechicleManager : public engine::Behaviour {
    GANGCITY_TYPE(VechicleManager)
    using GO = engine::Ref<engine::GameObject>;

    /// The traffic AI's driving model and path follower (removed on entry; absent on parked cars).
    engine::Ref<game::TrafficCarControl> TrafficCarControl;
    engine::Ref<game::TrafficVehiclePathHandler> TrafficVehiclePathHandler;
    engine::Ref<engine::CarController> controllerV3;
    /// kg, while the player drives.
    float BodyMass = 1500.f;
    /// The car camera's follow distance and height for this car, metres.
    float Distance = 6.f;
    float Height = 2.f;
    GO Sounds;
    std::vector<GO> WheelsMesh;
    bool TrafficCar = true;
    bool IsBus = false;
    GO TrafficeWheels;
    GO QORWheels;
    bool PlayerCar = false;
    bool PoliceCar = false;
    bool RewardeBase = false;
    bool PlayerIn = false;
    bool OneTime = false;
    engine::PrefabRef DestroyedBody;
    GO HitDamageObject;
    GO PlayerOutPosition;
    GO Nitroparticle;
    GO hudElemant;
    GO EnvVehparticle;
    engine::Ref<engine::Renderer> myBody;
    GO Smoke;
    GO Parent;
    engine::PrefabRef PoliceMan1;
    engine::PrefabRef PoliceMan2;
    GO SP1;
    GO SP2;
    float explosionForce = 10.f;
    float explosionRadius = 5.f;
    engine::Ref<engine::CharacterHealth> HealthController;
    int BrakLightIndex = 0;
    float FuelAmount = 0.f;
    Damage damage;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void EnterCar();
    void EnterAfterAd();
    void EnterInCarAfterRewarded();
    void ExitCar();
    void ExitAfterAd();
    void SStopCar();
    engine::Routine StopCar();
    void OffVehicleQOR();
    void OnEnterWaterExit();
    void changeTraffice();
    void ChangeLayer();
    void RevertLayer();
    void HealthCheckForSmoke();
    void Dead();
    void DeathCar();
    void OnCarDeath();
    void OFFBody();
    [[nodiscard]] float ReturnCurrentHealth() const;
    void OnBrakeDown();
    void OnBrakeUp();
    void RemoveThisPoliceCarAIComponent();
    void SpawnPolice();
    void OffOnetime();
    void destoryCarObject();

private:
    /// The rigid body's drag when the car was activated.
    float CurrentDrag = 0.f;
    /// An entry waits for its interstitial; the character waits for the 1 s restore.
    bool entryPending_ = false;
    vehicle::DelayedRestore restore_;

    [[nodiscard]] engine::Rigidbody* Body() const;
    /// The car camera's follow camera on the controller's `Vehicle_Camera`, or null.
    [[nodiscard]] static engine::CarCamera* FollowCamera();
    /// The object of the car's body renderer, or null.
    [[nodiscard]] engine::GameObject* BodyObject() const;
    /// Gives the car camera this car's follow distance and height.
    void FrameFollowCamera() const;
    /// The controller's flags once the player is out of this car (a bus gives the drift buttons back).
    void LeaveCarFlags(GameManager& gm) const;
    void SetBrakeLight(glm::vec4 colour);
    void MinimapToThisCar();
    void StartDriving();
};

}  // namespace game
