#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "platform/kit/character/third_person_controller.hpp"

namespace engine {

class ItemManager;

/// How an AI character fights.
enum class AIKind {
    /// Closes in and strikes (bats, fists).
    Melee = 0,
    /// Keeps to shooting range and shoots.
    Shooter = 1,
    /// Walks to its target and never attacks (pedestrians).
    Walker = 2,
};

/// Whose side an AI character is on (what the rules tell police and gangsters apart by).
enum class AIFaction { Police = 0, Gangster = 1, Civilian = 2 };

/// An AI character of the template: a character controller driven by its own mind instead of a joystick.
/// It has a target object (given, or found by a search for the nearest running object carrying one of
/// `targetTags` within `detectionRange`), chases it over the navigation mesh (in a straight line without
/// a mesh) until within its attack range, then faces it and attacks every `attackCooldown` seconds: a
/// melee AI strikes the target's health, a shooter shoots at its chest (through its item manager's gun
/// when it carries one, else with its own `attackDamage`). It stops chasing and attacking while the
/// target is dead or inactive, and for good when it dies itself. A search runs at start (unless
/// `searchOnStart` is clear) and whenever Retarget is called; a lost target is not replaced on its own.
class AICharacter : public ThirdPersonController {
    GANGCITY_TYPE(AICharacter)
    AIKind kind = AIKind::Melee;
    AIFaction faction = AIFaction::Gangster;
    /// What it chases and attacks.
    Ref<GameObject> target;
    /// Tags a search looks for.
    std::vector<std::string> targetTags{"Player"};
    /// Metres a search reaches.
    float detectionRange = 150.f;
    /// Flat distance from which a melee AI strikes and a shooter shoots, metres.
    float meleeRange = 1.5f;
    float shootRange = 15.f;
    /// Damage of an attack made without a weapon of the item manager.
    float attackDamage = 10.f;
    /// Seconds between attacks.
    float attackCooldown = 1.f;
    /// Seconds between route updates towards a moving target.
    float repathInterval = 0.25f;
    /// Search for a target at start when none is set.
    bool searchOnStart = true;
    /// Run (not walk) while chasing; walkers always walk.
    bool chaseRunning = true;
    /// Its weapons; the item manager on this object when unset.
    Ref<ItemManager> items;

    /// Chases and attacks `object` from now on (null clears).
    void SetTarget(GameObject* object);
    /// Scripts: targets the object of that name or path (an error line when there is none).
    void SetTargetByName(const std::string& name);
    /// Drops the current target and stands.
    void ClearTarget();
    /// Searches for a target (see the class notes); keeps the current one when nothing is found. True
    /// when one was found.
    bool FindTarget();
    /// Drops the current target and searches again at once.
    bool Retarget();
    /// Replaces the search tags with the comma-separated `tags`.
    void SetTargetTags(const std::string& tags);
    /// True while a target is set (it may be hidden or dead).
    [[nodiscard]] bool HasTarget() const;
    /// The health holder of the target (on it, under it or above it); null when it has none.
    [[nodiscard]] CharacterHealth* TargetHealth() const;
    /// True while it walks or runs after its target (walkers: while they walk to it).
    [[nodiscard]] bool IsChasing() const { return state_ == State::Chasing; }
    /// True while its target is in reach and it attacks.
    [[nodiscard]] bool IsAttacking() const { return state_ == State::Attacking; }
    /// Attacks made so far (strikes and shots).
    [[nodiscard]] int AttackCount() const { return attacks_; }
    /// The flat distance it attacks from: `meleeRange` or `shootRange` by kind.
    [[nodiscard]] float AttackRange() const;
    /// The kind tests the rules make before re-targeting.
    [[nodiscard]] bool IsMeleeKind() const { return kind == AIKind::Melee; }
    [[nodiscard]] bool IsShooterKind() const { return kind == AIKind::Shooter; }

    void Awake() override;
    void Start() override;
    void Update() override;

protected:
    void OnCharacterDied() override;

private:
    enum class State { Idle, Chasing, Attacking };

    void Think();
    void Stand();
    void Chase(glm::vec3 goal);
    bool AttackOnce(GameObject& targetObject, CharacterHealth* targetHealth);
    [[nodiscard]] glm::vec3 ChestOf(GameObject& object, CharacterHealth* targetHealth) const;

    State state_ = State::Idle;
    int attacks_ = 0;
    double nextAttack_ = 0;
    double nextRepath_ = 0;
    glm::vec3 lastGoal_{0.f};
};

}  // namespace engine
