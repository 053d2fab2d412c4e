/*
 * Moves a character once per frame and keeps its life state in step with its health. Update hands
 * the frame time to Step, which settles death or revival, then takes one source of motion: none
 * while hanging or moved from outside, the navigation agent while it drives, otherwise a roll, a
 * straight walk to a point or the move input. That horizontal move is shortened by walls, and the
 * ground height at its end decides between standing and falling. Jump, Roll, MoveTo and the glide
 * calls leave their effect in shared state that the next Step reads. Awake comes first, since it
 * finds the Animator and Rigidbody used later.
 */
#include "platform/kit/character/third_person_controller.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/combat.hpp"
#include "platform/kit/character/third_person_camera.hpp"
#include "platform/render.hpp"

#include "platform/kit/character/world_probe.hpp"

#include "platform/navigation/nav_agent.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/rigidbody.hpp"

namespace engine {

// The strings are the names seen through reflection and need not match the methods: "MoveTo" is
// bound to MoveToPoint, which takes three floats instead of a vector. The cast at "ResetHealthTo"
// picks the float overload, because the class also brings in those of CharacterHealth.
GANGCITY_DESCRIBE(ThirdPersonController, CharacterHealth) {
    t.Field("walkSpeed", &ThirdPersonController::walkSpeed)
        .Field("runSpeed", &ThirdPersonController::runSpeed)
        .Field("rotationSpeed", &ThirdPersonController::rotationSpeed)
        .Field("jumpHeight", &ThirdPersonController::jumpHeight)
        .Field("gravity", &ThirdPersonController::gravity)
        .Field("rollDistance", &ThirdPersonController::rollDistance)
        .Field("rollDuration", &ThirdPersonController::rollDuration)
        .Field("groundHeight", &ThirdPersonController::groundHeight)
        .Field("stepHeight", &ThirdPersonController::stepHeight)
        .Field("groundLayers", &ThirdPersonController::groundLayers)
        .Field("capsuleRadius", &ThirdPersonController::capsuleRadius)
        .Field("capsuleHeight", &ThirdPersonController::capsuleHeight)
        .Field("areaMask", &ThirdPersonController::areaMask)
        .Field("stoppingDistance", &ThirdPersonController::stoppingDistance)
        .Field("inputHorizontal", &ThirdPersonController::inputHorizontal)
        .Field("inputVertical", &ThirdPersonController::inputVertical)
        .Field("isRunning", &ThirdPersonController::isRunning)
        .Field("cameraRelativeInput", &ThirdPersonController::cameraRelativeInput)
        .Field("controlEnabled", &ThirdPersonController::controlEnabled)
        .Field("isKinematic", &ThirdPersonController::isKinematic)
        .Field("cameraRig", &ThirdPersonController::cameraRig)
        .Op("SetMoveInput", &ThirdPersonController::SetMoveInput)
        .Op("SetRunning", &ThirdPersonController::SetRunning)
        .Op("Jump", &ThirdPersonController::Jump)
        .Op("Roll", &ThirdPersonController::Roll)
        .Op("SetControlEnabled", &ThirdPersonController::SetControlEnabled)
        .Op("EnableControl", &ThirdPersonController::EnableControl)
        .Op("DisableControl", &ThirdPersonController::DisableControl)
        .Op("SetKinematic", &ThirdPersonController::SetKinematic)
        .Op("ResetHealthTo", static_cast<void (ThirdPersonController::*)(float)>(&ThirdPersonController::ResetHealth))
        .Op("Kill", &ThirdPersonController::Kill)
        .Op("MoveTo", &ThirdPersonController::MoveToPoint)
        .Op("StopMoving", &ThirdPersonController::StopMoving)
        .Op("HasDestination", &ThirdPersonController::HasDestination)
        .Op("remainingDistance", &ThirdPersonController::remainingDistance)
        .Op("HasArrived", &ThirdPersonController::HasArrived)
        .Op("IsGrounded", &ThirdPersonController::IsGrounded)
        .Op("GroundDistance", &ThirdPersonController::GroundDistance)
        .Op("IsHanging", &ThirdPersonController::IsHanging)
        .Op("CurrentSpeed", &ThirdPersonController::CurrentSpeed)
        .Op("IsRolling", &ThirdPersonController::IsRolling)
        .Op("IsGliding", &ThirdPersonController::IsGliding);
}

namespace {

// Feet up to this many metres above the ground still count as standing, so rounding in the
// position does not start a fall.
constexpr float kGroundTolerance = 1e-3f;
// How far below a character the floor is searched for, metres.
constexpr float kGroundSearch = 1000.f;
// Gap kept between a walking character and a wall, metres.
constexpr float kWallSkin = 0.05f;

// Null covers a missing engine, service or mesh alike, so MoveTo needs one test to choose between
// the agent and a straight walk.
Navigation* LoadedNavigation() {
    if (!Engine::HasCurrent()) return nullptr;
    Navigation* navigation = Engine::Current().FindService<Navigation>();
    return navigation && navigation->HasMesh() ? navigation : nullptr;
}

}  // namespace

void ThirdPersonController::Awake() {
    animator_ = gameObject().GetComponentInChildren<Animator>(true);
    if (Rigidbody* body = gameObject().GetComponent<Rigidbody>()) {
        body_ = body;
        // The controller moves the character; the body only follows and blocks.
        body->SetUseGravity(false);
    }
    // A character placed above the ground starts out falling on its first Step.
    grounded_ = GroundDistance() <= kGroundTolerance;
    // Taken from the present health, so a character that begins dead raises no onDead, while its
    // later revival is still reported.
    deathHandled_ = IsDead();
}

void ThirdPersonController::SetBodyKinematic(bool kinematic) const {
    if (Rigidbody* body = body_.get()) body->SetKinematic(kinematic);
}

// Clears what collisions and forces added to the body since the last Step, so that it does not
// drift away from the position set here. A kinematic body is left alone.
void ThirdPersonController::HoldBody() const {
    if (Rigidbody* body = body_.get(); body && !body->isKinematic) {
        body->SetVelocity(glm::vec3(0.f));
        body->SetAngularVelocity(glm::vec3(0.f));
    }
}

// Either flag is enough, so making the Rigidbody kinematic from elsewhere also hangs the
// character.
bool ThirdPersonController::IsHanging() const {
    if (const Rigidbody* body = body_.get(); body && body->isKinematic) return true;
    return isKinematic;
}

float ThirdPersonController::GroundHeightAt(glm::vec3 point) const {
    const float lift = std::max(0.f, stepHeight);
    const auto floor = world_probe::GroundBelow(point + glm::vec3(0.f, lift, 0.f), lift + kGroundSearch,
                                                &gameObject(), static_cast<std::uint32_t>(groundLayers));
    return floor ? *floor : groundHeight;
}

// Shortens a move but keeps its direction, so the character stops at a wall and does not slide
// along it.
glm::vec3 ThirdPersonController::LimitByWalls(glm::vec3 start, glm::vec3 move) const {
    const float length = glm::length(move);
    if (length <= 1e-5f || !world_probe::Available()) return move;
    const float radius = std::max(0.01f, capsuleRadius * 0.9f);
    // The sphere is raised until its underside clears ledges that can be stepped on. With the
    // defaults the centre is at 0.9 and the radius 0.36, so the underside is at 0.54, above the
    // 0.4 step.
    const glm::vec3 middle = start + glm::vec3(0.f, std::max(capsuleHeight * 0.5f, radius + stepHeight), 0.f);
    const auto blocked = world_probe::MoveBlock(middle, radius, move / length, length + kWallSkin, &gameObject());
    if (!blocked) return move;
    // A move of 0.1 with a hit at 0.08 leaves 0.03. A hit nearer than the skin gives 0, not a step
    // backwards.
    return move / length * std::clamp(*blocked - kWallSkin, 0.f, length);
}

void ThirdPersonController::OnDisable() {
    speed_ = 0.f;
}

void ThirdPersonController::Update() {
    Step(Time::deltaTime());
}

void ThirdPersonController::SetMoveInput(float x, float y) {
    inputHorizontal = std::clamp(x, -1.f, 1.f);
    inputVertical = std::clamp(y, -1.f, 1.f);
}

bool ThirdPersonController::Jump() {
    if (IsDead() || !controlEnabled || IsHanging() || externalMotion_ || gliding_ || !grounded_ || IsRolling())
        return false;
    // This leaves `hasDestination_` set, so a walk to a point goes on in a straight line after the
    // take-off.
    DisableAgent();
    // The take-off speed that gravity uses up exactly at the apex: sqrt(2 * 9.81 * 1.2) is about
    // 4.85 m/s with the defaults. The clamps keep negative settings out of the root.
    verticalVelocity_ = std::sqrt(2.f * std::max(0.f, gravity) * std::max(0.f, jumpHeight));
    // Refuses a second jump before the next Step and sends that Step into its falling branch.
    grounded_ = false;
    if (Animator* a = animator()) a->SetTrigger("Jump");
    return true;
}

bool ThirdPersonController::Roll() {
    if (IsDead() || !controlEnabled || IsHanging() || externalMotion_ || gliding_ || !grounded_ || IsRolling())
        return false;
    DisableAgent();
    // The floor keeps IsRolling true for a zero duration. Step divides by the same floor, so such
    // a roll still covers `rollDistance`.
    rollLeft_ = std::max(rollDuration, 1e-3f);
    if (Animator* a = animator()) a->SetTrigger("Roll");
    return true;
}

void ThirdPersonController::SetControlEnabled(bool enabled) {
    controlEnabled = enabled;
    if (!enabled) SetMoveInput(0.f, 0.f);
}

void ThirdPersonController::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    SetBodyKinematic(kinematic);
    // Clearing the fall speed here makes a released character fall from rest.
    if (kinematic) {
        verticalVelocity_ = 0.f;
        speed_ = 0.f;
    }
}

