/*
 * Turns events in the world into progress of a side mission: a gangster's death, the witness
 * coming near its target, or a car switched off at zero health. Each component first checks that
 * its own mission is running, so events before the start or after the end change nothing. A win
 * calls MissionComplete for the mission's own step and then CompleteMission to record it.
 */
#include "missions/side_mission_events.hpp"

#include <glm/geometric.hpp>

#include "core/game_manager.hpp"
#include "missions/enemy_carhealth.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/third_person_controller.hpp"

namespace game {

GANGCITY_DESCRIBE(SideMissionGangster, engine::Behaviour) {
    t.Field("manager", &SideMissionGangster::manager)
        .Field("mission", &SideMissionGangster::mission)
        .Field("searchInterval", &SideMissionGangster::searchInterval)
        .Op("OnGangsterDied", &SideMissionGangster::OnGangsterDied)
        .Op("Search", &SideMissionGangster::Search);
}

GANGCITY_DESCRIBE(EscortWitness, engine::Behaviour) {
    t.Field("manager", &EscortWitness::manager)
        .Field("mission", &EscortWitness::mission)
        .Field("followRange", &EscortWitness::followRange)
        .Op("IsFollowing", &EscortWitness::IsFollowing);
}

GANGCITY_DESCRIBE(SideMissionCar, engine::Behaviour) {
    t.Field("manager", &SideMissionCar::manager).Field("mission", &SideMissionCar::mission);
}

// ---- the kill mission's gangsters ----

void SideMissionGangster::OnEnable() { InvokeRepeating(&SideMissionGangster::Search, 0.5f, searchInterval); }

// Pairs with the repeating call started in OnEnable, so switching the gangster off and on again
// does not leave two searches running.
void SideMissionGangster::OnDisable() { CancelInvoke(&SideMissionGangster::Search); }

void SideMissionGangster::Search() {
    if (AI && !AI->IsDead() && !AI->HasTarget()) AI->FindTarget();
}

void SideMissionGangster::OnGangsterDied() {
    if (!manager || !mission || !manager->IsRunning(mission.get())) return;
    // The kill has to be counted first, because isGangsterKilled is read right after it to see
    // whether this was the last one.
    manager->MissionComplete();
    if (mission->isGangsterKilled) manager->CompleteMission();
}

// ---- the witness ----

namespace {

/// The player's character while the player is on foot, else null.
engine::GameObject* PlayerOnFoot() {
    const GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Character || !gm->Character->activeInHierarchy()) return nullptr;
    if (gm->InCar || gm->InBike || gm->InHeli || gm->InTank || gm->InBoat) return nullptr;
    return gm->Character.get();
}

}  // namespace

void EscortWitness::Stand() {
    if (!following_) return;
    following_ = false;
    if (auto* character = gameObject().GetComponent<engine::ThirdPersonController>()) character->StopMoving();
}

void EscortWitness::Update() {
    if (!manager || !mission || !manager->IsRunning(mission.get())) {
        Stand();
        return;
    }
    // Arrival is tested before the player's whereabouts, so the mission is won even if the player
    // is far away or in a vehicle at that moment.
    if (mission->escortTarget &&
        glm::distance(mission->escortTarget->transform().position(), transform().position()) <= mission->minDistance) {
        Stand();
        manager->MissionComplete();
        manager->CompleteMission();
        return;
    }
    engine::GameObject* player = PlayerOnFoot();
    const glm::vec3 here = transform().position();
    if (!player || glm::distance(player->transform().position(), here) > followRange) {
        Stand();
        return;
    }
    auto* character = gameObject().GetComponent<engine::ThirdPersonController>();
    if (!character) return;
    repathLeft_ -= engine::Time::deltaTime();
    // Only a walking witness waits for the timer, one route per 0.5 s. A standing one has
    // following_ false and tries again on the next frame.
    if (following_ && repathLeft_ > 0.f) return;
    repathLeft_ = repathInterval;
    const glm::vec3 target = player->transform().position();
    if (glm::distance(target, here) <= keepDistance) {
        Stand();
        return;
    }
    following_ = character->MoveTo(target);
}

// ---- the rival's car ----

void SideMissionCar::OnDisable() {
    if (!manager || !mission || !manager->IsRunning(mission.get())) return;
    const auto* health = gameObject().GetComponent<EnemyCarhealth>();
    // Being switched off does not prove a wreck: a car put away with health left wins nothing.
    if (!health || health->health > 0.f) return;
    manager->MissionComplete();
    manager->CompleteMission();
}

}  // namespace game
