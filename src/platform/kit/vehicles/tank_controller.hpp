#pragma once

#include <glm/glm.hpp>

#include <vector>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Rigidbody;
class WheelCollider;

/// The tank component's hull: drives the Rigidbody on (or above) its object on tracks. The hull rides on
/// the WheelColliders among its children (its road wheels), which serve as its suspension. While the
/// engine runs and the tracks touch the ground, the tank speeds up or slows towards the speed its move
/// input asks for and turns on the spot at the rate its turn input asks for; the tracks never slide
/// sideways. With the engine off (or no input) they brake it to a stop. The inputs come from `joystick`
/// while it is set, else from `moveInput` and `turnInput`. Runs every physics tick.
///
/// While the controller is enabled the tracks do all the gripping, so the road wheels' tyres are given
/// no friction of their own; disabled, the controller gives the tyres their friction back and sets their
/// parking brakes, so a parked tank stands still. A hull without road wheels counts as on the ground
/// when a ray down from `groundProbeHeight` above its origin hits within `groundProbeLength` metres.
class TankController : public Behaviour {
    GANGCITY_TYPE(TankController)
    Ref<TouchJoystick> joystick;
    /// −1 (full reverse) to 1 (full ahead), and −1 (left) to 1 (right).
    float moveInput = 0.f;
    float turnInput = 0.f;
    /// km/h ahead and in reverse.
    float maxSpeed = 35.f;
    float maxReverseSpeed = 15.f;
    /// m/s² of speeding up, and of braking.
    float acceleration = 4.f;
    float braking = 8.f;
    /// Degrees per second.
    float turnSpeed = 40.f;
    /// N·m on each road wheel while the tank is parked.
    float parkingBrakeTorque = 50000.f;
    float groundProbeHeight = 0.5f;
    float groundProbeLength = 1.f;

    void StartEngine() { engineRunning_ = true; }
    void StopEngine() { engineRunning_ = false; }
    [[nodiscard]] bool engineRunning() const { return engineRunning_; }
    [[nodiscard]] bool isGrounded() const { return grounded_; }
    /// km/h, whichever way it moves.
    [[nodiscard]] float speed() const { return speed_; }

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void FixedUpdate() override;

private:
    struct RoadWheel {
        Ref<WheelCollider> wheel;
        float forwardStiffness = 1.f;
        float sidewaysStiffness = 1.f;
    };
    void Tracks(bool driving);
    [[nodiscard]] bool ProbeGround(const Rigidbody& rb) const;

    Ref<Rigidbody> body_;
    std::vector<RoadWheel> wheels_;
    bool driving_ = false;
    bool engineRunning_ = false;
    bool grounded_ = false;
    float speed_ = 0.f;
    bool warned_ = false;
};

/// The tank component's turret (gun) controller: turns `turret` about the hull's up axis and raises
/// `barrel` within its elevation limits, at limited speeds, towards the aim point: the point set by
/// SetAimPoint, else `aimDistance` metres along the forward axis of `aimSource` (the tank camera), else
/// straight ahead. `Fire` launches `shellPrefab` from the muzzle when reloaded.
class TankTurret : public Behaviour {
    GANGCITY_TYPE(TankTurret)
    Ref<GameObject> turret;
    Ref<GameObject> barrel;
    Ref<GameObject> aimSource;
    float aimDistance = 100.f;
    /// Degrees per second.
    float turnSpeed = 45.f;
    float elevationSpeed = 20.f;
    /// Degrees above (positive) the turret's horizon.
    float minElevation = -8.f;
    float maxElevation = 20.f;
    /// The shell's template (optional), its speed (m/s), the muzzle's distance along the barrel and the
    /// seconds between shots.
    PrefabRef shellPrefab;
    float muzzleVelocity = 80.f;
    float muzzleOffset = 3.f;
    float reloadTime = 2.f;

    /// Aims at a world point until ClearAimPoint.
    void SetAimPoint(glm::vec3 point);
    void ClearAimPoint() { hasAimPoint_ = false; }
    /// Fires when reloaded; false (and nothing fired) otherwise.
    bool Fire();
    /// Fire for buttons.
    void FireButton() { (void)Fire(); }

    /// Turret yaw relative to the hull and barrel elevation, degrees.
    [[nodiscard]] float turretYaw() const { return yaw_; }
    [[nodiscard]] float barrelElevation() const { return elevation_; }
    /// Whether the gun points at the aim within `toleranceDegrees` (elevation limits permitting).
    [[nodiscard]] bool IsOnTarget(float toleranceDegrees) const;
    [[nodiscard]] bool canFire() const { return reload_ <= 0.f; }
    /// How many shells it fired.
    [[nodiscard]] int shotsFired() const { return shots_; }

    void Update() override;

private:
    /// The aim as a yaw relative to the hull and an elevation, degrees.
    void GoalAngles(float& yaw, float& elevation) const;
    [[nodiscard]] Transform& hull() const;

    glm::vec3 aimPoint_{0.f};
    bool hasAimPoint_ = false;
    float yaw_ = 0.f;
    float elevation_ = 0.f;
    float reload_ = 0.f;
    int shots_ = 0;
};

}  // namespace engine
