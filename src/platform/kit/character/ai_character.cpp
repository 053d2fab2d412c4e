/*
 * Each update works out whether the character stands, chases or attacks, then lets the base
 * controller's update run. Think makes that choice from the target's condition and its flat
 * distance: Stand and Chase handle movement, and AttackOnce deals one attack through the equipped
 * item or the character's own damage. Target searches run only at start or on request, and
 * SetTarget is where they hand over their result. The two due times share one clock, so renewing a
 * route and attacking keep separate rhythms.
 */
#include "platform/kit/character/ai_character.hpp"

#include <algorithm>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/combat.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace engine {

// The tag list is not registered as a field; SetTargetTags takes it as one comma-separated string
// instead.
GANGCITY_DESCRIBE(AICharacter, ThirdPersonController) {
    t.Field("kind", &AICharacter::kind)
        .Field("faction", &AICharacter::faction)
        .Field("target", &AICharacter::target)
        .Field("detectionRange", &AICharacter::detectionRange)
        .Field("meleeRange", &AICharacter::meleeRange)
        .Field("shootRange", &AICharacter::shootRange)
        .Field("attackDamage", &AICharacter::attackDamage)
        .Field("attackCooldown", &AICharacter::attackCooldown)
        .Field("repathInterval", &AICharacter::repathInterval)
        .Field("searchOnStart", &AICharacter::searchOnStart)
        .Field("chaseRunning", &AICharacter::chaseRunning)
        .Field("items", &AICharacter::items)
        .Op("SetTargetByName", &AICharacter::SetTargetByName)
        .Op("ClearTarget", &AICharacter::ClearTarget)
        .Op("FindTarget", &AICharacter::FindTarget)
        .Op("Retarget", &AICharacter::Retarget)
        .Op("SetTargetTags", &AICharacter::SetTargetTags)
        .Op("HasTarget", &AICharacter::HasTarget)
        .Op("IsChasing", &AICharacter::IsChasing)
        .Op("IsAttacking", &AICharacter::IsAttacking)
        .Op("AttackCount", &AICharacter::AttackCount)
        .Op("AttackRange", &AICharacter::AttackRange)
        .Op("IsMeleeKind", &AICharacter::IsMeleeKind)
        .Op("IsShooterKind", &AICharacter::IsShooterKind);
}

namespace {

// A target already in reach stays in reach until it is this much farther: no stutter at the edge.
constexpr float kRangeHysteresis = 1.15f;
// The walk stops this far inside the attack range, so small moves of the target need no new route.
constexpr float kStopShare = 0.7f;
// A route is renewed early once the target has moved this far from the last goal, metres.
constexpr float kGoalSlack = 1.f;

// The epsilon lets a time a hair short of `due` count, so rounding does not cost an extra frame. A
// due time of 0 means "at once".
bool Reached(double due) {
    return Time::timeAsDouble() + kTimeEpsilon >= due;
}

}  // namespace

void AICharacter::Awake() {
    ThirdPersonController::Awake();
    if (!items) items = gameObject().GetComponent<ItemManager>();
}

// A target set before Start is kept. Walkers skip this search, but an explicit FindTarget still
// works for them.
void AICharacter::Start() {
    if (!target && searchOnStart && kind != AIKind::Walker) FindTarget();
}

// Think goes first so that its route, run flag and facing are in place when the base update runs.
void AICharacter::Update() {
    Think();
    ThirdPersonController::Update();
}

void AICharacter::SetTarget(GameObject* object) {
    target = object;
    // Makes the next Chase ask for a new route even if the old one is still active and the new
    // goal lies close to the last. The attack cooldown is left running, so switching targets gives
    // no free attack.
    nextRepath_ = 0;
    if (!object) Stand();
}

void AICharacter::SetTargetByName(const std::string& name) {
    GameObject* object = Engine::Current().FindObject(name);
    if (!object) {
        Log::Error("AICharacter on '{}': no object '{}' to target", gameObject().name, name);
        return;
    }
    SetTarget(object);
}

void AICharacter::ClearTarget() {
    SetTarget(nullptr);
}

// Spaces around a tag are trimmed and empty pieces dropped: "Player, Guard,," gives "Player" and
// "Guard". An empty string leaves no tags, and FindTarget then returns false.
void AICharacter::SetTargetTags(const std::string& tags) {
    targetTags.clear();
    std::string_view rest(tags);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string_view tag = rest.substr(0, comma);
        while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
        while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
        if (!tag.empty()) targetTags.emplace_back(tag);
        // Needed to end the loop: `npos + 1` wraps to 0, so the last piece would never be removed.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
}

bool AICharacter::FindTarget() {
    if (IsDead() || targetTags.empty()) return false;
    const glm::vec3 from = transform().position();
    GameObject* best = nullptr;
    float bestDistance = 0.f;
    for (GameObject* o : Engine::Current().activeScene().Objects()) {
        if (!o->activeInHierarchy() || o->IsDestroyRequested() || combat::SameCharacter(*o, gameObject())) continue;
        if (std::find(targetTags.begin(), targetTags.end(), o->tag) == targetTags.end()) continue;
        const float d = glm::distance(from, o->transform().position());
        // An object exactly at `detectionRange` still qualifies. On equal distances the one
        // earlier in the scene's list wins.
        if (d > detectionRange || (best && d >= bestDistance)) continue;
        const CharacterHealth* h = o->GetComponent<CharacterHealth>();
        if (!h) h = o->GetComponentInParent<CharacterHealth>();
        if (h && h->IsDead()) continue;
        best = o;
        bestDistance = d;
    }
    if (!best) return false;
    SetTarget(best);
    return true;
}

