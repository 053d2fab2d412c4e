/*
 * Simulates a car on four wheel colliders: engine, gears, grip, steering, sound and crashes. Each
 * physics tick takes steer, accel and brake, from the path follower for AI cars, and shifts gears.
 * A first pass over the wheels sets brakes and friction, poses the meshes and gathers wheel
 * speeds; these give motorRPM, from which the second pass sets motor torque, along with steering.
 * The wheels share slip and slip2, which weaken grip, and a collision raises slip2 on the other
 * car. Update passes the gear state to the follower.
 */
#include "traffic/traffic_car_control.hpp"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_types.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"

namespace game {

namespace {

// Turns metres per second into the unit of speed and of the limits compared with it: 10 m/s reads
// as 27.
constexpr float kSpeedFactor = 2.7f;
constexpr float kMinTyreSlip = 0.01f;
constexpr float kRpmCeiling = 5500.f;
constexpr float kRpmCut = 5200.f;
constexpr float kOverSpeedBrake = 2000.f;
constexpr float kAirborneForce = 5000.f;

// A car without a follower counts as player-driven, so Tick uses its input fields as they were
// last set.
VehicleStatus StatusOf(const TrafficVehiclePathHandler* follower) {
    return follower ? follower->vehicleStatus : VehicleStatus::Player;
}

// Looks on the root object, so a hit on any child collider still finds the car. Null when there is
// no transform or the root is not a traffic car.
TrafficCarControl* TrafficCarOf(engine::Transform* t) {
    return t ? t->root().gameObject().GetComponent<TrafficCarControl>() : nullptr;
}

}  // namespace

GANGCITY_DESCRIBE(TrafficCarControl, engine::Behaviour) {
    using T = TrafficCarControl;
    t.Field("AIVScript", &T::AIVScript)
        .Field("steer", &T::steer)
        .Field("accel", &T::accel)
        .Field("brake", &T::brake)
        .Field("curTorque", &T::curTorque)
        .Field("speed", &T::speed)
        .Field("lastSpeed", &T::lastSpeed)
        .Field("efficiencyTableStep", &T::efficiencyTableStep)
        .Field("shiftDelay", &T::shiftDelay)
        .Field("currentGear", &T::currentGear)
        .Field("NeutralGear", &T::NeutralGear)
        .Field("motorRPM", &T::motorRPM)
        .Field("Backward", &T::Backward)
        .Field("wantedRPM", &T::wantedRPM)
        .Field("w_rotate", &T::w_rotate)
        .Field("slip", &T::slip)
        .Field("slip2", &T::slip2)
        .Field("myRigidbody", &T::myRigidbody)
        .Field("carOff", &T::carOff)
        .Op("OffWheelParticleOnEnter", &T::OffWheelParticleOnEnter)
        .Op("ShiftUp", &T::ShiftUp)
        .Op("ShiftDown", &T::ShiftDown);
}

void TrafficCarControl::Awake() {
    WheelParticlesList.clear();
    AIVScript = gameObject().GetComponent<TrafficVehiclePathHandler>();
    myRigidbody = gameObject().GetComponent<engine::Rigidbody>();
    if (AIVScript && carSounds.horn) AIVScript->horn = carSounds.horn;
    carOff = StatusOf(AIVScript.get()) == VehicleStatus::EmptyOff;
    if (carSetting.automaticGear) NeutralGear = false;

    const ConnectWheel& c = carWheels.wheels;
    // The order is front right, front left, back right, back left. Indices below 2 are the front
    // axle here and in Tick, and Particle follows the same order.
    const std::array<std::pair<engine::GameObject*, engine::WheelCollider*>, 4> parts{{
        {c.frontRight.get(), c.FrontRightCollider.get()},
        {c.frontLeft.get(), c.frontLeftCollider.get()},
        {c.backRight.get(), c.backRightCollider.get()},
        {c.backLeft.get(), c.backLeftCollider.get()},
    }};
    for (std::size_t i = 0; i < 4; ++i) {
        WheelComponent& w = wheels[i];
        const bool front = i < 2;
        w.wheel = parts[i].first;
        w.collider = parts[i].second;
        w.drive = front ? c.frontWheelDrive : c.backWheelDrive;
        // Back wheels get a steering range of 0, so the steering code can treat all four wheels
        // alike.
        w.maxSteer = front ? carSetting.maxSteerAngle : 0.f;
        w.pos_y = w.wheel ? w.wheel->transform().position().y : 0.f;
        w.startPos = w.collider ? w.collider->transform().localPosition() : glm::vec3(0.f);
        if (engine::WheelCollider* col = w.collider.get()) {
            col->suspensionDistance = carWheels.setting.Distance;
            col->suspensionSpring.spring = carSetting.springs;
            col->suspensionSpring.damper = carSetting.dampers;
            col->radius = carWheels.setting.Radius;
            col->mass = carWheels.setting.Weight;
            col->forwardFriction.asymptoteValue = 5000.f;
            col->forwardFriction.extremumSlip = 2.f;
            col->forwardFriction.asymptoteSlip = 20.f;
            col->forwardFriction.stiffness = carSetting.stiffness;
            col->sidewaysFriction.asymptoteValue = 7500.f;
            col->sidewaysFriction.asymptoteSlip = 2.f;
            col->sidewaysFriction.stiffness = carSetting.stiffness;
        }
    }
    // The steering wheel's resting angle in degrees; Tick turns the mesh from here, so it has to
    // be read before the first tick.
    if (carSetting.carSteer) steerCurAngle = glm::degrees(glm::eulerAngles(carSetting.carSteer->transform().localRotation()));
}

void TrafficCarControl::Update() {
    TrafficVehiclePathHandler* follower = AIVScript.get();
    const VehicleStatus status = StatusOf(follower);
    if (engine::AudioSource* engineSound = carSounds.IdleEngine.get()) {
        if (status == VehicleStatus::EmptyOff) {
            engineSound->mute = true;
        } else if (carOff) {
            engineSound->mute = false;
            // Cleared so that the unmute is not repeated every frame.
            carOff = false;
        }
    }
    if (!follower) return;
    // An AI car returns before the gear state is copied; the follower receives it only from a
    // player's car.
    if (status == VehicleStatus::AI) {
        follower->AIActive = true;
        return;
    }
    follower->AIActive = false;
    if (status == VehicleStatus::Player) {
        follower->automaticGear = carSetting.automaticGear;
        follower->neutralGear = NeutralGear;
        follower->currentGear = currentGear;
        follower->motorRPM = motorRPM;
        follower->powerShift = powerShift;
    }
}

void TrafficCarControl::FixedUpdate() { Tick(engine::Time::fixedDeltaTime()); }

void TrafficCarControl::Tick(float dt) {
    engine::Rigidbody* body = myRigidbody.get();
    if (!body) return;
    TrafficVehiclePathHandler* follower = AIVScript.get();
    const VehicleStatus status = StatusOf(follower);
    const std::vector<float>& gears = carSetting.gears;
    // With no gears the tick stops here, because gears[0] and the gear index below need at least
    // one entry.
    if (gears.empty()) return;

    speed = glm::length(body->velocity()) * kSpeedFactor;
    if (follower) follower->vehicleSpeed = speed;
    // A sudden loss of more than 10 in one tick counts as a skid: dropping from 60 to 45 sets slip
    // to 60 / 15 = 4.
    if (speed < lastSpeed - 10.f && slip < 10.f) slip = lastSpeed / 15.f;
    lastSpeed = speed;
    slip2 = traffic::MoveTowards(slip2, 0.f, 0.1f);
    // The centre of mass is written only when the setting differs from the one last applied, so a
    // change during play still takes effect.
    if (appliedCentre_ != carSetting.shiftCentre) {
        body->SetCenterOfMass(carSetting.shiftCentre);
        appliedCentre_ = carSetting.shiftCentre;
    }

    // An EmptyOn car has its inputs zeroed and an AI car copies its follower's. In the other
    // states the fields keep what was last written to them.
    if (status == VehicleStatus::EmptyOn) {
        steer = 0.f;
        accel = 0.f;
        brake = false;
    } else if (status == VehicleStatus::AI && follower) {
        steer = follower->AISteer;
        accel = follower->AIAccel;
        brake = follower->AIBrake;
    }
    const ConnectWheel& drive = carWheels.wheels;
    // This comes before the gear logic, so a car with no driven axle does not shift on throttle
    // either.
    if (!drive.frontWheelDrive && !drive.backWheelDrive) accel = 0.f;

    if (carSetting.carSteer)
        carSetting.carSteer->transform().SetLocalRotation(
            glm::quat(glm::radians(steerCurAngle + glm::vec3(0.f, 0.f, steer * -120.f))));

    // Gear 0 is reverse and gear 1 the lowest forward gear. Changing between the two needs a speed
    // below 5 and throttle in the new direction; higher gears change on motorRPM. Gear 1 with
    // negative throttle takes the second branch even at speed, so it cannot shift up.
    if (carSetting.automaticGear) {
        if (currentGear == 0) {
            if (accel > 0.f && speed < 5.f) ShiftUp();
        } else if (currentGear == 1 && accel < 0.f) {
            if (speed < 5.f) ShiftDown();
        } else if (motorRPM > carSetting.shiftUpRPM && accel > 0.f && speed > 10.f && !brake) {
            ShiftUp();
        } else if (motorRPM < carSetting.shiftDownRPM && currentGear >= 2) {
            ShiftDown();
        }
    }

    if (speed < 1.f) Backward = true;
    // In reverse, negative throttle is turned positive so that it drives instead of braking. speed
    // is a length and never negative, so this needs a negative gears[0]: with -2 the flip holds
    // below 20. Past that Backward clears, and it is set again only below a speed of 1.
    if (currentGear == 0 && Backward) {
        if (speed < -10.f * gears[0])
            accel = -accel;
        else
            Backward = false;
    }
    // Nine tenths carry over each tick, so steady throttle settles at ten times its share: full
    // throttle approaches 5500. Braking resets it to 0 in the wheel loop.
    wantedRPM = accel * 550.f + wantedRPM * 0.9f;

    float rpmSum = 0.f;
    int samples = 0;
    const glm::vec3 up = body->transform().up();
    // The lower bound keeps the division by scale below finite on a flattened body.
    const float scale = std::max(body->transform().localScale().y, 1e-4f);
    const engine::Transform* meshParent = nullptr;
    glm::mat4 meshFrame(1.f);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        WheelComponent& w = wheels[i];
        engine::WheelCollider* col = w.collider.get();
        if (!col) continue;
        if (w.drive) {
            // In neutral, or when braking in the lowest gears, the engine follows the throttle
            // instead of the wheels.
            const bool idle = NeutralGear || (brake && currentGear <= 1);
            rpmSum += idle ? accel * carSetting.idleRPM : col->rpm();
            ++samples;
        }
        if (accel >= 0.f && !brake) {
            // Without throttle or in neutral a light brake lets the car roll to a stop.
            col->brakeTorque = (accel == 0.f || NeutralGear) ? 1000.f : 0.f;
            // slip closes 2% of the gap to its target, which is 1.5, or |steer| + 1 above a speed
            // of 100. The step runs once per wheel on this path, so up to four times a tick.
            if (speed > 0.f)
                slip += ((speed > 100.f ? std::fabs(steer) + 1.f : 1.5f) - slip) * 0.02f;
            else
                slip += (0.01f - slip) * 0.02f;
            w_rotate = w.rotation;
        }
        const bool backWheel = i >= 2;
        // Negative throttle brakes every wheel, while the brake input acts on the back wheels
        // only.
        if (accel < 0.f || (brake && backWheel)) {
            if (accel > 0.f)
                slip += std::min(std::max(accel * 0.01f, 0.f), 1.f) * (5.f - slip);
            else
                slip += (1.f - slip) * (speed > 1.f ? 0.002f : 0.02f);
            wantedRPM = 0.f;
            col->brakeTorque = carSetting.brakePower;
            // Each braking tick starts again from the angle stored while rolling, so the mesh
            // looks locked instead of turning on.
            w.rotation = w_rotate;
        }
        // A car braking in its first tick has no slip yet: the tyres never get an infinite stiffness.
        const float softness = std::max(slip + slip2, kMinTyreSlip);
        col->forwardFriction.asymptoteValue = 5000.f;
        col->forwardFriction.extremumSlip = 2.f;
        col->forwardFriction.asymptoteSlip = 20.f;
        // Grip falls as slip grows: a stiffness of 3 with slip + slip2 at 1.5 gives 2.
        col->forwardFriction.stiffness = carSetting.stiffness / softness;
        col->sidewaysFriction.stiffness = carSetting.stiffness / softness;
        col->sidewaysFriction.extremumSlip = std::fabs(steer) + 0.3f;
        // The value feeds back into itself. Below a speed of 50 it shrinks to 1 and above it grows
        // to 3: at 100 it doubles each tick, 1, 2, then 3.
        col->sidewaysFriction.extremumValue = std::clamp(col->sidewaysFriction.extremumValue * speed / 50.f, 1.f, 3.f);
        curTorque = carSetting.carPower;

        const float wheelRpm = col->rpm();
        // One rpm is 6 degrees a second, so 100 rpm over 0.02 s adds 12 degrees. fmod keeps the
        // sign, hence the correction for wheels turning backwards.
        w.rotation = std::fmod(w.rotation + dt * wheelRpm * 6.f, 360.f);
        if (w.rotation < 0.f) w.rotation += 360.f;
        // The mesh follows the collider's steering angle by a tenth of the gap each tick, so it
        // turns smoothly.
        w.rotation2 += (col->steerAngle - w.rotation2) * 0.1f;
        if (engine::GameObject* mesh = w.wheel.get()) {
            engine::Transform& mt = mesh->transform();
            mt.SetLocalRotation(glm::quat(glm::radians(glm::vec3(w.rotation, w.rotation2, 0.f))));
            engine::WheelHit hit;
            glm::vec3 local = mt.localPosition();
            if (col->GetGroundHit(hit)) {
                // The wheels share their parent: its frame is worked out once a tick.
                if (mt.parent() != meshParent) {
                    meshParent = mt.parent();
                    meshFrame = meshParent ? meshParent->LocalToWorld() : glm::mat4(1.f);
                }
                const glm::vec3 meshAt(meshFrame * glm::vec4(local, 1.f));
                // How far the wheel floats above its rolling position, in the body's local units.
                // With scale 1, a centre 0.5 above the contact and a radius of 0.4 give 0.1, and
                // the mesh is lowered by that much.
                const float above = glm::dot(meshAt - hit.point, up) / scale - col->radius;
                local.y = std::clamp(local.y - above, -10.f, w.pos_y);
            } else {
                if (engine::GameObject* dust = Particle[i].get()) dust->SetActive(false);
                // Each wheel off the ground pushes the body along its own down axis, so four of
                // them add 20000. The mesh hangs at the full suspension length.
                body->AddForce(-up * kAirborneForce);
                local.y = w.startPos.y - carWheels.setting.Distance;
            }
            mt.SetLocalPosition(local);
        } else if (!col->isGrounded()) {
            if (engine::GameObject* dust = Particle[i].get()) dust->SetActive(false);
            body->AddForce(-up * kAirborneForce);
        }
    }

