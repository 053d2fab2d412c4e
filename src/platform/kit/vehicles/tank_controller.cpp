/*
 * Drives a tracked hull and aims and fires its gun, as two independent behaviours. The hull
 * controller takes over the road wheels by zeroing their tyre friction, then on each physics tick
 * checks for ground and corrects the body's velocity and yaw rate directly. The turret works per
 * frame: it converts an aim point into hull-relative angles, moves its own stored angles towards
 * them at limited speed and writes those to the turret and barrel transforms. The stored angles,
 * not the transforms, are the state that aiming checks compare against.
 */
#include "platform/kit/vehicles/vehicle_math.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace engine {

namespace {

using namespace vehicle_math;

}  // namespace

GANGCITY_DESCRIBE(TankController, Behaviour) {
    t.Field("joystick", &TankController::joystick)
        .Field("moveInput", &TankController::moveInput)
        .Field("turnInput", &TankController::turnInput)
        .Field("maxSpeed", &TankController::maxSpeed)
        .Field("maxReverseSpeed", &TankController::maxReverseSpeed)
        .Field("acceleration", &TankController::acceleration)
        .Field("braking", &TankController::braking)
        .Field("turnSpeed", &TankController::turnSpeed)
        .Field("parkingBrakeTorque", &TankController::parkingBrakeTorque)
        .Field("groundProbeHeight", &TankController::groundProbeHeight)
        .Field("groundProbeLength", &TankController::groundProbeLength)
        .Op("StartEngine", &TankController::StartEngine)
        .Op("StopEngine", &TankController::StopEngine)
        .Op("engineRunning", &TankController::engineRunning)
        .Op("isGrounded", &TankController::isGrounded)
        .Op("speed", &TankController::speed);
}

void TankController::OnEnable() {
    Tracks(true);
}

void TankController::Start() {
    Tracks(true);
}

void TankController::OnDisable() {
    Tracks(false);
}

// Takes the road wheels over (true) or hands them back (false). Repeated calls with true are
// harmless, which lets OnEnable, Start and FixedUpdate all make them: whichever first finds the
// body and its wheels does the work.
void TankController::Tracks(bool driving) {
    if (!driving) {
        for (RoadWheel& r : wheels_) {
            if (WheelCollider* w = r.wheel.get()) {
                w->forwardFriction.stiffness = r.forwardStiffness;
                w->sidewaysFriction.stiffness = r.sidewaysStiffness;
                w->motorTorque = 0.f;
                w->brakeTorque = parkingBrakeTorque;
            }
        }
        driving_ = false;
        return;
    }
    if (!body_)
        body_ = gameObject().GetComponentInParent<Rigidbody>();
    // The stiffness values must be recorded once only. A second pass would read the zeros written
    // below and later restore those as the tyres' own friction.
    if (driving_)
        return;
    wheels_.clear();
    if (Rigidbody* rb = body_.get()) {
        for (WheelCollider* w : rb->gameObject().GetComponentsInChildren<WheelCollider>(true)) {
            // Skips wheels whose nearest Rigidbody is another one, such as those of a separate
            // body parented under the hull.
            if (w->gameObject().GetComponentInParent<Rigidbody>() != rb)
                continue;
            wheels_.push_back({w, w->forwardFriction.stiffness, w->sidewaysFriction.stiffness});
            w->forwardFriction.stiffness = 0.f;
            w->sidewaysFriction.stiffness = 0.f;
            w->motorTorque = 0.f;
            w->brakeTorque = 0.f;
        }
    }
    // Stays false when no wheel was found, so FixedUpdate searches again on the next tick and
    // picks up wheels that appear later.
    driving_ = !wheels_.empty();
}

// Running road wheels decide alone: one touching is enough, and if none touches the hull is
// airborne. The ray is used only when no wheel is running.
bool TankController::ProbeGround(const Rigidbody& rb) const {
    bool any = false;
    for (const RoadWheel& r : wheels_) {
        const WheelCollider* w = r.wheel.get();
        if (!w || !w->IsRunning())
            continue;
        any = true;
        if (w->isGrounded())
            return true;
    }
    if (any)
        return false;
    // The ray starts above the origin and is lengthened by the same amount, so it ends
    // groundProbeLength below: with 0.5 and 1 it is 1.5 m long. All hits are examined because the
    // hull's own colliders may lie in its path.
    const Transform& t = transform();
    for (const RaycastHit& hit : Physics::RaycastAll(t.position() + t.up() * groundProbeHeight, -t.up(),
                                                     groundProbeLength + groundProbeHeight))
        if (hit.rigidbody != &rb)
            return true;
    return false;
}

