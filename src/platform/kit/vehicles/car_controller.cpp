/*
 * Turns driver inputs into motor torque, brake torque, steering angle and tyre stiffness on four
 * wheel colliders, once per physics tick. FixedUpdate holds the chain: refresh the speed, read
 * inputs, decide between forward and reverse, steer, sample the wheels, step the drivetrain, write
 * the wheels, then apply the driving aids and burn fuel. Setup has to run before the wheels are
 * written, because it finds them and records the stiffness that the grip factors multiply. Inputs
 * are public fields that keep their last value until something overwrites them.
 */
#include "platform/kit/vehicles/vehicle_math.hpp"
#include "platform/kit/vehicles/car_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/car_ai_driver.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/kit/vehicles/wheel_traction.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace engine {

namespace {

using namespace vehicle_math;

bool Running(const WheelCollider* w) {
    return w && w->IsRunning();
}

}  // namespace

GANGCITY_DESCRIBE(CarController, Behaviour) {
    t.Field("frontLeftWheel", &CarController::frontLeftWheel)
        .Field("frontRightWheel", &CarController::frontRightWheel)
        .Field("rearLeftWheel", &CarController::rearLeftWheel)
        .Field("rearRightWheel", &CarController::rearRightWheel)
        .Field("driveType", &CarController::driveType)
        .Field("engineTorque", &CarController::engineTorque)
        .Field("minEngineRPM", &CarController::minEngineRPM)
        .Field("maxEngineRPM", &CarController::maxEngineRPM)
        .Field("reverseGearRatio", &CarController::reverseGearRatio)
        .Field("finalDriveRatio", &CarController::finalDriveRatio)
        .Field("runEngineAtAwake", &CarController::runEngineAtAwake)
        .Field("maxspeed", &CarController::maxspeed)
        .Field("maxReverseSpeed", &CarController::maxReverseSpeed)
        .Field("brakeTorque", &CarController::brakeTorque)
        .Field("handbrakeTorque", &CarController::handbrakeTorque)
        .Field("steeringSpeed", &CarController::steeringSpeed)
        .Field("useFuelConsumption", &CarController::useFuelConsumption)
        .Field("fuelTankCapacity", &CarController::fuelTankCapacity)
        .Field("fuelTank", &CarController::fuelTank)
        .Field("fuelConsumptionRate", &CarController::fuelConsumptionRate)
        .Field("useNOS", &CarController::useNOS)
        .Field("nitrousCapacity", &CarController::nitrousCapacity)
        .Field("nitrous", &CarController::nitrous)
        .Field("nosConsumption", &CarController::nosConsumption)
        .Field("nosRegenRate", &CarController::nosRegenRate)
        .Field("nosRegenDelay", &CarController::nosRegenDelay)
        .Field("nosTorqueBoost", &CarController::nosTorqueBoost)
        .Field("nosRPMBoost", &CarController::nosRPMBoost)
        .Field("canControl", &CarController::canControl)
        .Field("externalController", &CarController::externalController)
        .Field("throttleInput", &CarController::throttleInput)
        .Field("brakeInput", &CarController::brakeInput)
        .Field("steerInput", &CarController::steerInput)
        .Field("handbrakeInput", &CarController::handbrakeInput)
        .Field("boostInput", &CarController::boostInput)
        .Op("StartEngine", &CarController::StartEngine)
        .Op("KillEngine", &CarController::KillEngine)
        .Op("SetEngineState", &CarController::SetEngineState)
        .Op("engineRunning", &CarController::engineRunning)
        .Op("SetCanControl", &CarController::SetCanControl)
        .Op("SetDriveType", &CarController::SetDriveType)
        .Op("ReInitialize", &CarController::ReInitialize)
        .Op("AddFuel", &CarController::AddFuel)
        .Op("ReleaseInputs", &CarController::ReleaseInputs)
        .Op("speed", &CarController::speed)
        .Op("forwardSpeed", &CarController::forwardSpeed)
        .Op("engineRPM", &CarController::engineRPM)
        .Op("currentGear", &CarController::currentGear)
        .Op("boosting", &CarController::boosting)
        .Op("steerAngle", &CarController::steerAngle)
        .Op("IsPlayerVehicle", &CarController::IsPlayerVehicle);
}

