#pragma once

#include <cmath>

namespace engine::vehicle_math {

inline constexpr float kMsToKmh = 3.6f;

/// `current` moved towards `target` by at most `maxStep`.
inline float MoveTowards(float current, float target, float maxStep) {
    if (std::abs(target - current) <= maxStep) return target;
    return current + (target > current ? maxStep : -maxStep);
}

/// An angle in degrees folded into [-180, 180).
inline float WrapDegrees(float a) {
    a = std::fmod(a + 180.f, 360.f);
    if (a < 0.f) a += 360.f;
    return a - 180.f;
}

}  // namespace engine::vehicle_math
