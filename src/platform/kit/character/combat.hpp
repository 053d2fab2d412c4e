#pragma once

#include <glm/glm.hpp>

#include <limits>
#include <optional>
#include <vector>

namespace engine {

class CharacterHealth;
class GameObject;

/// Where a health holder can be hit: an upright capsule standing on its object's position (feet).
struct HitCapsule {
    glm::vec3 base{0.f};
    float radius = 0.5f;
    float height = 1.8f;
};

/// A shot's hit on a health holder.
struct CombatHit {
    CharacterHealth* health = nullptr;
    /// World point where the shot met the capsule.
    glm::vec3 point{0.f};
    /// Metres from the shot's origin.
    float distance = 0.f;
};

/// What a shot met: the character it hit, if any, and how far it flew before a wall stopped it.
struct ShotTrace {
    std::optional<CombatHit> hit;
    /// Metres to the first wall on the line (infinity when none, or without the physics world).
    float wall = std::numeric_limits<float>::infinity();
};

/// Hit tests of the character kit. Targets are the health holders that are running (enabled, object active
/// in hierarchy) and alive; the attacker's own character (its object, what sits under it and what it sits
/// under) is never a target. A holder is hit where its colliders are (with the physics world) or where its
/// capsule is; walls of the physics world stop shots, and without physics nothing does.
namespace combat {

/// The capsule of `health`: the controller's own size for characters of the kit, a person-sized default
/// for any other holder.
[[nodiscard]] HitCapsule CapsuleOf(const CharacterHealth& health);

/// True when `a` and `b` belong to one character (one is the other or sits under it).
[[nodiscard]] bool SameCharacter(const GameObject& a, const GameObject& b);

/// The targets of `attacker` now: running, live health holders other than its own character. Valid during
/// the current frame only.
[[nodiscard]] std::vector<CharacterHealth*> Targets(const GameObject* attacker);

/// The nearest target that the ray from `origin` along `direction` meets within `range` metres before
/// any wall, and where the first wall is. `targets` (from Targets, for several rays of one shot) saves
/// collecting them again; the dead among them are skipped.
[[nodiscard]] ShotTrace TraceShot(glm::vec3 origin, glm::vec3 direction, float range, const GameObject* shooter,
                                  const std::vector<CharacterHealth*>* targets = nullptr);
/// The hit of TraceShot alone.
[[nodiscard]] std::optional<CombatHit> CastShot(glm::vec3 origin, glm::vec3 direction, float range,
                                                const GameObject* shooter);

/// The nearest target whose capsule comes within `range` metres of `origin` (measured flat, with the
/// heights overlapping) and lies within `halfAngleDegrees` of `forward` (flat).
[[nodiscard]] CharacterHealth* FindMeleeTarget(glm::vec3 origin, glm::vec3 forward, float range,
                                               float halfAngleDegrees, const GameObject* attacker);

/// Every target whose capsule comes within `radius` metres of `center`, nearest first.
[[nodiscard]] std::vector<CharacterHealth*> OverlapSphere(glm::vec3 center, float radius,
                                                          const GameObject* ignore);

/// Distance in the ground plane (x, z), metres.
[[nodiscard]] float FlatDistance(glm::vec3 a, glm::vec3 b);
/// Heading from `from` towards `to` in degrees about +y (0 looks along +z, 90 along +x); `fallback` when
/// the two are at one spot.
[[nodiscard]] float YawTowards(glm::vec3 from, glm::vec3 to, float fallback = 0.f);
/// Heading of a direction in degrees about +y.
[[nodiscard]] float YawOf(glm::vec3 direction, float fallback = 0.f);
/// The flat unit direction of heading `yawDegrees`.
[[nodiscard]] glm::vec3 DirectionOfYaw(float yawDegrees);

}  // namespace combat
}  // namespace engine
