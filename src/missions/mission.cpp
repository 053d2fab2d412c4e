/*
 * Implements the side-mission kinds behind one common interface. Each start puts its actors back
 * in place for another round, and completion or failure changes the mission's own state or its
 * group of objects. Hiding a won group is delayed, so the kinds that do this cancel a pending hide
 * before starting again. Starting positions are recorded in Awake, before play can move the
 * characters.
 */
#include "missions/mission.hpp"

#include <glm/geometric.hpp>

#include "missions/enemy_carhealth.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"

namespace game {

GANGCITY_DESCRIBE(Mission, engine::Behaviour) {
    t.Field("IsCompleted", &Mission::IsCompleted)
        .Field("MissionDetails", &Mission::MissionDetails)
        .Field("Location", &Mission::Location)
        .Field("time", &Mission::time)
        .Field("TotalEnemiesToKill", &Mission::TotalEnemiesToKill)
        .Field("MissionObject", &Mission::MissionObject)
        .Op("StartMission", &Mission::StartMission)
        .Op("CompleteMission", &Mission::CompleteMission)
        .Op("FailMission", &Mission::FailMission)
        .Op("CheckMissionFailure", &Mission::CheckMissionFailure)
        .Op("TimeBased", &Mission::TimeBased)
        .Op("SetCompleted", &Mission::SetCompleted);
}

GANGCITY_DESCRIBE(KillGangsterMission, Mission) {
    t.Field("isGangsterKilled", &KillGangsterMission::isGangsterKilled)
        .Field("IsTimeBased", &KillGangsterMission::IsTimeBased)
        .Field("temp", &KillGangsterMission::temp)
        .Field("count", &KillGangsterMission::count)
        .Op("DelayDissable", &KillGangsterMission::DelayDissable);
}

GANGCITY_DESCRIBE(EscortMission, Mission) {
    t.Field("escortTarget", &EscortMission::escortTarget)
        .Field("minDistance", &EscortMission::minDistance)
        .Field("isEscorted", &EscortMission::isEscorted)
        .Field("IsTimeBased", &EscortMission::IsTimeBased);
}

GANGCITY_DESCRIBE(DestroyCarMission, Mission) {
    t.Field("IsTimeBased", &DestroyCarMission::IsTimeBased)
        .Field("health", &DestroyCarMission::health)
        .Field("Car", &DestroyCarMission::Car)
        .Field("startPostion", &DestroyCarMission::startPostion)
        .Op("delayDisable", &DestroyCarMission::delayDisable);
}

GANGCITY_DESCRIBE(CollectArtifactMission, Mission) {
    t.Field("IsTimeBased", &CollectArtifactMission::IsTimeBased);
}

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

// ---- kill the gangsters ----

void KillGangsterMission::Awake() {
    spots_.clear();
    // An empty entry still gets a placeholder, so spots_[i] keeps matching Enimes[i].
    for (const auto& enemy : Enimes) spots_.push_back(enemy ? enemy->transform().position() : glm::vec3(0.f));
}

void KillGangsterMission::StartMission() {
    isGangsterKilled = false;
    // A pending hide of the last round must not take the new round's gangsters away.
    CancelInvoke(&KillGangsterMission::DelayDissable);
    for (std::size_t i = 0; i < Enimes.size(); ++i) {
        if (!Enimes[i]) continue;
        auto* character = Enimes[i]->GetComponent<engine::ThirdPersonController>();
        if (!character) continue;
        // A gangster killed in an earlier round comes back where it stood.
        if (character->IsDead() && i < spots_.size()) {
            // Movement is stopped before the character is moved, so it does not carry on an old
            // walk from its restored place. Living gangsters are not moved.
            character->StopMoving();
            Enimes[i]->transform().SetPosition(spots_[i]);
        }
        character->ResetHealth(character->health + 100.f);
    }
    SetActive(MissionObject, true);
    engine::Log::Info("Kill Gangster Mission Started!");
    // CompleteMission counts TotalEnemiesToKill down, so the full number is kept here for the
    // progress text and for restoring it after a win.
    temp = TotalEnemiesToKill;
    SetActive(MissionTXT, true);
    if (a) a->text = "TOTAL ";
    if (b) b->text = "0/" + std::to_string(TotalEnemiesToKill);
}

// Called once per kill, not once per mission. With a target of 4, the first kill leaves 3 and
// shows "1/4"; the fourth leaves 0, shows "4/4", raises the flag and puts both counters back for
// the next round.
void KillGangsterMission::CompleteMission() {
    TotalEnemiesToKill -= 1;
    count += 1;
    if (b) b->text = std::to_string(count) + "/" + std::to_string(temp);
    if (TotalEnemiesToKill <= 0) {
        isGangsterKilled = true;
        count = 0;
        TotalEnemiesToKill = temp;
        // The group stays visible for 3.5 s after the last kill. StartMission cancels this call if
        // a new round begins sooner.
        Invoke(&KillGangsterMission::DelayDissable, 3.5f);
    }
}

void KillGangsterMission::FailMission() {
    isGangsterKilled = false;
    SetActive(MissionObject, false);
    engine::Log::Info("Kill Gangster Mission Failed!");
}

// The group's visibility is the state read here. The hierarchy is tested, so a hidden parent
// counts as well as the group itself.
bool KillGangsterMission::CheckMissionFailure() { return !MissionObject || !MissionObject->activeInHierarchy(); }

void KillGangsterMission::DelayDissable() { SetActive(MissionObject, false); }

// ---- escort ----

void EscortMission::Awake() {
    // Without a Location, the witness's own starting place is used. The pose is copied as values,
    // so later movement of either object does not change it.
    const engine::Transform& home = Location ? Location->transform() : transform();
    homePosition_ = home.position();
    homeRotation_ = home.rotation();
}

void EscortMission::StartMission() {
    isEscorted = false;
    // The witness starts every round from the mission's place.
    if (auto* character = gameObject().GetComponent<engine::ThirdPersonController>()) character->StopMoving();
    transform().SetPositionAndRotation(homePosition_, homeRotation_);
    engine::Log::Info("Escort Mission Started!");
}

void EscortMission::CompleteMission() {
    isEscorted = true;
    engine::Log::Info("Escort Mission Completed!");
}

void EscortMission::FailMission() {
    isEscorted = false;
    engine::Log::Info("Escort Mission Failed!");
}

bool EscortMission::CheckMissionFailure() {
    if (!escortTarget) return true;
    // Exactly minDistance is still close enough: with the default of 3, a distance of 3 gives
    // false and 3.1 gives true.
    return glm::distance(escortTarget->transform().position(), transform().position()) > minDistance;
}

// ---- destroy the car ----

void DestroyCarMission::StartMission() {
    // A hide left over from a win less than 3 s ago would otherwise switch off the new round's
    // group.
    CancelInvoke(&DestroyCarMission::delayDisable);
    // Done before the car is placed: the wreck is a child of the car again by then, so it moves
    // along to the start.
    MakeCarWhole();
    if (Car) {
        if (auto* body = Car->GetComponent<engine::Rigidbody>()) {
            // The car may have been wrecked at speed; clearing both velocities keeps it from
            // driving or spinning away from its start.
            body->SetKinematic(false);
            body->SetVelocity(glm::vec3(0.f));
            body->SetAngularVelocity(glm::vec3(0.f));
        }
        // Without a start position the car is repaired where it stands.
        if (startPostion)
            Car->transform().SetPositionAndRotation(startPostion->transform().position(),
                                                    startPostion->transform().rotation());
    }
    // Shown last, once the car is whole and in place.
    SetActive(MissionObject, true);
}

// Undoes what EnemyCarhealth changes while the car is being rammed and wrecked. Any new damage
// state added there has to be reset here too. A car without that component is left as it is.
void DestroyCarMission::MakeCarWhole() {
    if (!Car) return;
    auto* carHealth = Car->GetComponent<EnemyCarhealth>();
    if (!carHealth) return;
    carHealth->health = 100.f;
    carHealth->Onetime = false;
    // A timer still pending from the last round would lower the flag too early and cut short the
    // cooldown after the new round's first ram.
    carHealth->CancelInvoke(&EnemyCarhealth::OffOnetime);
    if (carHealth->Healthbar) carHealth->Healthbar->fillAmount = 1.f;
    SetActive(carHealth->Smoke, false);
    // The wreck left the car when it was shown; it goes back under the car, hidden.
    if (carHealth->DestroyedBody) {
        // The wreck is hidden before the car is shown again, so the two are not active together.
        carHealth->DestroyedBody->SetActive(false);
        carHealth->DestroyedBody->transform().SetParent(&Car->transform(), false);
        carHealth->DestroyedBody->transform().SetLocalPosition(glm::vec3(0.f));
        // The quaternion takes w first, so this is no rotation: the wreck lines up with the car
        // and will appear exactly where the car is when it is destroyed.
        carHealth->DestroyedBody->transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    }
    // OnHealthZero deactivated the car itself, so it has to be switched on explicitly.
    Car->SetActive(true);
}

void DestroyCarMission::CompleteMission() {
    // The win leaves the group in view for 3 s, while FailMission hides it at once.
    Invoke(&DestroyCarMission::delayDisable, 3.f);
    engine::Log::Info("Destroy Car Mission Completed!");
}

void DestroyCarMission::FailMission() { SetActive(MissionObject, false); }

bool DestroyCarMission::CheckMissionFailure() { return MissionObject && MissionObject->activeInHierarchy(); }

void DestroyCarMission::delayDisable() { SetActive(MissionObject, false); }

}  // namespace game