void TankController::FixedUpdate() {
    if (!body_ || !driving_)
        Tracks(true);
    Rigidbody* rb = body_.get();
    if (!rb) {
        // Logged once per controller, since this branch would otherwise write a line every tick.
        if (!warned_)
            Log::Error("{}: TankController has no Rigidbody; it cannot drive", gameObject().name);
        warned_ = true;
        return;
    }
    if (!rb->IsRunning() || rb->isKinematic) {
        grounded_ = false;
        speed_ = 0.f;
        return;
    }
    const float dt = Time::fixedDeltaTime();
    const Transform& t = transform();
    grounded_ = ProbeGround(*rb);
    const glm::vec3 v = rb->velocity();
    // Taken from the whole velocity, falling included, and updated before the ground check so that
    // it stays current in the air.
    speed_ = glm::length(v) * kMsToKmh;
    // Tracks without ground can neither push nor steer, so an airborne hull keeps its momentum.
    if (!grounded_)
        return;

    float move = moveInput;
    float turn = turnInput;
    if (const TouchJoystick* stick = joystick.get()) {
        const glm::vec2 value = stick->value();
        move = value.y;
        turn = value.x;
    }
    // Zeroed input makes the goal speed 0, so a stopped engine brakes the tank through the same
    // path as a released stick.
    if (!engineRunning_)
        move = turn = 0.f;
    move = std::clamp(move, -1.f, 1.f);
    turn = std::clamp(turn, -1.f, 1.f);

    const glm::vec3 forward = t.forward();
    const glm::vec3 right = t.right();
    const float along = glm::dot(v, forward);
    // Goal in m/s, signed: full ahead at 35 km/h is about 9.7, full reverse at 15 km/h about -4.2.
    const float goal = (move >= 0.f ? move * maxSpeed : move * maxReverseSpeed) / kMsToKmh;
    // Speeding up means a larger goal in the current direction. Rolling ahead at 5 m/s with full
    // reverse asked, the product is negative, so the braking rate applies; from standstill the
    // product is 0 and acceleration applies.
    const bool speedingUp = std::abs(goal) > std::abs(along) && goal * along >= 0.f;
    const float next = MoveTowards(along, goal, (speedingUp ? acceleration : braking) * dt);
    // Tracks grip sideways: the sliding part of the velocity is taken away.
    const float sideways = glm::dot(v, right);
    // Only the forward and sideways parts change; velocity along the hull's up axis is left to
    // gravity and the suspension.
    rb->AddForce(forward * (next - along) - right * sideways, ForceMode::VelocityChange);

    glm::vec3 w = rb->angularVelocity();
    const float yawGoal = glm::radians(turn * turnSpeed);
    // The yaw rate may change by four times turnSpeed per second, so full turning rate is reached
    // from rest in a quarter of a second. Pitch and roll rates stay as physics left them.
    w.y = MoveTowards(w.y, yawGoal, glm::radians(4.f * turnSpeed) * dt);
    rb->SetAngularVelocity(w);
}

GANGCITY_DESCRIBE(TankTurret, Behaviour) {
    t.Field("turret", &TankTurret::turret)
        .Field("barrel", &TankTurret::barrel)
        .Field("aimSource", &TankTurret::aimSource)
        .Field("aimDistance", &TankTurret::aimDistance)
        .Field("turnSpeed", &TankTurret::turnSpeed)
        .Field("elevationSpeed", &TankTurret::elevationSpeed)
        .Field("minElevation", &TankTurret::minElevation)
        .Field("maxElevation", &TankTurret::maxElevation)
        .Field("muzzleVelocity", &TankTurret::muzzleVelocity)
        .Field("muzzleOffset", &TankTurret::muzzleOffset)
        .Field("reloadTime", &TankTurret::reloadTime)
        .Op("ClearAimPoint", &TankTurret::ClearAimPoint)
        .Op("FireButton", &TankTurret::FireButton)
        .Op("turretYaw", &TankTurret::turretYaw)
        .Op("barrelElevation", &TankTurret::barrelElevation)
        .Op("IsOnTarget", &TankTurret::IsOnTarget)
        .Op("canFire", &TankTurret::canFire)
        .Op("shotsFired", &TankTurret::shotsFired);
}

