/*
 * Computes tyre friction for a slip speed, counting negative friction values as zero so the result
 * never drops below zero.
 */
#include "platform/physics/friction_curve.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

float FrictionCurve::Evaluate(float slip) const {
    const float s = std::fabs(slip);
    const float stiff = std::max(stiffness, 0.f);
    const float ev = std::max(extremumValue, 0.f);
    const float av = std::max(asymptoteValue, 0.f);
    const float es = std::max(extremumSlip, 0.f);
    float value;
    if (s < es) {
        const float t = s / es;
        value = ev * t * (2.f - t);
    } else if (s < asymptoteSlip && asymptoteSlip > es) {
        // With the defaults, slip 2 gives u = 0.5 and a blend of 0.5, so the value is 1 - 0.4 *
        // 0.5 = 0.8.
        const float u = (s - es) / (asymptoteSlip - es);
        value = ev + (av - ev) * u * u * (3.f - 2.f * u);
    } else {
        value = av;
    }
    return value * stiff;
}

float FrictionCurve::Peak() const {
    return std::max({extremumValue, asymptoteValue, 0.f}) * std::max(stiffness, 0.f);
}

}  // namespace engine
