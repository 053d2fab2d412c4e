#pragma once

#include <algorithm>

#include "platform/physics/wheel_collider.hpp"

namespace engine {

/// Traction control for a driven wheel: limits `torque` (N·m) to what the tyre can put down on the
/// ground under its present load, and backs off further while the tyre spins (more than 2 m/s of slip,
/// all torque gone at 5 m/s). A wheel in the air keeps its torque.
[[nodiscard]] inline float TractionLimitedTorque(const WheelCollider& wheel, float torque) {
    WheelHit hit;
    if (!wheel.GetGroundHit(hit))
        return torque;
    const float grip = hit.force * wheel.forwardFriction.Peak() * wheel.radius;
    torque = std::clamp(torque, -grip, grip);
    const float spin = torque >= 0.f ? hit.forwardSlip : -hit.forwardSlip;
    constexpr float kSlip = 2.f;
    constexpr float kRange = 3.f;
    if (spin > kSlip)
        torque *= std::clamp(1.f - (spin - kSlip) / kRange, 0.f, 1.f);
    return torque;
}

}  // namespace engine
