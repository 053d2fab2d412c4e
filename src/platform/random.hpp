#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

/// The engine-wide seeded generator (xoshiro128**). The same seed and the same calls give the same numbers
/// on every build.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);

    /// An integer in [min, max): the top is excluded. Returns min when max <= min.
    [[nodiscard]] int Range(int min, int max);
    /// A float in [min, max]: both ends included.
    [[nodiscard]] float Range(float min, float max);
    /// A float in [0, 1].
    [[nodiscard]] float value();
    /// A uniformly random point inside the unit sphere.
    [[nodiscard]] glm::vec3 insideUnitSphere();
    /// A uniformly random point inside the unit circle (x, y).
    [[nodiscard]] glm::vec2 insideUnitCircle();

    [[nodiscard]] std::uint32_t NextU32();

private:
    std::uint32_t s_[4];
};

/// The current engine's generator, for rules code.
struct RandomNumbers {
    static int Range(int min, int max);
    static float Range(float min, float max);
    static float value();
    static glm::vec3 insideUnitSphere();
};

}  // namespace engine