void ThirdPersonController::ResetHealth(float value) {
    health = std::max(0.f, value);
    if (health > maxHealth) maxHealth = health;
    // Runs the death or revival events before returning instead of at the next Step.
    SyncLifeState();
}

void ThirdPersonController::OnDeath() {
    SyncLifeState();
}

// Compares health with what was last handled, so each change is acted on once, whether it came
// through ResetHealth, OnDeath or a direct write that Step notices.
void ThirdPersonController::SyncLifeState() {
    if (IsDead() && !deathHandled_)
        HandleDeath();
    else if (!IsDead() && deathHandled_)
        HandleRevive();
}

void ThirdPersonController::HandleDeath() {
    // Set before any callback, so a subscriber that calls Kill again does not raise `onDead`
    // twice.
    deathHandled_ = true;
    SetMoveInput(0.f, 0.f);
    isRunning = false;
    rollLeft_ = 0.f;
    StopMoving();
    if (Animator* a = animator()) {
        a->SetBool("isDead", true);
        a->SetTrigger("Die");
    }
    // The subclass hook runs before the subscribers, here and in HandleRevive.
    OnCharacterDied();
    onDead.Raise();
}

void ThirdPersonController::HandleRevive() {
    deathHandled_ = false;
    if (Animator* a = animator()) a->SetBool("isDead", false);
    OnCharacterRevived();
    onRevived.Raise();
}

