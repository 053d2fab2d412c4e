#pragma once

#include "missions/mission.hpp"
#include "missions/mission_manager.hpp"
#include "platform/behaviour.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// On a gangster of the kill mission, bound to its death: counts the kill with the manager, and when it
/// was the last one records the mission as completed. Acts only while its mission runs.
class SideMissionGangster : public engine::Behaviour {
    GANGCITY_TYPE(SideMissionGangster)
    engine::Ref<MissionManager> manager;
    engine::Ref<KillGangsterMission> mission;
    /// The gangster's AI; while it has no target it looks for the player every `searchInterval` s.
    engine::Ref<engine::AICharacter> AI;
    float searchInterval = 2.f;

    void OnEnable() override;
    void OnDisable() override;
    void OnGangsterDied();
    void Search();
};

/// On the escort's witness: while its mission runs, the witness follows the player on foot when the
/// player is within `followRange`, else stands; within the mission's `minDistance` of the target the
/// mission is won.
class EscortWitness : public engine::Behaviour {
    GANGCITY_TYPE(EscortWitness)
    engine::Ref<MissionManager> manager;
    engine::Ref<EscortMission> mission;
    /// Metres from the player within which the witness walks after the player.
    float followRange = 15.f;
    /// Metres the witness keeps from the player it follows.
    float keepDistance = 1.5f;
    /// Seconds between route updates towards the player.
    float repathInterval = 0.5f;

    void Update() override;
    /// True while the witness walks after the player.
    [[nodiscard]] bool IsFollowing() const { return following_; }

private:
    void Stand();

    bool following_ = false;
    float repathLeft_ = 0.f;
};

/// On the destroy-car mission's car: its wreck (the car object put away at zero health) wins the
/// mission while it runs.
class SideMissionCar : public engine::Behaviour {
    GANGCITY_TYPE(SideMissionCar)
    engine::Ref<MissionManager> manager;
    engine::Ref<DestroyCarMission> mission;

    void OnDisable() override;
};

}  // namespace game