void CarController::StartEngine() {
    // The tank matters only while fuel consumption is on; with it off, an empty tank does not stop
    // the engine from starting.
    if (useFuelConsumption && fuelTank <= 0.f) {
        Log::Info("{}: the engine does not start with an empty fuel tank", gameObject().name);
        engineRunning_ = false;
        return;
    }
    engineRunning_ = true;
}

void CarController::KillEngine() {
    engineRunning_ = false;
    // Cleared here so that boosting() is correct at once instead of after the next physics tick.
    // Gear and engine speed stay in the drivetrain, which winds the engine down over the following
    // ticks.
    boosting_ = false;
}

void CarController::SetEngineState(bool running) {
    if (running)
        StartEngine();
    else
        KillEngine();
}

void CarController::AddFuel(float litres) {
    // A negative amount drains the tank, down to zero. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow. Refuelling does not restart a
    // stopped engine; that takes StartEngine.
    fuelTank = std::clamp(fuelTank + litres, 0.f, std::max(0.f, fuelTankCapacity));
}

void CarController::ReleaseInputs() {
    throttleInput = 0.f;
    brakeInput = 0.f;
    steerInput = 0.f;
    handbrakeInput = 0.f;
    boostInput = false;
}

bool CarController::IsPlayerVehicle() const {
    return CarPhysics::PlayerVehicle() == this;
}

Rigidbody* CarController::body() const {
    if (Rigidbody* rb = body_.get())
        return rb;
    // Covers calls made before Awake has stored the body or after the stored reference has gone.
    // The result is not cached, as this method is const.
    return gameObject().GetComponentInParent<Rigidbody>();
}

void CarController::Awake() {
    body_ = gameObject().GetComponentInParent<Rigidbody>();
    if (runEngineAtAwake)
        StartEngine();
}

void CarController::Start() {
    Setup();
}

void CarController::OnDisable() {
    boosting_ = false;
    // Uses the raw input field, so the hand brake holds a switched-off car even when canControl is
    // clear.
    const float handbrake = std::clamp(handbrakeInput, 0.f, 1.f) * handbrakeTorque;
    for (const Ref<WheelCollider>* slot :
         {&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel}) {
        if (WheelCollider* w = slot->get()) {
            w->motorTorque = 0.f;
            w->brakeTorque = (slot == &rearLeftWheel || slot == &rearRightWheel) ? handbrake : 0.f;
        }
    }
}

void CarController::ReInitialize() {
    // The AI drivers are switched off before the inputs are released, so the zeroed inputs are not
    // left to a driver that is still enabled. Engine state, fuel and nitrous are not written here.
    for (CarAIDriver* ai : gameObject().GetComponents<CarAIDriver>()) ai->SetEnabled(false);
    externalController = false;
    ReleaseInputs();
    drivetrain_.Reset();
    reversing_ = false;
    steer_ = 0.f;
    Setup();
}