Animator* ThirdPersonController::animator() const {
    return animator_.get();
}

NavAgent* ThirdPersonController::agent() const {
    return agent_.get();
}

// `onMesh_` is set by MoveTo and cleared by DisableAgent, so an agent enabled by other code does
// not count as driving.
bool ThirdPersonController::AgentDriving() const {
    const NavAgent* a = agent_.get();
    return a && a->enabled() && onMesh_;
}

// Keeps the destination. Callers that want the walk to end use StopMoving.
void ThirdPersonController::DisableAgent() {
    if (NavAgent* a = agent_.get()) {
        a->ResetPath();
        a->SetEnabled(false);
    }
    onMesh_ = false;
}

bool ThirdPersonController::MoveTo(glm::vec3 point) {
    if (IsDead()) return false;
    destination_ = point;
    hasDestination_ = true;
    rollLeft_ = 0.f;
    if (LoadedNavigation()) {
        NavAgent* a = agent_.get();
        // The agent is looked up or added on the first walk over a mesh, then reused.
        if (!a) {
            a = gameObject().GetComponent<NavAgent>();
            if (!a) a = &gameObject().AddComponent<NavAgent>();
            agent_ = a;
        }
        a->radius = std::min(capsuleRadius, Navigation::kMaxAgentRadius);
        a->height = capsuleHeight;
        a->areaMask = areaMask;
        a->speed = isRunning ? runSpeed : walkSpeed;
        a->stoppingDistance = stoppingDistance;
        a->SetEnabled(true);
        onMesh_ = true;
        grounded_ = true;
        verticalVelocity_ = 0.f;
        if (a->SetDestination(point)) return true;
        // A refused destination is dropped entirely; otherwise Step would walk towards it in a
        // straight line.
        DisableAgent();
        hasDestination_ = false;
        return false;
    }
    // With no mesh the destination alone is enough: Step heads straight for it.
    DisableAgent();
    return true;
}

