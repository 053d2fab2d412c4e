#pragma once

#include <glm/glm.hpp>

#include <array>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/kit/vehicles/car_drivetrain.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Rigidbody;
class WheelCollider;

/// Which wheels the engine drives.
enum class CarDriveType {
    FrontWheelDrive = 0,
    RearWheelDrive = 1,
    AllWheelDrive = 2,
};

/// The car physics component's controller: drives the Rigidbody on (or above) its object through four
/// WheelColliders, with an engine that can be started and stopped, a governed engine speed and automatic
/// gearbox (see CarDrivetrain), brakes and hand brake, speed-dependent steering, a fuel tank, a nitrous
/// reserve and the driving aids of its handling (or of the global behaviour preset while the override
/// flag is set).
///
/// Its inputs (`throttleInput`, `brakeInput`, `steerInput`, `handbrakeInput`, `boostInput`) come from
/// the on-screen controls while the car is the registered player vehicle, from an AI driver while
/// `externalController` is set, or from whoever writes them. Braking at a standstill engages reverse.
/// The work runs every physics tick in FixedUpdate, before the world steps.
///
/// Wheels the scene leaves unset are looked up among the active children by position (front: +z, left:
/// −x) when the car starts and when it is initialised again; a car without a Rigidbody logs once and
/// does nothing.
class CarController : public Behaviour {
    GANGCITY_TYPE(CarController)
    Ref<WheelCollider> frontLeftWheel;
    Ref<WheelCollider> frontRightWheel;
    Ref<WheelCollider> rearLeftWheel;
    Ref<WheelCollider> rearRightWheel;
    CarDriveType driveType = CarDriveType::AllWheelDrive;

    /// Engine and gearbox (see CarDrivetrain): N·m at the crankshaft, idle and governed full-throttle
    /// engine speed, gear ratios.
    float engineTorque = 250.f;
    float minEngineRPM = 1000.f;
    float maxEngineRPM = 5500.f;
    std::vector<float> gearRatios{3.2f, 2.1f, 1.5f, 1.15f, 0.95f};
    float reverseGearRatio = 3.2f;
    float finalDriveRatio = 3.8f;
    /// Start with the engine running.
    bool runEngineAtAwake = true;
    /// Top speeds, km/h.
    float maxspeed = 200.f;
    float maxReverseSpeed = 40.f;
    /// N·m per wheel at full brake; N·m per rear wheel with the hand brake pulled.
    float brakeTorque = 2500.f;
    float handbrakeTorque = 5000.f;
    /// Steering input units per second the wheels turn at.
    float steeringSpeed = 4.f;
    /// The car's own handling (used while the global override flag is clear).
    CarHandling handling;

    bool useFuelConsumption = true;
    /// Litres.
    float fuelTankCapacity = 100.f;
    float fuelTank = 100.f;
    /// Litres per second at the governed full-throttle engine speed; scales with the engine speed.
    float fuelConsumptionRate = 0.1f;

    bool useNOS = true;
    float nitrousCapacity = 100.f;
    /// The nitrous reserve, 0 to `nitrousCapacity`.
    float nitrous = 100.f;
    /// Reserve used and regained per second; regain starts `nosRegenDelay` s after the last use.
    float nosConsumption = 25.f;
    float nosRegenRate = 10.f;
    float nosRegenDelay = 2.f;
    /// Extra engine torque while boosting (0.6 = 60 % more) and extra governed engine speed.
    float nosTorqueBoost = 0.6f;
    float nosRPMBoost = 0.1f;

    /// While clear the car ignores its inputs (no throttle, brake or steering).
    bool canControl = true;
    /// Inputs are written by an AI driver or a script, not read from the on-screen controls.
    bool externalController = false;
    float throttleInput = 0.f;
    float brakeInput = 0.f;
    /// −1 (left) to 1 (right).
    float steerInput = 0.f;
    float handbrakeInput = 0.f;
    bool boostInput = false;

    /// Starts the engine; refused (with a log line) while the fuel tank is empty.
    void StartEngine();
    /// Stops the engine: no more drive, the car rolls on.
    void KillEngine();
    /// StartEngine or KillEngine.
    void SetEngineState(bool running);
    [[nodiscard]] bool engineRunning() const { return engineRunning_; }
    void SetCanControl(bool allowed) { canControl = allowed; }
    void SetDriveType(CarDriveType type) { driveType = type; }
    /// The component's own initialisation, run again: wheels and body looked up, gearbox reset, inputs
    /// released, and any AI driver on the car switched off, so it becomes an ordinary drivable car.
    void ReInitialize();
    /// Adds `litres` to the fuel tank (up to its capacity).
    void AddFuel(float litres);
    /// Lets go of every input.
    void ReleaseInputs();

    /// km/h, whichever way the car moves.
    [[nodiscard]] float speed() const { return speed_; }
    /// m/s along the car's heading (negative backwards).
    [[nodiscard]] float forwardSpeed() const { return forwardSpeed_; }
    [[nodiscard]] float engineRPM() const { return drivetrain_.rpm(); }
    /// 1 … number of gears, −1 in reverse.
    [[nodiscard]] int currentGear() const { return drivetrain_.gear(); }
    /// True while nitrous adds to the engine.
    [[nodiscard]] bool boosting() const { return boosting_; }
    /// The steering angle of the front wheels in the last tick, degrees.
    [[nodiscard]] float steerAngle() const { return steerAngle_; }
    [[nodiscard]] bool IsPlayerVehicle() const;
    [[nodiscard]] Rigidbody* body() const;

    void Awake() override;
    void Start() override;
    /// Leaves the wheels without drive (and only the hand brake, if it is pulled), so a switched-off
    /// controller never keeps the last torque it gave.
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void Setup();
    void FindWheels();
    void ReadPlayerInputs(const CarPhysicsSettings& settings);
    void ApplyAids(Rigidbody& body, const CarHandling& h, int grounded, float dt);
    void UpdateSpeed();

    Ref<Rigidbody> body_;
    CarDrivetrain drivetrain_;
    CarDrivetrain::Settings drivetrainSettings_;
    // Tyre stiffness (forward, sideways) of each wheel as set up, before the handling's grip factors.
    std::array<Ref<WheelCollider>, 4> stiffnessOf_;
    std::array<std::array<float, 2>, 4> baseStiffness_{};
    std::array<bool, 4> autoWheel_{};
    bool engineRunning_ = false;
    bool reversing_ = false;
    bool boosting_ = false;
    float sinceBoost_ = 0.f;
    float steer_ = 0.f;
    float steerAngle_ = 0.f;
    float speed_ = 0.f;
    float forwardSpeed_ = 0.f;
    bool warned_ = false;
};

}  // namespace engine
