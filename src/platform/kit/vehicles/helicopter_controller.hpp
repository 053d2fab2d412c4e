#pragma once

#include "platform/behaviour.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Rigidbody;

/// What the helicopter's eight buttons ask for, as targets of its flight control.
struct HelicopterCommand {
    /// Vertical speed asked for, m/s (positive climbs).
    float climbRate = 0.f;
    /// Turn rate asked for, degrees per second (positive turns right).
    float yawRate = 0.f;
    /// Nose-down attitude asked for, degrees (positive flies forward).
    float pitch = 0.f;
    /// Bank asked for, degrees (positive banks right).
    float roll = 0.f;
};

/// The helicopter component's controller: flies the Rigidbody on (or above) its object from eight button
/// flags (the touch buttons set and clear them). While the player is in, the rotor spins up over
/// `engineStartTime`; the lift holds the asked-for vertical speed (speed up climbs, speed down descends,
/// neither hovers) and the attitude follows the pitch, bank and turn the buttons ask for, levelling out
/// when they are released. Tilting the rotor moves the helicopter along the tilt. Once the player is
/// out the rotor winds down and the buttons are ignored. Runs every physics tick.
///
/// The controller whose player-in flag was last seen set is the component's registered controller.
class HelicopterController : public Behaviour {
    GANGCITY_TYPE(HelicopterController)
    bool speedUpPressed = false;
    bool speedDownPressed = false;
    bool forwardPressed = false;
    bool backwardPressed = false;
    bool turnLeftPressed = false;
    bool turnRightPressed = false;
    bool tiltLeftPressed = false;
    bool tiltRightPressed = false;
    /// The player flies this helicopter.
    bool playerIn = false;
    /// The player has left it: the engine winds down.
    bool playerOut = false;

    /// Seconds from a still rotor to full power (and back).
    float engineStartTime = 3.f;
    /// m/s of climb and descent at full button.
    float climbSpeed = 8.f;
    float descendSpeed = 6.f;
    /// Degrees per second of turn.
    float turnSpeed = 60.f;
    /// Degrees of nose tilt and of bank at full button.
    float maxPitchAngle = 20.f;
    float maxRollAngle = 20.f;
    /// Per second: how quickly vertical speed and attitude reach what is asked.
    float liftResponse = 2.f;
    float attitudeResponse = 3.f;

    void SetPlayerIn(bool in);
    void SetPlayerOut(bool out);
    /// Clears the eight button flags.
    void ReleaseButtons();

    /// The targets the pressed buttons give now (zero while the player is not in).
    [[nodiscard]] HelicopterCommand Command() const;
    /// Rotor power, 0 (still) to 1 (full).
    [[nodiscard]] float enginePower() const { return power_; }
    /// The lift force of the last tick, N.
    [[nodiscard]] float liftForce() const { return lift_; }
    /// Metres per second, whichever way it moves.
    [[nodiscard]] float speed() const { return speed_; }
    [[nodiscard]] bool IsPlayerIn() const { return playerIn && !playerOut; }

    /// The controller whose player-in flag was last set, or null.
    [[nodiscard]] static HelicopterController* Registered();

    void Update() override;
    void FixedUpdate() override;

private:
    void Register();

    Ref<Rigidbody> body_;
    float power_ = 0.f;
    float lift_ = 0.f;
    float speed_ = 0.f;
    bool warned_ = false;
};

}  // namespace engine