void TankTurret::SetAimPoint(glm::vec3 point) {
    aimPoint_ = point;
    hasAimPoint_ = true;
}

// The frame the yaw is measured in. It is the turret's parent because Update writes the yaw as the
// turret's local rotation; without such a parent this object's own transform serves.
Transform& TankTurret::hull() const {
    if (const GameObject* t = turret.get(); t && t->transform().parent())
        return *t->transform().parent();
    return transform();
}

// Returns unclamped angles; callers apply the elevation limits. Both are measured from the
// turret's position.
void TankTurret::GoalAngles(float& yaw, float& elevation) const {
    const Transform& frame = hull();
    const glm::vec3 pivot = turret ? turret->transform().position() : transform().position();
    glm::vec3 aim;
    if (hasAimPoint_) {
        aim = aimPoint_;
    } else if (const GameObject* source = aimSource.get()) {
        aim = source->transform().position() + source->transform().forward() * aimDistance;
    } else {
        aim = pivot + frame.forward() * aimDistance;
    }
    // Undoing the hull's rotation makes the angles independent of how the hull stands. A local
    // offset of (10, 0, 10) gives yaw 45 and elevation 0; (0, 10, 10) gives yaw 0 and elevation
    // 45.
    const glm::vec3 local = glm::inverse(frame.rotation()) * (aim - pivot);
    yaw = glm::degrees(std::atan2(local.x, local.z));
    elevation = glm::degrees(std::atan2(local.y, glm::length(glm::vec2(local.x, local.z))));
}

bool TankTurret::IsOnTarget(float toleranceDegrees) const {
    float yaw = 0.f, elevation = 0.f;
    GoalAngles(yaw, elevation);
    // An aim beyond the limits counts as reached once the barrel is at its stop: a wanted 45 is
    // compared as 20 with the default maximum.
    elevation = std::clamp(elevation, minElevation, maxElevation);
    return std::abs(WrapDegrees(yaw - yaw_)) <= toleranceDegrees &&
           std::abs(elevation - elevation_) <= toleranceDegrees;
}

void TankTurret::Update() {
    const float dt = Time::deltaTime();
    reload_ = std::max(0.f, reload_ - dt);
    float yaw = 0.f, elevation = 0.f;
    GoalAngles(yaw, elevation);
    // Wrapping the difference picks the shorter way round: from 170 to -170 it is 20 degrees, not
    // -340.
    const float turn = WrapDegrees(yaw - yaw_);
    yaw_ = WrapDegrees(yaw_ + std::clamp(turn, -turnSpeed * dt, turnSpeed * dt));
    elevation_ =
        MoveTowards(elevation_, std::clamp(elevation, minElevation, maxElevation), elevationSpeed * dt);
    if (GameObject* t = turret.get())
        t->transform().SetLocalRotation(glm::angleAxis(glm::radians(yaw_), glm::vec3(0.f, 1.f, 0.f)));
    // Raising the barrel is a negative turn about its right axis.
    if (GameObject* b = barrel.get())
        b->transform().SetLocalRotation(glm::angleAxis(glm::radians(-elevation_), glm::vec3(1.f, 0.f, 0.f)));
}

// Reload starts and the shot is counted even when there is no shell prefab, and the call still
// returns true.
bool TankTurret::Fire() {
    if (reload_ > 0.f || !IsRunning())
        return false;
    reload_ = reloadTime;
    ++shots_;
    if (!shellPrefab)
        return true;
    // The muzzle direction comes from the barrel, else the turret, else this object, so a partly
    // assembled tank can still shoot.
    const Transform& muzzle = barrel ? barrel->transform() : (turret ? turret->transform() : transform());
    const glm::vec3 direction = muzzle.forward();
    GameObject* shell =
        Instantiate(shellPrefab, muzzle.position() + direction * muzzleOffset, muzzle.rotation());
    if (shell) {
        if (Rigidbody* rb = shell->GetComponent<Rigidbody>())
            rb->SetVelocity(direction * muzzleVelocity);
    }
    return true;
}

}  // namespace engine
