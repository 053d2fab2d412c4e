/*
 * Produces repeatable random numbers from four 32-bit words of state. Seed fills the words and
 * NextU32 advances them; the ranges and point pickers are built on NextU32, so a draw anywhere
 * shifts what later callers get. RandomNumbers forwards to the current engine's generator and
 * shares its sequence.
 */
#include "platform/random.hpp"

#include "platform/engine.hpp"

namespace engine {
namespace {

std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t state = seed;
    // The two outputs come from different states through a one-to-one mix, so they cannot both be
    // zero. An all-zero state would make NextU32 return zero for ever.
    const std::uint64_t a = SplitMix(state);
    const std::uint64_t b = SplitMix(state);
    s_[0] = static_cast<std::uint32_t>(a);
    s_[1] = static_cast<std::uint32_t>(a >> 32);
    s_[2] = static_cast<std::uint32_t>(b);
    s_[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t Random::NextU32() {
    const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    // Taken before the XOR steps change s_[1].
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int Random::Range(int min, int max) {
    // An empty range draws nothing, so the sequence does not advance.
    if (max <= min) return min;
    // Subtracting in 64 bits keeps a span wider than int from overflowing. For Range(0, 6), a draw
    // of 0x80000000 scales to 3.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-shift maps 32 random bits onto the span without the bias of a modulo for small spans.
    const std::uint64_t scaled = (static_cast<std::uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int>(min + static_cast<std::int64_t>(scaled));
}

float Random::value() { return static_cast<float>(NextU32() / 4294967295.0); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

glm::vec3 Random::insideUnitSphere() {
    for (;;) {
        // Points of the cube outside the sphere are thrown away, which keeps the rest uniform but
        // makes the number of draws vary.
        glm::vec3 p{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

glm::vec2 Random::insideUnitCircle() {
    for (;;) {
        glm::vec2 p{Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

int RandomNumbers::Range(int min, int max) { return Engine::Current().random().Range(min, max); }
float RandomNumbers::Range(float min, float max) { return Engine::Current().random().Range(min, max); }
float RandomNumbers::value() { return Engine::Current().random().value(); }
glm::vec3 RandomNumbers::insideUnitSphere() { return Engine::Current().random().insideUnitSphere(); }

}  // namespace engine
