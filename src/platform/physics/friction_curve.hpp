#pragma once

namespace engine {

/// A tyre's friction against slip, in two smooth segments. From no slip the value rises along a
/// parabola to its peak (`extremumValue` at `extremumSlip`, with zero slope there), then eases along a
/// cubic Hermite segment to `asymptoteValue` at `asymptoteSlip` (zero slope at both ends), and stays
/// there for larger slips. The value is a friction coefficient: the tyre's force is value × stiffness ×
/// the wheel's load. Slip is the sliding speed of the contact patch in m/s, its sign ignored.
struct FrictionCurve {
    float extremumSlip = 1.f;
    float extremumValue = 1.f;
    float asymptoteSlip = 3.f;
    float asymptoteValue = 0.6f;
    float stiffness = 1.f;

    /// Friction coefficient at `slip` (m/s), stiffness included; never negative.
    [[nodiscard]] float Evaluate(float slip) const;
    /// The largest coefficient anywhere on the curve, stiffness included.
    [[nodiscard]] float Peak() const;
};

}  // namespace engine
