#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace engine {

class CharacterHealth;
class GameObject;

/// The character kit's questions to the physics world: the floor under a character, what stops a shot,
/// where a rope hooks. Every answer is "nothing there" when the build has no physics or the scene has no
/// physics yet, so the kit falls back to its own flat ground and character-only hit tests.
namespace world_probe {

/// True when the physics world exists (compiled in and made by the scene).
[[nodiscard]] bool Available();

/// Height of the highest solid surface under `from` within `maxDrop` metres below it, skipping the
/// colliders of `self`'s character and of other kit characters.
[[nodiscard]] std::optional<float> GroundBelow(glm::vec3 from, float maxDrop, const GameObject* self,
                                               std::uint32_t layerMask);

/// What a ray meets first in the physics world, skipping the shooter's own colliders and the colliders
/// of dead health holders.
struct ShotProbe {
    /// Metres to the first collider that belongs to no health holder (a wall); infinity when none.
    float wall = std::numeric_limits<float>::infinity();
    /// A live health holder whose collider the ray meets before any wall, and where.
    CharacterHealth* holder = nullptr;
    float holderDistance = std::numeric_limits<float>::infinity();
    glm::vec3 holderPoint{0.f};
};
[[nodiscard]] ShotProbe ProbeShot(glm::vec3 origin, glm::vec3 direction, float range, const GameObject* shooter);

/// How far a sphere of `radius` moves from `origin` along `direction` before it meets a collider that is
/// not `self`'s (walls and other bodies block a walking character); nothing when the way is free.
[[nodiscard]] std::optional<float> MoveBlock(glm::vec3 origin, float radius, glm::vec3 direction, float distance,
                                             const GameObject* self);

/// The first solid surface on the ray that belongs to no character (for the rope).
[[nodiscard]] std::optional<glm::vec3> SurfaceHit(glm::vec3 origin, glm::vec3 direction, float range,
                                                  const GameObject* self);

}  // namespace world_probe
}  // namespace engine
