/*
 * Chooses the character that shots should go to and holds on to it from frame to frame. Update
 * first tests the held target again and searches only when that test fails, while SelectTarget
 * searches on demand. Both rely on one filter, Qualifies, which applies the view cone when a
 * target is being chosen but not when one is being kept, so turning the view does not break a
 * lock. The tag list decides who can pass that filter, and an empty list lets nobody through.
 */
#include "platform/kit/character/lock_on_aim.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/combat.hpp"
#include "platform/kit/character_health.hpp"

namespace engine {

GANGCITY_DESCRIBE(LockOnAim, Behaviour) {
    // The tag list has no field entry here; it is changed through the tag operations below.
    t.Field("lockOn", &LockOnAim::lockOn)
        .Field("range", &LockOnAim::range)
        .Field("viewAngle", &LockOnAim::viewAngle)
        .Field("searchInterval", &LockOnAim::searchInterval)
        .Field("character", &LockOnAim::character)
        .Field("viewer", &LockOnAim::viewer)
        .Field("currentTarget", &LockOnAim::currentTarget)
        .Op("SetLockOn", &LockOnAim::SetLockOn)
        .Op("SetTargetTags", &LockOnAim::SetTargetTags)
        .Op("AddTargetTag", &LockOnAim::AddTargetTag)
        .Op("ClearTargetTags", &LockOnAim::ClearTargetTags)
        .Op("TargetTagCount", &LockOnAim::TargetTagCount)
        .Op("SelectTarget", &LockOnAim::SelectTarget)
        .Op("HasTarget", &LockOnAim::HasTarget);
}

namespace {

// Locked targets are aimed at their chest.
constexpr float kChestShare = 0.7f;

std::string Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

}  // namespace

GameObject& LockOnAim::CharacterObject() const {
    if (GameObject* c = character.get()) return *c;
    return gameObject();
}

void LockOnAim::SetLockOn(bool on) {
    lockOn = on;
    // A zero time lets the next Update search at once instead of waiting out the rest of an
    // earlier interval.
    nextSearch_ = 0;
    if (!on) currentTarget.reset();
}

void LockOnAim::SetTargetTags(const std::string& tags) {
    tagsToLock.clear();
    std::string_view rest(tags);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        // Without a further comma the whole rest is taken. " Enemy, ,Police" gives "Enemy", then a
        // blank piece that is skipped, then "Police".
        std::string tag = Trimmed(rest.substr(0, comma));
        if (!tag.empty()) tagsToLock.push_back(std::move(tag));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The held target stays if its tag is still listed. The view cone is left out, so a target
    // behind the view is not lost by a change of tags.
    if (CharacterHealth* t = currentTarget.get(); t && !Qualifies(*t, false)) currentTarget.reset();
}

void LockOnAim::AddTargetTag(const std::string& tag) {
    std::string trimmed = Trimmed(tag);
    if (trimmed.empty()) return;
    if (std::find(tagsToLock.begin(), tagsToLock.end(), trimmed) == tagsToLock.end())
        tagsToLock.push_back(std::move(trimmed));
}

void LockOnAim::ClearTargetTags() {
    tagsToLock.clear();
    currentTarget.reset();
}

bool LockOnAim::Qualifies(const CharacterHealth& h, bool checkView) const {
    const GameObject& self = CharacterObject();
    const GameObject& other = h.gameObject();
    // The aiming character has to drop out here: at distance 0 it would win every search if its
    // own tag were listed.
    if (h.IsDead() || !h.IsRunning() || other.IsDestroyRequested() || combat::SameCharacter(other, self))
        return false;
    if (std::find(tagsToLock.begin(), tagsToLock.end(), other.tag) == tagsToLock.end()) return false;
    const glm::vec3 from = self.transform().position();
    const glm::vec3 to = other.transform().position();
    // This distance counts height as well, unlike the flat angle test below. A target at exactly
    // `range` still passes.
    if (glm::distance(from, to) > range) return false;
    if (!checkView) return true;
    const GameObject* v = viewer.get();
    const glm::vec3 forward = (v ? *v : self).transform().forward();
    glm::vec3 flatForward(forward.x, 0.f, forward.z);
    glm::vec3 flatTo(to.x - from.x, 0.f, to.z - from.z);
    // A target straight above or below has no heading to compare and normalizing a zero vector
    // gives no usable number, so it counts as in view. The same goes for a view pointing straight
    // up or down.
    if (glm::length(flatTo) < 1e-4f) return true;
    if (glm::length(flatForward) < 1e-4f) return true;
    const float cosine = glm::dot(glm::normalize(flatForward), glm::normalize(flatTo));
    // A larger cosine means a smaller angle. With `viewAngle` 60 the limit is 0.5: a target 45
    // degrees off (0.71) passes, one 75 degrees off (0.26) does not. Clamping to 180 keeps the
    // cosine falling over the whole range, and the small tolerance absorbs rounding at the edge.
    return cosine >= std::cos(glm::radians(std::clamp(viewAngle, 0.f, 180.f))) - 1e-5f;
}

CharacterHealth* LockOnAim::FindBestTarget() const {
    if (tagsToLock.empty() || !Engine::HasCurrent()) return nullptr;
    const glm::vec3 from = CharacterObject().transform().position();
    CharacterHealth* best = nullptr;
    float bestDistance = 0.f;
    for (CharacterHealth* h : Engine::Current().FindObjectsOfType<CharacterHealth>()) {
        if (!Qualifies(*h, true)) continue;
        const float d = glm::distance(from, h->gameObject().transform().position());
        // On equal distances the one found first stays.
        if (best && d >= bestDistance) continue;
        best = h;
        bestDistance = d;
    }
    return best;
}

bool LockOnAim::SelectTarget() {
    // A search without a result stores null, so the earlier target is dropped either way.
    currentTarget = FindBestTarget();
    return HasTarget();
}

bool LockOnAim::HasTarget() const {
    const CharacterHealth* t = currentTarget.get();
    return t && !t->IsDead();
}

glm::vec3 LockOnAim::AimPoint() const {
    if (const CharacterHealth* t = currentTarget.get()) {
        const HitCapsule c = combat::CapsuleOf(*t);
        // For a capsule 1.8 m high the point lies 1.26 m above its base.
        return c.base + glm::vec3(0.f, c.height * kChestShare, 0.f);
    }
    const Transform& self = CharacterObject().transform();
    return self.position() + self.forward() * range;
}

void LockOnAim::Update() {
    if (!lockOn) {
        // `lockOn` can also be written directly, so the target is dropped here too. This also ends
        // a target picked by SelectTarget while lock-on is off.
        currentTarget.reset();
        return;
    }
    const CharacterHealth* t = currentTarget.get();
    if (t && Qualifies(*t, false)) return;
    currentTarget.reset();
    // A search looks at every character of the scene; while none qualifies it need not run every frame.
    const double now = Time::timeAsDouble();
    // `t` now only tells that a held target has just failed the test, in which case the search for
    // a successor does not wait. Otherwise the interval counts: with 0.2 s, a search at 10.0 is
    // followed by the next from 10.2 on.
    if (t || now + kTimeEpsilon >= nextSearch_) {
        currentTarget = FindBestTarget();
        nextSearch_ = now + std::max(0.f, searchInterval);
    }
}

}  // namespace engine