    // Zero or one driven wheel needs no averaging, and this also avoids dividing by zero.
    const float s = samples >= 2 ? rpmSum / static_cast<float>(samples) : rpmSum;
    const std::size_t gear = static_cast<std::size_t>(std::clamp(currentGear, 0, static_cast<int>(gears.size()) - 1));
    // motorRPM moves 5% of the way to its target each tick: 3000 with a target of 4000 becomes
    // 3050. Above the ceiling it is cut back to 5200, so it bounces there like a rev limiter.
    motorRPM = motorRPM * 0.95f + std::fabs(s * gears[gear]) * 0.05f;
    if (motorRPM > kRpmCeiling) motorRPM = kRpmCut;
    // Picks the efficiency for this rpm band: with a step of 250, 3000 rpm reads entry 12. Higher
    // rpm stays on entry 21.
    const int entry = std::clamp(static_cast<int>(motorRPM / efficiencyTableStep), 0, 21);
    const float e = efficiencyTable[static_cast<std::size_t>(entry)];

    const bool braking = brake || accel < 0.f;
    // A second pass is needed because torque depends on motorRPM, which is known only after every
    // wheel has been sampled.
    for (WheelComponent& w : wheels) {
        engine::WheelCollider* col = w.collider.get();
        if (!col) continue;
        if (w.drive) {
            // wantedRPM acts as a governor: a wheel already turning faster gets no torque.
            if (std::fabs(col->rpm()) > std::fabs(wantedRPM) || braking || accel == 0.f || NeutralGear) {
                col->motorTorque = 0.f;
            } else if ((speed < carSetting.LimitForwardSpeed && currentGear > 0) ||
                       (speed < carSetting.LimitBackwardSpeed && currentGear == 0)) {
                // Torque builds up over ticks, keeping 0.9 of the last value: a product of 50
                // gives 50, 95, 135.5 and approaches 500.
                col->motorTorque = gears[gear] * curTorque * e + col->motorTorque * 0.9f;
            } else {
                col->motorTorque = 0.f;
                // Above the speed limit this replaces the brake torque set in the first pass.
                col->brakeTorque = kOverSpeedBrake;
            }
        }
        // While braking or after a hard hit the wheels turn only 2% of the gap per tick. Otherwise
        // the angle shrinks with speed: with a maxSteerAngle of 25, full steer gives 25 degrees up
        // to a speed of 25 and 12.5 at 50. maxSteerAngle must be at least 1, or the clamp's bounds
        // are reversed.
        if (brake || slip2 > 2.f)
            col->steerAngle += (steer * w.maxSteer - col->steerAngle) * 0.02f;
        else
            col->steerAngle =
                steer * w.maxSteer / std::clamp(speed / carSetting.maxSteerAngle, 1.f, carSetting.maxSteerAngle);
    }

