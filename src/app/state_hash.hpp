#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace game::app {

/// FNV-1a (64 bit) over a canonical byte stream, so the same state gives the same number on every
/// platform and build: integers go in as 8 little-endian bytes, real numbers quantised to 1e-4 (a last-bit
/// difference of a float never shows), texts with their length in front.
class StateHasher {
public:
    void Int(std::int64_t value);
    /// Rounded to the nearest 1e-4; NaN, infinities and magnitudes beyond 1e12 each hash as a marker.
    void Real(double value);
    void Vec(glm::vec3 v);
    void Text(std::string_view text);
    [[nodiscard]] std::uint64_t value() const { return hash_; }

private:
    void Byte(std::uint8_t b);

    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

/// The hash of what a player's session has changed: the pose and velocities of every physics body (the
/// active scene, then the persistent objects, in creation order), every stored value (by key), the wanted
/// level, the coins and the open panels (objects with a canvas group, active in hierarchy, by path).
[[nodiscard]] std::uint64_t GameStateHash(engine::Engine& engine);

/// 16 lowercase hexadecimal digits.
[[nodiscard]] std::string HashText(std::uint64_t hash);

}  // namespace game::app
