#include "platform/physics/wheel_model.hpp"

#include <algorithm>
#include <cmath>

#include "platform/log.hpp"
#include "platform/physics/wheel_solver.hpp"

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kMinRadius = 0.01f;
constexpr float kMinMass = 0.01f;
// Below this sliding speed (m/s) the tyre blends towards static grip at the curve's peak.
constexpr float kStickSpeed = 1.f;
// Share of a bottomed-out suspension's overshoot pushed back per tick, and the fastest push (m/s).
constexpr float kBumpStopBias = 0.2f;
constexpr float kBumpStopMaxSpeed = 2.f;

glm::vec3 Rotate(const glm::quat& q, glm::vec3 v) {
    return q * v;
}

float WheelInertia(const WheelSettings& s) {
    const float r = std::max(s.radius, kMinRadius);
    return 0.5f * std::max(s.mass, kMinMass) * r * r;
}

struct Work {
    WheelModel* wheel = nullptr;
    bool grounded = false;
    glm::vec3 point{0.f};
    glm::vec3 up{0.f};
    glm::vec3 forward{0.f};
    glm::vec3 side{0.f};
    glm::vec3 groundVelocity{0.f};
    float radius = 0.f;
    float inertia = 1.f;
    float capForward = 0.f;
    float capSide = 0.f;
    float peakForward = 0.f;  // the grip the tyre has at best, for the friction ellipse
    float peakSide = 0.f;
    float capBrake = 0.f;
    float kForward = 0.f;  // body part of the inverse effective mass along forward
    float kSide = 0.f;
    float accForward = 0.f;
    float accSide = 0.f;
    float accBrake = 0.f;
    glm::vec3 normalImpulse{0.f};
};

float SafeRadius(const WheelSettings& s) {
    return std::isfinite(s.radius) ? std::max(s.radius, kMinRadius) : kMinRadius;
}

float StickWeight(float slidingSpeed) {
    return std::clamp(1.f - slidingSpeed / kStickSpeed, 0.f, 1.f);
}

}  // namespace

float WheelModel::rpm() const {
    return omega_ * 60.f / kTwoPi;
}

float WheelModel::inertia() const {
    return WheelInertia(settings);
}

bool WheelModel::GetGroundHit(WheelContact& hit) const {
    if (!grounded_)
        return false;
    hit = hit_;
    return true;
}

void WheelModel::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    position = worldPosition_;
    rotation = worldRotation_;
}

WheelSolver::SuspensionRay WheelSolver::RayOf(const WheelModel& wheel, const Pose& bodyPose) {
    const WheelSettings& s = wheel.settings;
    const glm::quat frame = bodyPose.rotation * s.localRotation;
    SuspensionRay ray;
    ray.origin = bodyPose.position + Rotate(bodyPose.rotation, s.localPosition);
    ray.direction = -Rotate(frame, {0.f, 1.f, 0.f});
    ray.length = std::max(s.suspensionDistance, 0.f) + SafeRadius(s);
    return ray;
}

void WheelSolver::UpdatePose(WheelModel& wheel, const Pose& bodyPose) {
    const WheelSettings& s = wheel.settings;
    const glm::quat frame = bodyPose.rotation * s.localRotation;
    const glm::vec3 up = Rotate(frame, {0.f, 1.f, 0.f});
    wheel.worldPosition_ =
        bodyPose.position + Rotate(bodyPose.rotation, s.localPosition) - up * wheel.centerDrop_;
    const glm::quat steer = glm::angleAxis(glm::radians(wheel.steerAngle), glm::vec3(0.f, 1.f, 0.f));
    const glm::quat spin = glm::angleAxis(wheel.spin_, glm::vec3(1.f, 0.f, 0.f));
    wheel.worldRotation_ = frame * steer * spin;
}