    if (status != VehicleStatus::EmptyOff)
        if (engine::AudioSource* engineSound = carSounds.IdleEngine.get()) {
            const float span = carSetting.shiftUpRPM - carSetting.idleRPM;
            // Pitch is 0.6 at idle and 1.1 at the shift-up point; a zero span falls back to 0.6.
            const float pitch = span != 0.f ? (motorRPM - carSetting.idleRPM) / span * 0.5f + 0.6f : 0.6f;
            engineSound->pitch = std::clamp(pitch, 0.f, 10.f);
            engineSound->volume = traffic::MoveTowards(engineSound->volume, std::fabs(accel) + 0.5f, 0.01f);
        }
}

// A manual box leaves reverse in two calls: the first engages neutral, still at gear 0, and the
// second selects gear 1. Every shift sets shiftDelay, which blocks both directions, here for one
// second.
void TrafficCarControl::ShiftUp() {
    const float now = engine::Time::timeSinceLevelLoad();
    if (now < shiftDelay || currentGear >= static_cast<int>(carSetting.gears.size()) - 1) return;
    if (carSetting.automaticGear || currentGear != 0) {
        ++currentGear;
    } else if (NeutralGear) {
        currentGear = 1;
        NeutralGear = false;
    } else {
        NeutralGear = true;
    }
    shiftDelay = now + 1.f;
}

