#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

class CharacterHealth;

/// Lock-on aiming: while on, it keeps a target that the character's shots go to. The target is chosen
/// as the nearest live health holder whose object carries one of the target tags, within `range` of the
/// aiming character and within `viewAngle` of the view's heading (the viewer's forward: the camera rig
/// when set, else the character). A locked target stays locked while it lives, stays running and within
/// `range` (however the view turns); then the next one is chosen, searching at most every
/// `searchInterval` seconds while nothing qualifies. No tags: nothing locks.
class LockOnAim : public Behaviour {
    GANGCITY_TYPE(LockOnAim)
    /// Aiming locks on while set.
    bool lockOn = false;
    /// Metres from the character.
    float range = 30.f;
    /// Half-angle of the view cone, degrees.
    float viewAngle = 60.f;
    /// Seconds between searches while no target is locked.
    float searchInterval = 0.2f;
    /// Tags of the objects it locks on.
    std::vector<std::string> tagsToLock;
    /// The aiming character's object; this object when unset.
    Ref<GameObject> character;
    /// Whose forward is the view; the character when unset.
    Ref<GameObject> viewer;
    /// The locked target (read-only for scripts).
    Ref<CharacterHealth> currentTarget;

    /// Turns lock-on on or off; off drops the target.
    void SetLockOn(bool on);
    /// Replaces the target tags with the comma-separated `tags` ("Enemy", "Enemy,Police"); empty clears.
    void SetTargetTags(const std::string& tags);
    /// Adds one tag (ignored when present or empty).
    void AddTargetTag(const std::string& tag);
    /// Empties the tag list and drops the target.
    void ClearTargetTags();
    [[nodiscard]] int TargetTagCount() const { return static_cast<int>(tagsToLock.size()); }
    /// Drops the current target and chooses again now (even while lock-on is off). True when one was found.
    bool SelectTarget();
    /// The target the view would choose now, without locking it; null when none qualifies.
    [[nodiscard]] CharacterHealth* FindBestTarget() const;
    /// True while a live target is locked.
    [[nodiscard]] bool HasTarget() const;
    /// The point of the target that shots aim at (its chest), or the character's own aim when none.
    [[nodiscard]] glm::vec3 AimPoint() const;

    void Update() override;

private:
    [[nodiscard]] GameObject& CharacterObject() const;
    [[nodiscard]] bool Qualifies(const CharacterHealth& h, bool checkView) const;

    double nextSearch_ = 0;
};

}  // namespace engine
