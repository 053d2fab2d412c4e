#pragma once

#include <vector>

#include "platform/behaviour.hpp"
#include "platform/kit/vehicles/car_drivetrain.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Rigidbody;
class WheelCollider;

/// The motorbike kit's control: drives the Rigidbody on (or above) its object on a front (steering) and a
/// rear (driven) WheelCollider with a governed engine and automatic gearbox (see CarDrivetrain), and keeps
/// the bike upright, leaning it into turns. It obeys its inputs only while `activeControl` is set; braking
/// at a standstill engages reverse. Holding the shift input lets each gear rev on further before it
/// changes up, for a harder pull. Runs every physics tick.
class BikeControl : public Behaviour {
    GANGCITY_TYPE(BikeControl)
    Ref<WheelCollider> frontWheel;
    Ref<WheelCollider> rearWheel;
    /// The rider is on and the bike obeys its inputs.
    bool activeControl = false;

    float engineTorque = 110.f;
    float minEngineRPM = 1200.f;
    float maxEngineRPM = 9000.f;
    std::vector<float> gearRatios{2.8f, 2.0f, 1.6f, 1.3f, 1.1f, 0.95f};
    float reverseGearRatio = 3.f;
    float finalDriveRatio = 6.f;
    /// km/h.
    float maxSpeed = 170.f;
    float maxReverseSpeed = 15.f;
    /// N·m on each wheel at full brake; on the rear wheel with the hand brake.
    float brakeTorque = 1500.f;
    float handbrakeTorque = 2500.f;
    /// Steering lock at standstill and at `highSpeedSteerAngleAtSpeed` km/h, degrees.
    float steerAngle = 30.f;
    float highSpeedSteerAngle = 6.f;
    float highSpeedSteerAngleAtSpeed = 100.f;
    /// Lean at full lock and speed, degrees, and how fast the bike settles to its lean (per second).
    float maxLeanAngle = 35.f;
    float uprightStrength = 6.f;
    /// Extra governed engine speed while shifting is held (0.15 = 15 %).
    float shiftRPMBoost = 0.15f;

    /// Inputs: throttle 0 to 1, brake (and reverse) 0 to 1, steer −1 to 1, hand brake 0 to 1.
    float accelInput = 0.f;
    float brakeInput = 0.f;
    float steerInput = 0.f;
    float handbrakeInput = 0.f;
    bool shiftInput = false;

    /// Sets whether the bike obeys its inputs; going inactive releases them.
    void SetActiveControl(bool active);
    void ReleaseInputs();

    /// km/h, whichever way the bike moves.
    [[nodiscard]] float speed() const { return speed_; }
    [[nodiscard]] float engineRPM() const { return drivetrain_.rpm(); }
    [[nodiscard]] int currentGear() const { return drivetrain_.gear(); }
    /// Degrees the bike leans, positive to the right.
    [[nodiscard]] float leanAngle() const { return lean_; }
    [[nodiscard]] Rigidbody* body() const;

    void Start() override;
    /// Leaves the wheels without drive, so a switched-off control never keeps its last torque.
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void Setup();

    Ref<Rigidbody> body_;
    CarDrivetrain drivetrain_;
    CarDrivetrain::Settings settings_;
    bool reversing_ = false;
    float speed_ = 0.f;
    float lean_ = 0.f;
    bool warned_ = false;
};

/// The motorbike kit's camera: follows the bike and carries the touch inputs of the riding canvas, which
/// it passes to the BikeControl of its target. The input operations take the control's value (0 to 1;
/// 0 releases) and may be extended by the game.
class BikeCamera : public VehicleFollowCamera {
    GANGCITY_TYPE(BikeCamera)
    BikeCamera();

    virtual void BikeAccelForward(float value);
    virtual void BikeAccelBack(float value);
    /// Releases the throttle and the brake.
    virtual void BikeAccelStop();
    virtual void BikeTurnLeft(float value);
    virtual void BikeTurnRight(float value);
    /// Centres the steering.
    virtual void BikeTurnStop();
    virtual void BikeHandBrake(float value);
    /// Holds (value above 0) or releases the shift input.
    virtual void BikeShift(float value);

    /// The control of the followed bike, or null.
    [[nodiscard]] BikeControl* bike() const;
};

}  // namespace engine
