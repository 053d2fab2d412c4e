/*
 * Finds whom a shot, a blow or a blast reaches by testing rays, flat distances and spheres against
 * an upright capsule around each live health holder. Targets collects the candidates and CapsuleOf
 * sizes them; TraceShot, FindMeleeTarget and OverlapSphere then measure the gap to those capsules.
 * TraceShot also asks the world probe, which supplies collider hits and the wall that cuts a shot
 * short. Nothing here deals damage or keeps state, so a result holds only for the moment of the
 * call.
 */
#include "platform/kit/character/combat.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/character/world_probe.hpp"

namespace engine::combat {
namespace {

// Shared by tests on lengths, squared lengths and cosines, so a change shifts them all. Against a
// squared length, 1e-6 means 1 mm.
constexpr float kEpsilon = 1e-6f;

// Holders waiting to be destroyed are refused even if still alive. A null attacker excludes
// nobody.
bool IsTarget(const CharacterHealth& h, const GameObject* attacker) {
    if (h.IsDead() || h.IsDestroyRequested() || h.gameObject().IsDestroyRequested()) return false;
    return !attacker || !SameCharacter(h.gameObject(), *attacker);
}

// Closest points of the segments p0 + d1·s (s in [0, 1]) and q0 + d2·t (t in [0, 1]).
void ClosestOnSegments(glm::vec3 p0, glm::vec3 d1, glm::vec3 q0, glm::vec3 d2, float& s, float& t) {
    const glm::vec3 r = p0 - q0;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    // Either segment may shrink to a point. These cases are settled first because the general
    // solution divides by a and e.
    if (a <= kEpsilon && e <= kEpsilon) {
        s = t = 0.f;
        return;
    }
    if (a <= kEpsilon) {
        s = 0.f;
        t = std::clamp(f / e, 0.f, 1.f);
        return;
    }
    const float c = glm::dot(d1, r);
    if (e <= kEpsilon) {
        t = 0.f;
        s = std::clamp(-c / a, 0.f, 1.f);
        return;
    }
    const float b = glm::dot(d1, d2);
    // Near zero for parallel segments, where no single s is closest; s then starts at 0 and t
    // follows from it.
    const float denom = a * e - b * b;
    s = denom > kEpsilon ? std::clamp((b * f - c * e) / denom, 0.f, 1.f) : 0.f;
    t = (b * s + f) / e;
    // When t leaves its segment it is pinned to the end, and s is solved again for that end
    // because the earlier s matched the unpinned t.
    if (t < 0.f) {
        t = 0.f;
        s = std::clamp(-c / a, 0.f, 1.f);
    } else if (t > 1.f) {
        t = 1.f;
        s = std::clamp((b - c) / a, 0.f, 1.f);
    }
}

// The capsule's axis runs between the centres of its two end spheres.
void Axis(const HitCapsule& c, glm::vec3& bottom, glm::vec3& top) {
    // Radius 0.5 and height 1.8 put the centres 0.5 and 1.3 above the base. A squat capsule of
    // height 0.6 uses 0.3 instead, so both centres coincide and top never falls below bottom.
    const float r = std::min(c.radius, c.height * 0.5f);
    bottom = c.base + glm::vec3(0.f, r, 0.f);
    top = c.base + glm::vec3(0.f, std::max(r, c.height - r), 0.f);
}

}  // namespace

std::vector<CharacterHealth*> Targets(const GameObject* attacker) {
    std::vector<CharacterHealth*> out;
    if (!Engine::HasCurrent()) return out;
    for (CharacterHealth* h : Engine::Current().FindObjectsOfType<CharacterHealth>())
        if (IsTarget(*h, attacker)) out.push_back(h);
    return out;
}

HitCapsule CapsuleOf(const CharacterHealth& health) {
    HitCapsule c;
    c.base = health.gameObject().transform().position();
    if (const auto* controller = dynamic_cast<const ThirdPersonController*>(&health)) {
        // The lower bounds keep a zero or negative size usable as a capsule.
        c.radius = std::max(0.01f, controller->capsuleRadius);
        c.height = std::max(c.radius * 2.f, controller->capsuleHeight);
    }
    return c;
}

bool SameCharacter(const GameObject& a, const GameObject& b) {
    return &a == &b || a.transform().IsChildOf(b.transform()) || b.transform().IsChildOf(a.transform());
}

std::optional<CombatHit> CastShot(glm::vec3 origin, glm::vec3 direction, float range, const GameObject* shooter) {
    return TraceShot(origin, direction, range, shooter).hit;
}

ShotTrace TraceShot(glm::vec3 origin, glm::vec3 direction, float range, const GameObject* shooter,
                    const std::vector<CharacterHealth*>* targets) {
    ShotTrace trace;
    const float length = glm::length(direction);
    // Written as negations so that NaN is refused too. The wall then stays at infinity.
    if (!(range > 0.f) || !(length > kEpsilon)) return trace;
    const glm::vec3 dir = direction / length;
    const glm::vec3 ray = dir * range;
    std::optional<CombatHit> best;
    // A list passed in is used as it stands, without filtering by shooter again.
    const std::vector<CharacterHealth*> collected = targets ? std::vector<CharacterHealth*>{} : Targets(shooter);
    for (CharacterHealth* h : targets ? *targets : collected) {
        // Needed for a shared list: an earlier ray of the same shot may have killed this holder
        // since it was collected.
        if (h->IsDead()) continue;
        const HitCapsule capsule = CapsuleOf(*h);
        glm::vec3 bottom, top;
        Axis(capsule, bottom, top);
        float s = 0.f, t = 0.f;
        ClosestOnSegments(origin, ray, bottom, top - bottom, s, t);
        const glm::vec3 onRay = origin + ray * s;
        const glm::vec3 onAxis = bottom + (top - bottom) * t;
        const float gap = glm::distance(onRay, onAxis);
        if (gap > capsule.radius) continue;
        // Back from the closest approach to where the ray enters the capsule's surface.
        const float along = std::max(0.f, s * range - std::sqrt(capsule.radius * capsule.radius - gap * gap));
        // A level shot passing 0.3 from the axis of a 0.5 capsule, closest at 10 m, enters at 10 -
        // sqrt(0.25 - 0.09) = 9.6 m. On a tie the holder found first stays.
        if (best && along >= best->distance) continue;
        best = CombatHit{h, origin + dir * along, along};
    }
    const world_probe::ShotProbe probe = world_probe::ProbeShot(origin, dir, range, shooter);
    // The collider hit competes with the capsule hits on distance and must pass the same target
    // test, as it did not come from the list.
    if (probe.holder && IsTarget(*probe.holder, shooter) && (!best || probe.holderDistance < best->distance))
        best = CombatHit{probe.holder, probe.holderPoint, probe.holderDistance};
    trace.wall = probe.wall;
    // A character at exactly the wall's distance still counts as hit.
    if (best && best->distance <= probe.wall) trace.hit = best;
    return trace;
}

CharacterHealth* FindMeleeTarget(glm::vec3 origin, glm::vec3 forward, float range, float halfAngleDegrees,
                                 const GameObject* attacker) {
    glm::vec3 flatForward(forward.x, 0.f, forward.z);
    // A forward pointing straight up or down has no heading, so the angle test is dropped and
    // targets all round qualify.
    const bool anyDirection = glm::length(flatForward) <= kEpsilon;
    if (!anyDirection) flatForward = glm::normalize(flatForward);
    const float cosLimit = std::cos(glm::radians(std::clamp(halfAngleDegrees, 0.f, 180.f)));
    CharacterHealth* best = nullptr;
    float bestGap = 0.f;
    for (CharacterHealth* h : Targets(attacker)) {
        const HitCapsule capsule = CapsuleOf(*h);
        // The height test allows one extra radius below the feet and above the head.
        if (origin.y < capsule.base.y - capsule.radius || origin.y > capsule.base.y + capsule.height + capsule.radius)
            continue;
        const float centre = FlatDistance(origin, capsule.base);
        // Reach is measured to the capsule's surface: a centre 2 m away with radius 0.5 is a gap
        // of 1.5. Inside the radius the gap is 0.
        const float gap = std::max(0.f, centre - capsule.radius);
        if (gap > range) continue;
        // Someone standing inside the attacker's reach radius is hit whichever way it faces.
        if (!anyDirection && centre > capsule.radius) {
            const glm::vec3 to = glm::normalize(glm::vec3(capsule.base.x - origin.x, 0.f, capsule.base.z - origin.z));
            if (glm::dot(to, flatForward) < cosLimit - kEpsilon) continue;
        }
        if (best && gap >= bestGap) continue;
        best = h;
        bestGap = gap;
    }
    return best;
}

std::vector<CharacterHealth*> OverlapSphere(glm::vec3 center, float radius, const GameObject* ignore) {
    std::vector<std::pair<float, CharacterHealth*>> found;
    for (CharacterHealth* h : Targets(ignore)) {
        const HitCapsule capsule = CapsuleOf(*h);
        glm::vec3 bottom, top;
        Axis(capsule, bottom, top);
        // The axis is vertical, so clamping the height alone gives its closest point to the
        // centre.
        const float y = std::clamp(center.y, bottom.y, top.y);
        const float gap = std::max(0.f, glm::distance(center, glm::vec3(bottom.x, y, bottom.z)) - capsule.radius);
        if (gap <= radius) found.emplace_back(gap, h);
    }
    // Only the gaps are compared, and equal gaps keep the order of Targets, so the result does not
    // depend on pointer values.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CharacterHealth*> out;
    out.reserve(found.size());
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

float FlatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

float YawOf(glm::vec3 direction, float fallback) {
    if (std::abs(direction.x) <= kEpsilon && std::abs(direction.z) <= kEpsilon) return fallback;
    // The arguments are x then z, which puts 0 on +z: direction (1, 0, 0) gives 90. DirectionOfYaw
    // is the inverse for flat directions.
    return glm::degrees(std::atan2(direction.x, direction.z));
}

float YawTowards(glm::vec3 from, glm::vec3 to, float fallback) {
    return YawOf(to - from, fallback);
}

glm::vec3 DirectionOfYaw(float yawDegrees) {
    const float r = glm::radians(yawDegrees);
    return {std::sin(r), 0.f, std::cos(r)};
}

}  // namespace engine::combat