void CarController::FindWheels() {
    std::array<Ref<WheelCollider>*, 4> slots{&frontLeftWheel, &frontRightWheel, &rearLeftWheel,
                                             &rearRightWheel};
    // Wheels found here (not set by the scene) are looked up again once they are switched off: a car
    // may carry another wheel set that takes over (traffic wheels against driving wheels).
    for (std::size_t i = 0; i < slots.size(); ++i) {
        WheelCollider* w = slots[i]->get();
        // An empty slot loses its mark, so a wheel assigned to it later by a script or scene
        // counts as set by hand and is not dropped when it is switched off.
        if (!w)
            autoWheel_[i] = false;
        if (w && autoWheel_[i] && !w->gameObject().activeInHierarchy()) {
            slots[i]->reset();
            autoWheel_[i] = false;
        }
    }
    if (std::all_of(slots.begin(), slots.end(), [](auto* s) { return s->get() != nullptr; }))
        return;
    for (WheelCollider* w : gameObject().GetComponentsInChildren<WheelCollider>()) {
        // A wheel that already fills a slot must not be offered a second one.
        if (std::any_of(slots.begin(), slots.end(), [w](auto* s) { return s->get() == w; }))
            continue;
        const glm::vec3 local = transform().InverseTransformPoint(w->transform().TransformPoint(w->center));
        // Index 0 is front left, 1 front right, 2 rear left and 3 rear right, the order that the
        // stiffness arrays share. A wheel at x = -0.8, z = 1.3 gives 0 + 0 = 0, and one at x =
        // 0.8, z = -1.3 gives 2 + 1 = 3. The first wheel found for a corner keeps it.
        const std::size_t index = (local.z >= 0.f ? 0u : 2u) + (local.x < 0.f ? 0u : 1u);
        if (!slots[index]->get()) {
            *slots[index] = w;
            autoWheel_[index] = true;
        }
    }
}

void CarController::Setup() {
    body_ = gameObject().GetComponentInParent<Rigidbody>();
    FindWheels();
    const std::array<WheelCollider*, 4> wheels{frontLeftWheel.get(), frontRightWheel.get(),
                                               rearLeftWheel.get(), rearRightWheel.get()};
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        if (!wheels[i])
            continue;
        // Keep the first stiffness seen for a wheel: later values include the grip factors applied since.
        if (stiffnessOf_[i].get() != wheels[i]) {
            stiffnessOf_[i] = wheels[i];
            baseStiffness_[i] = {wheels[i]->forwardFriction.stiffness, wheels[i]->sidewaysFriction.stiffness};
        }
    }
    // FixedUpdate calls Setup again on each tick without a body, so the flag keeps this to one log
    // line.
    if (!body_ && !warned_) {
        Log::Error("{}: CarController has no Rigidbody on its object or above it; the car cannot drive",
                   gameObject().name);
        warned_ = true;
    }
}

void CarController::ReadPlayerInputs(const CarPhysicsSettings& settings) {
    // When this returns early the input fields stay as they are, which is how values from an AI
    // driver or a script reach FixedUpdate.
    if (externalController || settings.playerVehicle.get() != this)
        return;
    const CarTouchControls* controls = settings.touchControls.get();
    if (!controls || !controls->IsRunning())
        return;
    const CarInputs in = controls->Read();
    throttleInput = in.throttle;
    brakeInput = in.brake;
    steerInput = in.steer;
    handbrakeInput = in.handbrake;
    boostInput = in.boost;
}

void CarController::UpdateSpeed() {
    const Rigidbody* rb = body_.get();
    if (!rb || !rb->IsRunning()) {
        speed_ = 0.f;
        forwardSpeed_ = 0.f;
        return;
    }
    const glm::vec3 v = rb->velocity();
    // The two speeds differ in unit and meaning: speed_ is km/h in any direction, vertical
    // movement included, while forwardSpeed_ is signed m/s along the nose. Comparisons with
    // maxspeed need the conversion factor.
    speed_ = glm::length(v) * kMsToKmh;
    forwardSpeed_ = glm::dot(v, transform().forward());
}

void CarController::Update() {
    UpdateSpeed();
}

