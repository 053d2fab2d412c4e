/*
 * Answers ray and sphere queries against the physics world for ground, shots, walls and surfaces.
 * Each query gives an empty result without physics or a positive range, and ignores the asking
 * character's own colliders. The ray loops return at the first hit that qualifies, so they depend
 * on hits arriving nearest first.
 */
#include "platform/kit/character/world_probe.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/combat.hpp"
#include "platform/kit/character/third_person_controller.hpp"

#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_system.hpp"

namespace engine::world_probe {


bool Available() {
    return Engine::HasCurrent() && PhysicsSystem::Find() != nullptr;
}

namespace {

// With no `self` given, nothing is excluded.
bool IsSelf(const GameObject& hit, const GameObject* self) {
    return self && combat::SameCharacter(hit, *self);
}

}  // namespace

std::optional<float> GroundBelow(glm::vec3 from, float maxDrop, const GameObject* self, std::uint32_t layerMask) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!Available() || !(maxDrop > 0.f)) return std::nullopt;
    for (const RaycastHit& hit : Physics::RaycastAll(from, {0.f, -1.f, 0.f}, maxDrop, layerMask)) {
        const GameObject* o = hit.gameObject();
        // Other controlled characters are no floor, so nobody stands on their heads.
        if (!o || IsSelf(*o, self) || o->GetComponentInParent<ThirdPersonController>()) continue;
        return hit.point.y;
    }
    return std::nullopt;
}

ShotProbe ProbeShot(glm::vec3 origin, glm::vec3 direction, float range, const GameObject* shooter) {
    ShotProbe probe;
    if (!Available() || !(range > 0.f)) return probe;
    for (const RaycastHit& hit : Physics::RaycastAll(origin, direction, range)) {
        const GameObject* o = hit.gameObject();
        if (!o || IsSelf(*o, shooter)) continue;
        CharacterHealth* holder = o->GetComponentInParent<CharacterHealth>();
        // The first object without a health holder counts as a wall and ends the shot, hiding
        // anyone behind it.
        if (!holder) {
            probe.wall = hit.distance;
            return probe;
        }
        // Dead or inactive holders let the shot through to whatever is behind them.
        if (holder->IsDead() || !holder->IsRunning()) continue;
        probe.holder = holder;
        probe.holderDistance = hit.distance;
        probe.holderPoint = hit.point;
        return probe;
    }
    return probe;
}

std::optional<float> MoveBlock(glm::vec3 origin, float radius, glm::vec3 direction, float distance,
                               const GameObject* self) {
    if (!Available() || !(distance > 0.f) || !(radius > 0.f)) return std::nullopt;
    RaycastHit hit;
    if (!Physics::SphereCast(origin, radius, direction, hit, distance)) return std::nullopt;
    const GameObject* o = hit.gameObject();
    // Only the mover itself is left out, so other characters block a walk just as walls do.
    if (!o || IsSelf(*o, self)) return std::nullopt;
    return hit.distance;
}

std::optional<glm::vec3> SurfaceHit(glm::vec3 origin, glm::vec3 direction, float range, const GameObject* self) {
    if (!Available() || !(range > 0.f)) return std::nullopt;
    for (const RaycastHit& hit : Physics::RaycastAll(origin, direction, range)) {
        const GameObject* o = hit.gameObject();
        // Passes through every health holder, dead or alive, unlike ProbeShot, which stops at a
        // living one.
        if (!o || IsSelf(*o, self) || o->GetComponentInParent<CharacterHealth>()) continue;
        return hit.point;
    }
    return std::nullopt;
}


}  // namespace engine::world_probe