// A manual box goes from gear 1 to neutral at gear 0, then to reverse. Automatic mode relies on
// NeutralGear being false, as Awake sets it, for the guard to stop at gear 0.
void TrafficCarControl::ShiftDown() {
    const float now = engine::Time::timeSinceLevelLoad();
    if (now < shiftDelay || (currentGear == 0 && !NeutralGear)) return;
    if (carSetting.automaticGear) {
        --currentGear;
    } else if (currentGear == 0) {
        NeutralGear = false;
    } else if (currentGear >= 2) {
        --currentGear;
    } else if (!NeutralGear) {
        currentGear = 0;
        NeutralGear = true;
    }
    shiftDelay = now + 0.1f;
}

// Awake empties the list, so this reaches only effects added after that.
void TrafficCarControl::OffWheelParticleOnEnter() {
    for (const auto& effect : WheelParticlesList)
        if (effect) effect->SetActive(false);
}

void TrafficCarControl::TouchedWater() {
    // Water can be reported by a collision and a trigger, or by several contacts, so the flag
    // keeps the car from being uncounted twice.
    if (removed_) return;
    removed_ = true;
    engine::GameObject& car = transform().root().gameObject();
    if (TrafficManager* manager = TrafficManager::manager.get()) manager->Uncount(car);
    engine::Destroy(&car);
}