void WheelSolver::Solve(std::span<WheelModel* const> wheels, WheelBodyState& body, float dt,
                        const WheelCast& cast, int iterations, std::vector<WheelReaction>& reactions) {
    if (dt <= 0.f || wheels.empty())
        return;
    std::vector<Work> work(wheels.size());

    // Suspension first, for every wheel, so the tyres below all see the body as the springs leave it.
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        WheelModel& wheel = *wheels[i];
        WheelSettings& s = wheel.settings;
        Work& w = work[i];
        w.wheel = &wheel;

        if (!wheel.warned_ && (s.radius < kMinRadius || s.mass < kMinMass || s.suspensionDistance < 0.f ||
                               s.spring < 0.f || s.damper < 0.f || !std::isfinite(s.radius))) {
            Log::Error(
                "WheelModel: radius {} m, mass {} kg, suspension {} m, spring {}, damper {} out of range; "
                "using the nearest valid values",
                s.radius, s.mass, s.suspensionDistance, s.spring, s.damper);
            wheel.warned_ = true;
        }
        const float radius = SafeRadius(s);
        const float travel = std::max(s.suspensionDistance, 0.f);
        const float spring = std::max(s.spring, 0.f);
        const float damper = std::max(s.damper, 0.f);
        const float target = std::clamp(s.targetPosition, 0.f, 1.f);
        w.radius = radius;
        w.inertia = WheelInertia(s);

        const SuspensionRay ray = RayOf(wheel, body.pose);
        const glm::vec3 up = -ray.direction;
        w.up = up;

        // Motor torque and bearing friction act on the spin before the tyre solve; the bearing term
        // is implicit so a light wheel cannot reverse from it.
        wheel.omega_ += wheel.motorTorque * dt / w.inertia;
        wheel.omega_ /= 1.f + std::max(s.wheelDampingRate, 0.f) * dt / w.inertia;
        w.capBrake = std::max(wheel.brakeTorque, 0.f) * dt;

        WheelGroundProbe probe;
        const float length = ray.length;
        const bool hit = cast(ray.origin, ray.direction, length, s.layerMask, probe);
        const bool wasGrounded = wheel.wasGrounded_;
        wheel.grounded_ = false;
        wheel.wasGrounded_ = hit;
        wheel.compression_ = 0.f;
        wheel.centerDrop_ = travel;
        if (!hit)
            continue;

        const float rawCompression = length - probe.distance;
        const float compression = std::clamp(rawCompression, 0.f, travel);
        // The damper works on how fast the suspension actually moved, so a car at rest carries its weight on
        // the spring alone (the body's velocity here already holds this tick's gravity).
        const float compressionSpeed = wasGrounded ? (rawCompression - wheel.lastCompression_) / dt : 0.f;
        wheel.lastCompression_ = rawCompression;
        const glm::vec3 p = probe.point;
        // The ground pushes along its normal; the spring only decides how hard. (Pushing along a pitched
        // body's own axis would drag a driving car backwards.)
        const glm::vec3 n = probe.normal;
        float force = spring * (compression - target * travel) + damper * compressionSpeed;
        force = std::max(force, 0.f);
        glm::vec3 normalImpulse = n * (force * dt);
        body.ApplyImpulse(normalImpulse, p);

        if (rawCompression > travel) {
            // Bottomed out: the suspension acts as a hard stop.
            const float kn = body.InverseEffectiveMass(n, p);
            const float along = glm::dot(body.PointVelocity(p) - probe.pointVelocity, n);
            const float wanted = std::min((rawCompression - travel) * kBumpStopBias / dt, kBumpStopMaxSpeed);
            if (kn > 1e-9f && along < wanted) {
                const float lambda = (wanted - along) / kn;
                body.ApplyImpulse(n * lambda, p);
                normalImpulse += n * lambda;
                force += lambda / dt;
            }
        }
        w.normalImpulse = normalImpulse;

        wheel.grounded_ = true;
        wheel.compression_ = compression;
        wheel.centerDrop_ = std::max(probe.distance - radius, 0.f);
        w.grounded = true;
        w.point = p;
        w.groundVelocity = probe.pointVelocity;
        wheel.hit_ = WheelContact{};
        wheel.hit_.point = p;
        wheel.hit_.normal = probe.normal;
        wheel.hit_.force = force;
        wheel.hit_.collider = probe.collider;
        wheel.hit_.body = probe.body;
        wheel.hit_.user = probe.user;
    }

    // Tyre directions and friction limits from the slip each tyre would have without friction this tick.
    for (Work& w : work) {
        if (!w.grounded)
            continue;
        WheelModel& wheel = *w.wheel;
        const WheelSettings& s = wheel.settings;
        const glm::vec3 normal = wheel.hit_.normal;
        const glm::quat steer = glm::angleAxis(glm::radians(wheel.steerAngle), glm::vec3(0.f, 1.f, 0.f));
        const glm::vec3 rolling = Rotate(body.pose.rotation * s.localRotation * steer, {0.f, 0.f, 1.f});
        glm::vec3 forward = rolling - normal * glm::dot(rolling, normal);
        const float forwardLength = glm::length(forward);
        // A wheel lying flat on the ground (car on its side) has no rolling direction: no tyre force.
        if (forwardLength < 1e-4f) {
            w.grounded = false;
            continue;
        }
        forward /= forwardLength;
        const glm::vec3 side = glm::cross(normal, forward);
        w.forward = forward;
        w.side = side;

        const glm::vec3 vRel = body.PointVelocity(w.point) - w.groundVelocity;
        const float slipForward = wheel.omega_ * w.radius - glm::dot(vRel, forward);
        const float slipSide = glm::dot(vRel, side);
        const float planarSpeed = glm::length(vRel - normal * glm::dot(vRel, normal));
        const float stickF = StickWeight(std::max(planarSpeed, std::fabs(slipForward)));
        const float stickS = StickWeight(std::max(planarSpeed, std::fabs(slipSide)));
        const FrictionCurve& fc = s.forwardFriction;
        const FrictionCurve& sc = s.sidewaysFriction;
        const float muF = fc.Evaluate(slipForward) + (fc.Peak() - fc.Evaluate(slipForward)) * stickF;
        const float muS = sc.Evaluate(slipSide) + (sc.Peak() - sc.Evaluate(slipSide)) * stickS;
        const float load = wheel.hit_.force;
        w.capForward = muF * load * dt;
        w.capSide = muS * load * dt;
        w.peakForward = fc.Peak() * load * dt;
        w.peakSide = sc.Peak() * load * dt;
        w.kForward = body.InverseEffectiveMass(forward, w.point);
        w.kSide = body.InverseEffectiveMass(side, w.point);
    }

    // Brake and tyre constraints for all wheels together, as a few rounds of projected Gauss-Seidel:
    // each wheel's accumulated impulses stay within the brake torque and the tyre's friction limits.
    const int rounds = std::max(iterations, 1);
    for (int round = 0; round < rounds; ++round) {
        for (Work& w : work) {
            WheelModel& wheel = *w.wheel;
            auto brakeAlone = [&] {
                if (w.capBrake <= 0.f)
                    return;
                const float wanted =
                    std::clamp(w.accBrake - wheel.omega_ * w.inertia, -w.capBrake, w.capBrake);
                wheel.omega_ += (wanted - w.accBrake) / w.inertia;
                w.accBrake = wanted;
            };
            if (!w.grounded) {
                brakeAlone();
                continue;
            }

            // Longitudinal: wheel spin, brake and tyre as one block. A wheel is so much lighter than the car
            // that solving them one after the other would hardly slow the car.
            glm::vec3 vRel = body.PointVelocity(w.point) - w.groundVelocity;
            const float along = glm::dot(vRel, w.forward);
            bool held = false;
            if (w.capBrake > 0.f && w.kForward > 1e-9f) {
                // The brake holds the wheel still while the tyre stops the contact patch, if it can.
                const float lambda =
                    std::clamp(w.accForward - along / w.kForward, -w.capForward, w.capForward);
                const float delta = lambda - w.accForward;
                const float omegaAfter = wheel.omega_ - delta * w.radius / w.inertia;
                const float brake = w.accBrake - omegaAfter * w.inertia;
                if (std::fabs(brake) <= w.capBrake) {
                    body.ApplyImpulse(w.forward * delta, w.point);
                    wheel.omega_ = 0.f;
                    w.accForward = lambda;
                    w.accBrake = brake;
                    held = true;
                }
            }
            if (!held) {
                brakeAlone();
                const float rimTerm = w.radius * w.radius / w.inertia;
                const float slip = wheel.omega_ * w.radius - along;
                const float lambda =
                    std::clamp(w.accForward + slip / (w.kForward + rimTerm), -w.capForward, w.capForward);
                const float delta = lambda - w.accForward;
                w.accForward = lambda;
                body.ApplyImpulse(w.forward * delta, w.point);
                wheel.omega_ -= delta * w.radius / w.inertia;
            }

            if (w.kSide > 1e-9f) {
                vRel = body.PointVelocity(w.point) - w.groundVelocity;
                const float slip = glm::dot(vRel, w.side);
                const float lambda = std::clamp(w.accSide - slip / w.kSide, -w.capSide, w.capSide);
                const float delta = lambda - w.accSide;
                w.accSide = lambda;
                body.ApplyImpulse(w.side * delta, w.point);
            }

            // The forward and sideways forces share one grip: keep them inside the ellipse of the tyre's
            // best grip in each direction.
            if (w.peakForward > 0.f && w.peakSide > 0.f) {
                const float ef = w.accForward / w.peakForward;
                const float es = w.accSide / w.peakSide;
                const float e = ef * ef + es * es;
                if (e > 1.f) {
                    const float k = 1.f / std::sqrt(e);
                    const float df = w.accForward * k - w.accForward;
                    const float ds = w.accSide * k - w.accSide;
                    body.ApplyImpulse(w.forward * df + w.side * ds, w.point);
                    wheel.omega_ -= df * w.radius / w.inertia;
                    w.accForward += df;
                    w.accSide += ds;
                }
            }
        }
    }

    for (Work& w : work) {
        WheelModel& wheel = *w.wheel;
        wheel.spin_ = std::fmod(wheel.spin_ + wheel.omega_ * dt, kTwoPi);
        if (w.grounded) {
            const glm::vec3 vRel = body.PointVelocity(w.point) - w.groundVelocity;
            wheel.hit_.forwardDir = w.forward;
            wheel.hit_.sidewaysDir = w.side;
            wheel.hit_.forwardSlip = wheel.omega_ * w.radius - glm::dot(vRel, w.forward);
            wheel.hit_.sidewaysSlip = glm::dot(vRel, w.side);
        }
        if (wheel.grounded_ && wheel.hit_.body != kNoId) {
            const glm::vec3 total = w.normalImpulse + w.forward * w.accForward + w.side * w.accSide;
            reactions.push_back({wheel.hit_.body, w.point, -total});
        }
        UpdatePose(wheel, body.pose);
    }
}

}  // namespace engine