// Unlike FindTarget alone, this leaves the character without a target when the search finds
// nothing.
bool AICharacter::Retarget() {
    ClearTarget();
    return FindTarget();
}

bool AICharacter::HasTarget() const {
    return target.get() != nullptr;
}

CharacterHealth* AICharacter::TargetHealth() const {
    GameObject* t = target.get();
    if (!t) return nullptr;
    if (auto* h = t->GetComponent<CharacterHealth>()) return h;
    if (auto* h = t->GetComponentInChildren<CharacterHealth>()) return h;
    return t->GetComponentInParent<CharacterHealth>();
}

float AICharacter::AttackRange() const {
    switch (kind) {
        case AIKind::Melee: return meleeRange;
        case AIKind::Shooter: return shootRange;
        case AIKind::Walker: break;
    }
    return stoppingDistance;
}

void AICharacter::OnCharacterDied() {
    state_ = State::Idle;
    if (ItemManager* i = items.get()) i->ClearAimPoint();
}

void AICharacter::Stand() {
    if (state_ == State::Chasing || HasDestination()) StopMoving();
    state_ = State::Idle;
    isRunning = false;
}

void AICharacter::Chase(glm::vec3 goal) {
    state_ = State::Chasing;
    // Pedestrians stroll; fighters run after their target.
    isRunning = chaseRunning && kind != AIKind::Walker;
    // Any one of three conditions renews the route. With a 0.25 s interval, a target running at 6
    // m/s passes the 1 m slack after about 0.17 s and triggers it early.
    if (!HasDestination() || Reached(nextRepath_) || glm::distance(goal, lastGoal_) > kGoalSlack) {
        MoveTo(goal);
        // Stored only when a route is requested, so slow drift adds up until it exceeds the slack.
        lastGoal_ = goal;
        nextRepath_ = Time::timeAsDouble() + std::max(0.f, repathInterval);
    }
}

// With health, the point is 70% up the capsule: 1.26 m above the base for a height of 1.8 m.
glm::vec3 AICharacter::ChestOf(GameObject& object, CharacterHealth* targetHealth) const {
    if (targetHealth) {
        const HitCapsule c = combat::CapsuleOf(*targetHealth);
        return c.base + glm::vec3(0.f, c.height * 0.7f, 0.f);
    }
    return object.transform().position() + glm::vec3(0.f, 1.2f, 0.f);
}

void AICharacter::Think() {
    if (IsDead() || Time::deltaTime() <= 0.f) return;
    GameObject* t = target.get();
    // The target reference is kept here, so a hidden target is pursued again once it becomes
    // active.
    if (!t || !t->activeInHierarchy() || t->IsDestroyRequested()) {
        if (state_ != State::Idle) Stand();
        return;
    }
    CharacterHealth* targetHealth = TargetHealth();
    if (targetHealth && targetHealth->IsDead()) {
        if (state_ != State::Idle) Stand();
        return;
    }
    const glm::vec3 goal = t->transform().position();
    const float range = AttackRange();
    if (kind == AIKind::Walker) {
        Chase(goal);
        return;
    }
    const float d = combat::FlatDistance(transform().position(), goal);
    // With a range of 1.5 m, attacking starts at 1.5 m and continues out to 1.725 m; the wider
    // limit applies only while already attacking.
    const bool inReach = d <= range || (state_ == State::Attacking && d <= range * kRangeHysteresis);
    if (!inReach) {
        // Overwrites the inherited stopping distance on each chasing pass: 1.05 m for a range of
        // 1.5 m, and never below 0.1 m.
        stoppingDistance = std::max(0.1f, range * kStopShare);
        Chase(goal);
        return;
    }
    if (state_ == State::Chasing || HasDestination()) StopMoving();
    state_ = State::Attacking;
    isRunning = false;
    FaceTowards(goal);
    // The cooldown starts only after an attack that was made; a refused shot is tried again on the
    // next update.
    if (Reached(nextAttack_) && AttackOnce(*t, targetHealth)) nextAttack_ = Time::timeAsDouble() + std::max(0.f, attackCooldown);
}

// Returns false only when the item manager refuses to shoot; such a try is not counted.
bool AICharacter::AttackOnce(GameObject& targetObject, CharacterHealth* targetHealth) {
    ItemManager* i = items.get();
    WeaponItem* weapon = i ? i->EquippedItem() : nullptr;
    if (kind == AIKind::Melee) {
        // Melee damage goes straight to the target's health with no hit test. A held gun is
        // ignored in favour of `attackDamage`.
        if (targetHealth) targetHealth->Damage(weapon && weapon->isMelee ? weapon->damage : attackDamage);
        if (Animator* a = animator()) a->SetTrigger("Attack");
        ++attacks_;
        return true;
    }
    const glm::vec3 chest = ChestOf(targetObject, targetHealth);
    if (weapon && !weapon->isMelee) {
        i->SetAimPoint(chest);
        if (!i->Shoot()) return false;
        ++attacks_;
        return true;
    }
    // Reached with no weapon or a melee one in hand. For a `shootRange` of 15 m the cast gets
    // 18.25 m, which covers the wider attacking limit plus a metre. A miss still counts as an
    // attack.
    const glm::vec3 origin = transform().position() + glm::vec3(0.f, i ? i->aimHeight : 1.4f, 0.f);
    // A shot meets whoever stands in the line of fire first.
    if (const auto hit = combat::CastShot(origin, chest - origin, shootRange * kRangeHysteresis + 1.f, &gameObject()))
        hit->health->Damage(attackDamage);
    if (Animator* a = animator()) a->SetTrigger("Shoot");
    ++attacks_;
    return true;
}

}  // namespace engine