void TrafficCarControl::OnCollisionEnter(const engine::Collision& collision) {
    const float impact = glm::length(collision.relativeVelocity);
    // A crash sound still playing is not restarted. An impact of 4 plays at 0.4, and light touches
    // at no less than 0.1.
    if (engine::AudioSource* crash = carSounds.crash.get(); crash && !crash->isPlaying()) {
        crash->volume = std::clamp(impact / 10.f, 0.1f, 1.f);
        crash->Play();
    }
    if (collision.collider && collision.collider->gameObject().CompareTag("Water")) {
        TouchedWater();
        return;
    }
    TrafficCarControl* other = TrafficCarOf(collision.transform());
    if (!other || other == this) return;
    // The other car loses grip in proportion to the impact, up to 10. Its Tick then lowers slip2
    // by 0.1 a step, so the slow steering wears off gradually.
    other->slip2 = std::min(impact, 10.f);
    if (engine::Rigidbody* body = myRigidbody.get()) {
        // Halves the yaw, and halves and reverses pitch and roll, so this car is less likely to
        // tumble.
        body->SetAngularVelocity(body->angularVelocity() * glm::vec3(-0.5f, 0.5f, -0.5f));
        glm::vec3 v = body->velocity();
        v.y *= 0.5f;
        body->SetVelocity(v);
    }
}

void TrafficCarControl::OnCollisionStay(const engine::Collision& collision) {
    TrafficCarControl* other = TrafficCarOf(collision.transform());
    // Lasting contact holds slip2 at 2, which weakens grip but stays just short of the slow
    // steering in Tick.
    if (other && other != this) other->slip2 = 2.f;
}

void TrafficCarControl::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().CompareTag("Water")) TouchedWater();
}

}  // namespace game