void CarController::FixedUpdate() {
    // A missing body or a changed left wheel brings Setup back before the wheels are used, so a
    // swapped wheel set gets its own stiffness baseline.
    if (!body_ || stiffnessOf_[0].get() != frontLeftWheel.get() ||
        stiffnessOf_[2].get() != rearLeftWheel.get())
        Setup();
    Rigidbody* rb = body_.get();
    if (!rb || !rb->IsRunning())
        return;
    const float dt = Time::fixedDeltaTime();
    UpdateSpeed();
    const CarPhysicsSettings& settings = CarPhysics::Settings();
    ReadPlayerInputs(settings);

    const CarHandling& h = CarPhysics::EffectiveHandling(settings, handling);
    // The fields can be written from outside, so they are clamped here on use. With canControl
    // clear the hand brake is zero too, and the car rolls on.
    const float throttle = canControl ? std::clamp(throttleInput, 0.f, 1.f) : 0.f;
    const float brake = canControl ? std::clamp(brakeInput, 0.f, 1.f) : 0.f;
    const float steer = canControl ? std::clamp(steerInput, -1.f, 1.f) : 0.f;
    const float handbrake = canControl ? std::clamp(handbrakeInput, 0.f, 1.f) : 0.f;

    // Braking from a standstill engages reverse; the throttle takes the car out of it again.
    constexpr float kStandstill = 0.5f;
    // At 10 m/s the brake pedal just brakes; once the car is below 0.5 m/s the same held pedal
    // engages reverse. Throttle must be released, so pressing both pedals does not flip the
    // direction.
    if (!reversing_ && brake > 0.1f && throttle < 0.1f && forwardSpeed_ < kStandstill)
        reversing_ = true;
    if (reversing_ && throttle > 0.1f && forwardSpeed_ > -kStandstill)
        reversing_ = false;
    // In reverse the pedals swap roles. Throttle pressed at -5 m/s brakes the car until it is
    // slower than 0.5 m/s backwards, and then the test above returns it to forward drive.
    const float drive = reversing_ ? brake : throttle;
    const float braking = reversing_ ? throttle : brake;

    struct Slot {
        WheelCollider* wheel;
        bool front;
        std::size_t index;
    };
    std::array<Slot, 4> slots{Slot{frontLeftWheel.get(), true, 0}, Slot{frontRightWheel.get(), true, 1},
                              Slot{rearLeftWheel.get(), false, 2}, Slot{rearRightWheel.get(), false, 3}};
    // For two-wheel drive this compares two booleans: with rear-wheel drive the right side is
    // false, so the rear wheels, whose front flag is also false, match.
    const auto isDriven = [this](const Slot& s) {
        return driveType == CarDriveType::AllWheelDrive ||
               (s.front == (driveType == CarDriveType::FrontWheelDrive));
    };

    // Steering: the lock narrows with speed; counter-steering turns the wheels into a slide.
    steer_ = MoveTowards(steer_, steer, std::max(0.f, steeringSpeed) * dt);
    const float atSpeed = h.highSpeedSteerAngleAtSpeed > 0.f
                              ? std::clamp(speed_ / h.highSpeedSteerAngleAtSpeed, 0.f, 1.f)
                              : 1.f;
    // With a 40 degree lock, a 10 degree high-speed lock and a limit of 100 km/h, driving at 50
    // km/h allows 40 - 30 * 0.5 = 25 degrees. A limit of zero selects the high-speed lock at any
    // speed.
    const float lock = h.steerAngle + (h.highSpeedSteerAngle - h.steerAngle) * atSpeed;
    float slideAngle = 0.f;
    const glm::vec3 v = rb->velocity();
    const glm::vec3 flat{v.x, 0.f, v.z};
    // Near standstill the direction of travel is mostly noise, and in reverse it points away from
    // the nose, so neither case may feed counter-steering.
    if (glm::length(flat) > 2.f && forwardSpeed_ > 0.f)
        slideAngle = WrapDegrees(HeadingDegrees(flat) - HeadingDegrees(transform().forward()));
    // The clamp uses the full low-speed lock, so counter-steering may turn the wheels beyond the
    // lock narrowed for speed.
    steerAngle_ = std::clamp(steer_ * lock + h.counterSteering * slideAngle, -h.steerAngle, h.steerAngle);

    // Engine: the driven wheels on the ground hold it; nitrous adds torque while it lasts.
    float rpmSum = 0.f;
    int drivenGrounded = 0, drivenCount = 0, grounded = 0;
    for (const Slot& s : slots) {
        if (!Running(s.wheel))
            continue;
        const bool onGround = s.wheel->isGrounded();
        grounded += onGround ? 1 : 0;
        if (!isDriven(s))
            continue;
        // Airborne driven wheels count towards the torque split, but their rpm stays out of the
        // average, since a freely spinning wheel says nothing about road speed.
        ++drivenCount;
        if (onGround) {
            rpmSum += s.wheel->rpm();
            ++drivenGrounded;
        }
    }
    const bool wantBoost =
        useNOS && boostInput && canControl && engineRunning_ && !reversing_ && drive > 0.1f;
    if (wantBoost && nitrous > 0.f) {
        boosting_ = true;
        // The default reserve of 100 at 25 per second lasts 4 s. Refilling from empty then takes
        // the 2 s delay plus 10 s at 10 per second.
        nitrous = std::max(0.f, nitrous - nosConsumption * dt);
        sinceBoost_ = 0.f;
    } else {
        boosting_ = false;
        sinceBoost_ += dt;
        if (sinceBoost_ >= nosRegenDelay)
            nitrous = std::min(nitrousCapacity, nitrous + nosRegenRate * dt);
    }

    // Copied on each tick so that changes to the public fields take effect on the next step.
    drivetrainSettings_.engineTorque = engineTorque;
    drivetrainSettings_.minEngineRPM = minEngineRPM;
    drivetrainSettings_.maxEngineRPM = maxEngineRPM;
    drivetrainSettings_.gearRatios = gearRatios;
    drivetrainSettings_.reverseGearRatio = reverseGearRatio;
    drivetrainSettings_.finalDriveRatio = finalDriveRatio;
    CarDrivetrain::Input din;
    din.throttle = drive;
    din.reverse = reversing_;
    din.engineRunning = engineRunning_;
    din.wheelRpm = drivenGrounded > 0 ? rpmSum / static_cast<float>(drivenGrounded) : 0.f;
    // With no driven wheel on the ground the drivetrain lets the engine rev freely instead of
    // tying it to a wheel speed of zero.
    din.coupled = drivenGrounded > 0;
    din.torqueMultiplier = boosting_ ? 1.f + nosTorqueBoost : 1.f;
    din.rpmMultiplier = boosting_ ? 1.f + nosRPMBoost : 1.f;
    const CarDrivetrain::Output out = drivetrain_.Step(drivetrainSettings_, din, dt);
    float wheelTorque = out.wheelTorque;
    // At top speed the drive is cut but no brake is applied, so a downhill slope can still carry
    // the car faster. forwardSpeed_ is negative in reverse, hence the sign change.
    if (reversing_ ? -forwardSpeed_ * kMsToKmh >= maxReverseSpeed : forwardSpeed_ * kMsToKmh >= maxspeed)
        wheelTorque = 0.f;

    for (const Slot& s : slots) {
        WheelCollider* w = s.wheel;
        if (!Running(w))
            continue;
        const bool onGround = w->isGrounded();
        float motor = 0.f;
        if (isDriven(s) && drivenCount > 0) {
            // A torque of 900 N·m becomes 225 per wheel with four driven wheels and 450 with two.
            motor = wheelTorque / static_cast<float>(drivenCount);
            if (h.tractionControl)
                motor = TractionLimitedTorque(*w, motor);
        }
        w->motorTorque = motor;

        float brakeAmount = braking * brakeTorque;
        // Anti-lock: a wheel that has all but stopped while the car still moves gets half the brake.
        const float rimSpeed = w->rpm() * 2.f * 3.14159265f / 60.f * w->radius;
        // At 20 m/s the limit is 6 m/s of rim speed. A 0.35 m wheel at 300 rpm runs at about 11
        // m/s and keeps full braking; at 100 rpm, about 3.7 m/s, it gets half.
        if (h.antiLockBrakes && onGround && std::abs(forwardSpeed_) > 2.f &&
            std::abs(rimSpeed) < 0.3f * std::abs(forwardSpeed_))
            brakeAmount *= 0.5f;
        if (!s.front)
            brakeAmount = std::max(brakeAmount, handbrake * handbrakeTorque);
        w->brakeTorque = brakeAmount;

        w->steerAngle = s.front ? steerAngle_ : 0.f;

        // Stiffness is written only to the wheel the baseline was recorded from. Starting from the
        // baseline on each tick keeps the grip factors from multiplying up over time.
        if (stiffnessOf_[s.index].get() == w) {
            const auto& base = baseStiffness_[s.index];
            float side = base[1] * (s.front ? h.frontSidewaysGrip : h.rearSidewaysGrip);
            if (!s.front && handbrake > 0.f)
                side *= 1.f + (h.handbrakeRearGrip - 1.f) * handbrake;
            w->forwardFriction.stiffness = base[0] * h.forwardGrip;
            w->sidewaysFriction.stiffness = side;
        }
    }

    if (grounded >= 2)
        ApplyAids(*rb, h, grounded, dt);

    if (engineRunning_ && useFuelConsumption) {
        const float full = CarDrivetrain::GovernedRPM(drivetrainSettings_, 1.f);
        // Consumption follows engine speed, so idling burns fuel too: with the defaults, 1000 of
        // 5500 rpm uses about 0.018 litres per second. Boosting can push the ratio above 1.
        fuelTank = std::max(0.f, fuelTank - fuelConsumptionRate * (out.engineRPM / full) * dt);
        if (fuelTank <= 0.f) {
            Log::Info("{}: out of fuel, the engine stops", gameObject().name);
            // The wheels already have this tick's torque; the drive ends on the next one.
            KillEngine();
        }
    }
}