void ThirdPersonController::StopMoving() {
    hasDestination_ = false;
    DisableAgent();
}

float ThirdPersonController::remainingDistance() const {
    if (!hasDestination_) return 0.f;
    if (AgentDriving()) return agent_->remainingDistance();
    return combat::FlatDistance(transform().position(), destination_);
}

bool ThirdPersonController::HasArrived() const {
    // The small margin accepts a straight walk that rounding leaves just outside the stopping
    // distance.
    return hasDestination_ && remainingDistance() <= stoppingDistance + 1e-3f;
}

void ThirdPersonController::FaceTowards(glm::vec3 point) {
    const float yaw = combat::YawTowards(transform().position(), point, combat::YawOf(transform().forward()));
    transform().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0.f, 1.f, 0.f)));
}

float ThirdPersonController::GroundDistance() const {
    const glm::vec3 p = transform().position();
    // Feet below the ground found, as at the foot of a low ledge, read as 0.
    return std::max(0.f, p.y - GroundHeightAt(p));
}

// The current fall speed is kept, and the next Step cuts it to the limit. A limit of 0 or less
// stops the descent.
void ThirdPersonController::BeginGlide(float maxFallSpeed) {
    gliding_ = true;
    glideFallSpeed_ = std::max(0.f, maxFallSpeed);
    rollLeft_ = 0.f;
    DisableAgent();
    grounded_ = GroundDistance() <= kGroundTolerance;
}

void ThirdPersonController::EndGlide() {
    gliding_ = false;
}

void ThirdPersonController::SetExternalMotion(bool on) {
    externalMotion_ = on;
    if (on) {
        DisableAgent();
        rollLeft_ = 0.f;
    }
    // Reset both on taking over and on release, so the character falls from rest afterwards.
    // `grounded_` is measured anew because Step does not update it while something else moves the
    // object.
    verticalVelocity_ = 0.f;
    grounded_ = GroundDistance() <= kGroundTolerance;
}

glm::vec3 ThirdPersonController::InputDirection() const {
    glm::vec2 in(inputHorizontal, inputVertical);
    const float length = glm::length(in);
    if (length <= 1e-4f) return glm::vec3(0.f);
    // Only long input is shortened: (1, 1) becomes about (0.71, 0.71), so diagonals are no faster,
    // while a half-tilted stick still gives half speed.
    if (length > 1.f) in /= length;
    glm::vec3 forward(0.f, 0.f, 1.f);
    if (cameraRelativeInput)
        if (const ThirdPersonCamera* rig = cameraRig.get()) forward = rig->flatForward();
    const glm::vec3 right(forward.z, 0.f, -forward.x);
    return right * in.x + forward * in.y;
}

