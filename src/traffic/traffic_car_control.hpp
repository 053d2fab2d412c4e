#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/audio.hpp"
#include "platform/game_object.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace engine {
class Rigidbody;
struct Collision;
class Collider;
}  // namespace engine

namespace game {

class TrafficVehiclePathHandler;

/// The four wheels of a traffic car: meshes, wheel colliders and which axles are driven.
struct ConnectWheel {
    bool frontWheelDrive = true;
    engine::Ref<engine::GameObject> frontRight;
    engine::Ref<engine::WheelCollider> FrontRightCollider;
    engine::Ref<engine::GameObject> frontLeft;
    engine::Ref<engine::WheelCollider> frontLeftCollider;
    bool backWheelDrive = true;
    engine::Ref<engine::GameObject> backRight;
    engine::Ref<engine::WheelCollider> backRightCollider;
    engine::Ref<engine::GameObject> backLeft;
    engine::Ref<engine::WheelCollider> backLeftCollider;
};

/// Settings every wheel of the car shares.
struct WheelSetting {
    float Radius = 0.4f;
    float Weight = 1000.f;
    float Distance = 0.2f;
};

struct CarWheels {
    ConnectWheel wheels;
    WheelSetting setting;
};

struct CarLights {
    std::vector<engine::Ref<engine::Light>> brakeLights;
    std::vector<engine::Ref<engine::Light>> reverseLights;
};

struct CarSounds {
    engine::Ref<engine::AudioSource> IdleEngine;
    engine::Ref<engine::AudioSource> crash;
    engine::Ref<engine::AudioSource> horn;
};

struct CarParticles {
    std::array<engine::Ref<engine::GameObject>, 4> wheelParticle{};
};

struct HitGround {
    std::string tag = "street";
    bool grounded = false;
    std::string brakeSound;
    std::string groundSound;
    glm::vec4 brakeColor{1.f};
};

/// Engine, gearbox, brake, steering and suspension tuning.
struct CarSetting {
    bool showNormalGizmos = false;
    engine::Ref<engine::GameObject> carSteer;
    std::vector<HitGround> hitGround;
    float springs = 25000.f;
    float dampers = 1500.f;
    float carPower = 120.f;
    float shiftPower = 150.f;
    float brakePower = 8000.f;
    glm::vec3 shiftCentre{0.f, -0.8f, 0.f};
    float maxSteerAngle = 40.f;
    float shiftDownRPM = 1500.f;
    float shiftUpRPM = 2500.f;
    float idleRPM = 500.f;
    float stiffness = 2.f;
    bool automaticGear = true;
    std::vector<float> gears{-10.f, 9.f, 6.f, 4.5f, 3.f, 2.5f};
    float LimitBackwardSpeed = 60.f;
    float LimitForwardSpeed = 220.f;
    float Distance = 0.f;
    float Height = 0.f;
};

/// A wheel as the driving model keeps it while the car runs.
struct WheelComponent {
    engine::Ref<engine::GameObject> wheel;
    engine::Ref<engine::WheelCollider> collider;
    glm::vec3 startPos{0.f};
    float rotation = 0.f;
    float rotation2 = 0.f;
    float maxSteer = 0.f;
    bool drive = false;
    float pos_y = 0.f;
};

/// The driving model of a traffic car: turns the path follower's throttle, steering and brake into wheel
/// torque and steering every physics tick, with an automatic five-speed gearbox, an engine-speed model
/// with a torque-efficiency table, a wheel-speed governor, slip-dependent tyre friction and simple crash
/// reactions between traffic cars.
class TrafficCarControl : public engine::Behaviour {
    GANGCITY_TYPE(TrafficCarControl)

    engine::Ref<TrafficVehiclePathHandler> AIVScript;
    std::vector<engine::Ref<engine::GameObject>> WheelParticlesList;
    CarWheels carWheels;
    CarLights carLights;
    CarSounds carSounds;
    CarParticles carParticles;
    CarSetting carSetting;
    float steer = 0.f;
    float accel = 0.f;
    bool brake = false;
    float curTorque = 100.f;
    float speed = 0.f;
    float lastSpeed = -10.f;
    std::array<float, 22> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                          0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250.f;
    float shiftDelay = 0.f;
    int currentGear = 0;
    bool NeutralGear = true;
    float motorRPM = 0.f;
    bool Backward = false;
    float wantedRPM = 0.f;
    float w_rotate = 0.f;
    float slip = 0.f;
    float slip2 = 0.f;
    std::array<engine::Ref<engine::GameObject>, 4> Particle{};
    glm::vec3 steerCurAngle{0.f};
    engine::Ref<engine::Rigidbody> myRigidbody;
    std::array<WheelComponent, 4> wheels{};
    float shifmotor = 0.f;
    float powerShift = 100.f;
    bool shift = false;
    float torque = 100.f;
    bool shifting = false;
    bool carOff = true;
    float Pitch = 0.f;
    float PitchDelay = 0.f;
    float shiftTime = 0.f;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Stops and hides the wheel effects; the car handler calls it when the player gets in.
    void OffWheelParticleOnEnter();
    void ShiftUp();
    void ShiftDown();
    /// One physics tick of the model (`FixedUpdate` runs it).
    void Tick(float dt);

private:
    void TouchedWater();
    bool removed_ = false;
    glm::vec3 appliedCentre_{std::numeric_limits<float>::quiet_NaN()};
};

}  // namespace game