// Adjusts the body's velocity directly, on top of the tyre forces. Both helpers scale with the
// share of wheels on the ground and decay exponentially with dt, so their strength does not depend
// on the tick length.
void CarController::ApplyAids(Rigidbody& rb, const CarHandling& h, int grounded, float dt) {
    const glm::vec3 v = rb.velocity();
    const glm::vec3 flat{v.x, 0.f, v.z};
    const float flatSpeed = glm::length(flat);
    if (flatSpeed < 1.f)
        return;
    const glm::vec3 forward = transform().forward();
    // The sign is the reverse of slideAngle in FixedUpdate: there the wheels turn towards the
    // direction of travel, here the travel turns towards the nose.
    const float slide = WrapDegrees(HeadingDegrees(forward) - HeadingDegrees(flat));
    const bool goingForward = glm::dot(flat, forward) > 0.f;
    const float share = static_cast<float>(grounded) / 4.f;
    // The steering helper turns the velocity towards the heading (within 60°, going forwards).
    if (goingForward && std::abs(slide) < 60.f && h.steeringHelper > 0.f) {
        // With a helper of 0.5, four wheels down and dt = 0.02, about 3.9 % of the slide goes per
        // tick, or 0.39 degrees of a 10 degree slide. Rotation keeps the horizontal speed, and the
        // vertical part is put back unchanged.
        const float turn = glm::radians(slide) * (1.f - std::exp(-4.f * h.steeringHelper * share * dt));
        const glm::quat q = glm::angleAxis(turn, glm::vec3(0.f, 1.f, 0.f));
        const glm::vec3 turned = q * flat;
        rb.SetVelocity({turned.x, v.y, turned.z});
    }
    // The traction helper damps the yaw rate while the car slides more than 10°.
    if (std::abs(slide) > 10.f && h.tractionHelper > 0.f) {
        glm::vec3 w = rb.angularVelocity();
        // Pitch and roll rates are left alone. Unlike the steering helper, this also acts while
        // the car moves backwards.
        w.y *= std::exp(-3.f * h.tractionHelper * share * dt);
        rb.SetAngularVelocity(w);
    }
}

}  // namespace engine
