#pragma once

#include <glm/glm.hpp>

#include "platform/event.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Animator;
class NavAgent;
class Rigidbody;
class ThirdPersonCamera;

/// The character of the third-person template: walks and runs by a move input (the front end's joystick
/// or an AI), jumps, rolls, walks to a point over the navigation mesh, and carries the character's health
/// (it is the health holder the rules look up). Lengths in metres, speeds in m/s, angles in degrees,
/// times in seconds of scaled game time.
///
/// Movement runs in Update: camera-relative input when a camera rig is set (world axes otherwise: input x
/// along +x, y along +z), turning towards the way it goes at `rotationSpeed`. With the physics world the
/// character stands on the colliders below it (stepping up to `stepHeight`) and walls stop it; where
/// there is no collider below (or no physics), the ground is the plane at `groundHeight`. A Rigidbody on
/// the character is carried along (no gravity of its own); making it kinematic hangs the character like
/// `isKinematic`. While a walk to a point runs on the navigation mesh, the mesh's agent moves the object
/// and the controller only follows its state. Without a mesh the walk goes in a straight line.
///
/// Death: when health reaches 0 (by Damage, a reset to 0, or any write that the next frame sees) the
/// character stops, drops its input and raises `onDead` once; health above 0 again (a reset) brings it
/// back and raises `onRevived`.
class ThirdPersonController : public CharacterHealth {
    GANGCITY_TYPE(ThirdPersonController)
    float walkSpeed = 2.5f;
    float runSpeed = 6.f;
    /// Degrees per second.
    float rotationSpeed = 720.f;
    /// Height of a jump's apex above the take-off, metres.
    float jumpHeight = 1.2f;
    /// m/s² downwards.
    float gravity = 9.81f;
    float rollDistance = 3.f;
    float rollDuration = 0.6f;
    /// World height of the ground where no collider is below (see the class notes).
    float groundHeight = 0.f;
    /// Highest ledge the character walks up without jumping, metres.
    float stepHeight = 0.4f;
    /// Physics layers the character stands on.
    int groundLayers = -1;
    /// The character's body, for hits and for the navigation agent.
    float capsuleRadius = 0.4f;
    float capsuleHeight = 1.8f;
    /// Navigation areas a walk to a point may use (bit i admits area i; -1 admits all).
    int areaMask = -1;
    /// A walk to a point ends this close to it (at most 0.1 m by default, so that "arrived" reads as a
    /// remaining distance of 0.1 or less).
    float stoppingDistance = 0.1f;

    /// Move input, -1 to 1 each (x: right, y: forward). Read every frame while control is enabled.
    float inputHorizontal = 0.f;
    float inputVertical = 0.f;
    /// Run instead of walk (also the speed of walks to a point).
    bool isRunning = false;
    /// Input is relative to the camera rig's heading (when a rig is set).
    bool cameraRelativeInput = true;
    /// While clear, move input, jumps and rolls are ignored and the move input is zeroed.
    bool controlEnabled = true;
    /// While set the controller does not move the object at all (no gravity either): the character hangs
    /// where it is until released.
    bool isKinematic = false;

    /// The on-foot camera rig that follows this character (optional).
    Ref<ThirdPersonCamera> cameraRig;

    /// Raised once when the character dies. Subscribers are delegates (see Event).
    Event onDead;
    /// Raised when a dead character's health is set above 0 again.
    Event onRevived;

    /// Sets the move input (each clamped to -1..1).
    void SetMoveInput(float x, float y);
    /// The run button: held (true) or released.
    void SetRunning(bool run) { isRunning = run; }
    /// Jumps when on the ground, alive, in control and not hanging. False when refused.
    bool Jump();
    /// A quick roll forward (`rollDistance` over `rollDuration`); same conditions as a jump.
    bool Roll();
    /// Gives the player's input control of the character, or takes it away (the input is zeroed).
    void SetControlEnabled(bool enabled);
    void EnableControl() { SetControlEnabled(true); }
    void DisableControl() { SetControlEnabled(false); }
    /// Hangs the character in place (true) or lets it move and fall again (false).
    void SetKinematic(bool kinematic);