void ThirdPersonController::TurnTowardsYaw(float yaw, float dt) {
    const float current = combat::YawOf(transform().forward());
    // Takes the shorter way round. From 350 to 10 the remainder is -340, which becomes +20.
    float d = std::fmod(yaw - current, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    const float step = std::max(0.f, rotationSpeed) * dt;
    // Ends exactly on the target once it is within reach, which prevents swinging back and forth
    // around it.
    const float next = std::abs(d) <= step ? yaw : current + (d > 0.f ? step : -step);
    transform().SetRotation(glm::angleAxis(glm::radians(next), glm::vec3(0.f, 1.f, 0.f)));
}

void ThirdPersonController::Step(float dt) {
    // Comes before the time check, so a death is noticed even while scaled time stands still.
    SyncLifeState();
    // Later steps divide by `dt`.
    if (dt <= 0.f) return;
    Transform& t = transform();
    const glm::vec3 start = t.position();

    HoldBody();
    if (IsHanging() || externalMotion_) {
        speed_ = 0.f;
        UpdateAnimator();
        return;
    }
    // The input fields are public, so values written directly are cleared here too.
    if (!controlEnabled) SetMoveInput(0.f, 0.f);

    if (AgentDriving()) {
        agent_->speed = isRunning ? runSpeed : walkSpeed;
        agent_->stoppingDistance = stoppingDistance;
        // Stick input takes the character back from the walk to a point.
        if (controlEnabled && glm::length(InputDirection()) > 0.f && !IsDead()) StopMoving();
        const glm::vec3 v = agent_->velocity();
        speed_ = glm::length(glm::vec2(v.x, v.z));
        // Asked again because StopMoving may just have released the agent; the stick then moves
        // the character in this same frame.
        if (AgentDriving()) {
            grounded_ = true;
            verticalVelocity_ = 0.f;
            UpdateAnimator();
            return;
        }
    }

    glm::vec3 move(0.f);
    if (rollLeft_ > 0.f) {
        // The last frame uses only the time left, so the length does not depend on frame rate: 3 m
        // in 0.6 s is 5 m/s, and frames of 0.25 s give 1.25 + 1.25 + 0.5.
        const float used = std::min(dt, rollLeft_);
        move = t.forward() * (rollDistance / std::max(rollDuration, 1e-3f)) * used;
        move.y = 0.f;
        rollLeft_ -= used;
    } else if (!IsDead() && !gliding_) {
        glm::vec3 wish(0.f);
        float speed = isRunning ? runSpeed : walkSpeed;
        if (hasDestination_) {
            const glm::vec3 to(destination_.x - start.x, 0.f, destination_.z - start.z);
            const float left = glm::length(to);
            if (left > stoppingDistance) {
                wish = to / left;
                // Slows the last step to end on the stopping distance: 0.12 m left with 0.1
                // allowed and a `dt` of 0.02 gives 1 m/s.
                speed = std::min(speed, (left - stoppingDistance) / dt);
            }
        } else if (controlEnabled) {
            wish = InputDirection();
        }
        const float amount = glm::length(wish);
        if (amount > 0.f) {
            TurnTowardsYaw(combat::YawOf(wish), dt);
            move = wish * speed * dt;
        }
    }

    // Walls come first, because the ground must be sampled where the character really ends up.
    glm::vec3 p = start + LimitByWalls(start, move);
    const float ground = GroundHeightAt(p);
    // Higher ground within step reach lifts the feet at once. Ground that drops away by more than
    // the tolerance leads to the falling branch, which can land again in the same step.
    const bool standing = grounded_ && verticalVelocity_ <= 0.f && p.y <= ground + kGroundTolerance;
    if (standing) {
        p.y = ground;
        verticalVelocity_ = 0.f;
    } else {
        verticalVelocity_ -= std::max(0.f, gravity) * dt;
        // Limits only the descent; upward speed passes unchanged.
        if (gliding_) verticalVelocity_ = std::max(verticalVelocity_, -glideFallSpeed_);
        p.y += verticalVelocity_ * dt;
        grounded_ = false;
        if (p.y <= ground) {
            p.y = ground;
            verticalVelocity_ = 0.f;
            grounded_ = true;
        }
    }
    if (p != start) t.SetPosition(p);
    // Measured from the distance covered, so pushing against a wall reads as standing still.
    speed_ = combat::FlatDistance(start, p) / dt;
    UpdateAnimator();
}

void ThirdPersonController::UpdateAnimator() const {
    Animator* a = animator_.get();
    if (!a) return;
    // A fraction of running speed: walking at 2.5 with a run of 6 gives about 0.42.
    a->SetFloat("InputMagnitude", runSpeed > 0.f ? std::min(1.f, speed_ / runSpeed) : 0.f);
    a->SetBool("IsGrounded", grounded_);
    // Holding run is not enough: a blocked or barely tilted character does not count as sprinting.
    a->SetBool("IsSprinting", isRunning && speed_ > walkSpeed);
}

}  // namespace engine
