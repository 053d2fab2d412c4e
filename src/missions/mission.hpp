#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// A side mission placed in the gameplay scene: one of the kinds below, offered by the mission manager's
/// phone call. The object's name is the mission's store key. A kind never calls the manager; the scene's
/// mission events (kills, the escort's arrival, the car's wreck) call both.
class Mission : public engine::Behaviour {
    GANGCITY_TYPE(Mission)
    /// Set when the mission was found completed in the store.
    bool IsCompleted = false;
    /// The description shown when the mission is offered.
    std::string MissionDetails;
    /// Where the mission takes place.
    engine::Ref<engine::GameObject> Location;
    /// Seconds: the time limit of a timed mission.
    float time = 0.f;
    /// Kills the kill-gangster kind needs.
    int TotalEnemiesToKill = 1;
    /// The mission's own group of objects, active while it runs.
    engine::Ref<engine::GameObject> MissionObject;

    virtual void StartMission() = 0;
    virtual void CompleteMission() = 0;
    virtual void FailMission() = 0;
    [[nodiscard]] virtual bool CheckMissionFailure() = 0;
    [[nodiscard]] virtual bool TimeBased() = 0;

    void SetCompleted(bool completed) { IsCompleted = completed; }
    [[nodiscard]] bool GetIsCompleted() const { return IsCompleted; }
};

/// Kill a group of gangsters: every kill counts ("1/4"); the last one wins and hides the group 3.5 s
/// later. A start brings dead gangsters back at their places, so the mission can be played again.
class KillGangsterMission : public Mission {
    GANGCITY_TYPE(KillGangsterMission)
    bool isGangsterKilled = false;
    bool IsTimeBased = false;
    /// The gangsters; each carries an AI character's health.
    std::vector<engine::Ref<engine::GameObject>> Enimes;
    /// The kill target saved at start.
    int temp = 0;
    /// The progress display and its label and progress texts.
    engine::Ref<engine::GameObject> MissionTXT;
    engine::Ref<engine::Text> a;
    engine::Ref<engine::Text> b;
    /// Kills so far.
    int count = 0;

    void Awake() override;
    void StartMission() override;
    /// One kill.
    void CompleteMission() override;
    void FailMission() override;
    [[nodiscard]] bool CheckMissionFailure() override;
    [[nodiscard]] bool TimeBased() override { return IsTimeBased; }
    void DelayDissable();

private:
    /// Where each gangster stood when the scene was built.
    std::vector<glm::vec3> spots_;
};

/// Escort: the witness (this object) walks with the player to `escortTarget`.
class EscortMission : public Mission {
    GANGCITY_TYPE(EscortMission)
    engine::Ref<engine::GameObject> escortTarget;
    float minDistance = 3.f;
    bool isEscorted = false;
    bool IsTimeBased = false;

    void Awake() override;
    void StartMission() override;
    void CompleteMission() override;
    void FailMission() override;
    /// True when the target is missing or farther than `minDistance` from the witness.
    [[nodiscard]] bool CheckMissionFailure() override;
    [[nodiscard]] bool TimeBased() override { return IsTimeBased; }

private:
    /// Where the witness stands when the scene is built (the mission's place).
    glm::vec3 homePosition_{0.f};
    glm::quat homeRotation_{1.f, 0.f, 0.f, 0.f};
};

/// Destroy a car: the rival's `Car` is put at `startPostion`, whole, and the mission is won by its wreck.
class DestroyCarMission : public Mission {
    GANGCITY_TYPE(DestroyCarMission)
    bool IsTimeBased = false;
    int health = 100;
    engine::Ref<engine::GameObject> Car;
    engine::Ref<engine::GameObject> startPostion;

    void StartMission() override;
    void CompleteMission() override;
    void FailMission() override;
    /// False when `MissionObject` is missing, else whether it is active.
    [[nodiscard]] bool CheckMissionFailure() override;
    [[nodiscard]] bool TimeBased() override { return IsTimeBased; }
    void delayDisable();

private:
    /// Health, smoke and wreck of the car back to an undamaged car.
    void MakeCarWhole();
};

/// Collect an artifact: a kind without steps.
class CollectArtifactMission : public Mission {
    GANGCITY_TYPE(CollectArtifactMission)
    bool IsTimeBased = false;

    void StartMission() override {}
    void CompleteMission() override {}
    void FailMission() override {}
    [[nodiscard]] bool CheckMissionFailure() override { return false; }
    [[nodiscard]] bool TimeBased() override { return IsTimeBased; }
};

}  // namespace game