    using CharacterHealth::ResetHealth;
    /// Sets health to `value` (raising `maxHealth` to it when above). 0 or less kills at once (immortality
    /// does not stop a reset); above 0 revives a dead character at once.
    void ResetHealth(float value);
    /// Kills the character (a reset to 0).
    void Kill() { ResetHealth(0.f); }

    /// Walks (or runs, with `isRunning`) to the world point, over the navigation mesh when one is loaded.
    /// False when the character is dead or the mesh has no point near the destination.
    bool MoveTo(glm::vec3 point);
    /// MoveTo for scripts.
    bool MoveToPoint(float x, float y, float z) { return MoveTo({x, y, z}); }
    /// Ends a walk to a point.
    void StopMoving();
    /// True while a walk to a point is set (also after arriving, until stopped).
    [[nodiscard]] bool HasDestination() const { return hasDestination_; }
    /// Path length left of the walk to a point, metres: 0 without one, infinity when it cannot be reached.
    [[nodiscard]] float remainingDistance() const;
    /// True once a walk to a point came within `stoppingDistance`.
    [[nodiscard]] bool HasArrived() const;

    /// Turns the character to face `point` at once (heading only).
    void FaceTowards(glm::vec3 point);
    /// True while the feet are on the ground (as of the last frame or landing).
    [[nodiscard]] bool IsGrounded() const { return grounded_; }
    /// Height of the feet above the ground, metres.
    [[nodiscard]] float GroundDistance() const;
    /// World height of the ground under the point (see the class notes).
    [[nodiscard]] float GroundHeightAt(glm::vec3 point) const;
    /// True while the character hangs in place (`isKinematic`, or its Rigidbody is kinematic).
    [[nodiscard]] bool IsHanging() const;
    /// Speed over the ground during the last frame, m/s.
    [[nodiscard]] float CurrentSpeed() const { return speed_; }
    /// m/s, up positive.
    [[nodiscard]] float VerticalVelocity() const { return verticalVelocity_; }
    [[nodiscard]] bool IsRolling() const { return rollLeft_ > 0.f; }

    /// Gliding (the parachute): falls no faster than `maxFallSpeed` and leaves the horizontal motion to
    /// whoever glides it; move input no longer walks.
    void BeginGlide(float maxFallSpeed);
    /// Ends a glide: the character falls freely again.
    void EndGlide();
    [[nodiscard]] bool IsGliding() const { return gliding_; }
    /// While set (the rope's pull) another component moves the object; the controller neither walks nor
    /// falls. Clearing it lets the character fall from where it was put.
    void SetExternalMotion(bool on);
    [[nodiscard]] bool HasExternalMotion() const { return externalMotion_; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDeath() override;

protected:
    /// Runs the movement and life-state step of one frame (`dt` seconds of scaled time).
    void Step(float dt);
    /// Called after the character died and `onDead` was raised / after it came back.
    virtual void OnCharacterDied() {}
    virtual void OnCharacterRevived() {}
    [[nodiscard]] NavAgent* agent() const;
    [[nodiscard]] Animator* animator() const;

private:
    void SyncLifeState();
    void HandleDeath();
    void HandleRevive();
    [[nodiscard]] bool AgentDriving() const;
    void DisableAgent();
    [[nodiscard]] glm::vec3 InputDirection() const;
    void TurnTowardsYaw(float yaw, float dt);
    void UpdateAnimator() const;

    [[nodiscard]] glm::vec3 LimitByWalls(glm::vec3 start, glm::vec3 move) const;
    void SetBodyKinematic(bool kinematic) const;
    void HoldBody() const;

    Ref<Animator> animator_;
    Ref<NavAgent> agent_;
    Ref<Rigidbody> body_;
    bool deathHandled_ = false;
    bool grounded_ = true;
    float verticalVelocity_ = 0.f;
    float speed_ = 0.f;
    float rollLeft_ = 0.f;
    bool gliding_ = false;
    float glideFallSpeed_ = 0.f;
    bool externalMotion_ = false;
    bool hasDestination_ = false;
    bool onMesh_ = false;
    glm::vec3 destination_{0.f};
};

}  // namespace engine
