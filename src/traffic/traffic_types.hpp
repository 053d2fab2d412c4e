#pragma once

#include <algorithm>
#include <cmath>

namespace game {

/// Who drives a traffic car.
enum class VehicleStatus { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };

/// Which neighbour a traffic car follows along its path: `Right` takes each node's `nextNode`, `Left` its
/// `previousNode`; `Center` keeps the node it drives to.
enum class WayMove { Center = 1, Right = 2, Left = 3 };

/// The light a junction way shows: green, amber, red.
enum class TrafficMode { Go = 1, Wait = 2, Stop = 3 };

namespace traffic {

/// Moves `current` towards `target` by at most `step`.
[[nodiscard]] inline float MoveTowards(float current, float target, float step) {
    if (std::fabs(target - current) <= step) return target;
    return target > current ? current + step : current - step;
}

/// Hermite blend from `from` to `to` by the fraction `t` (clamped to 0…1).
[[nodiscard]] inline float SmoothStep(float from, float to, float t) {
    t = std::clamp(t, 0.f, 1.f);
    const float u = 3.f * t * t - 2.f * t * t * t;
    return to * u + from * (1.f - u);
}

}  // namespace traffic

}  // namespace game
