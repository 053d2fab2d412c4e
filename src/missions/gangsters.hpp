#pragma once

#include <vector>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace engine {
class Collider;
}

namespace game {

/// The behaviour every gangster carries. A mission gangster (created by the phone-call director) reports
/// its death to the director; a roaming gangster (`RandomEnemy`, placed in a gang area) reports it to the
/// roaming-gang reward and is put away when it drifts too far from the player. While active it turns to
/// the player's new body whenever the player enters or leaves a vehicle.
class AddingTolistForMission : public engine::Behaviour {
    GANGCITY_TYPE(AddingTolistForMission)
    /// The gangster's AI; the one on this object when unset.
    engine::Ref<engine::AICharacter> AI;
    /// Metres from the player past which a roaming gangster is deactivated.
    float DistanceToOff = 150.f;
    bool RandomEnemy = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerExit(engine::Collider& other) override;

    /// Bound to the gangster's death.
    void RemoveFrom_List();
    /// The player's body changed: the AI drops its target and searches again.
    void updateTarget();
    /// A roaming gangster farther than `DistanceToOff` from the traffic manager's player is deactivated.
    void CheckDistance();

private:
    bool reported_ = false;
};

/// The roaming-gang reward: every third roaming gangster killed, across all gang areas, opens a reward
/// panel 1.5 s later, pays 1500 coins and slows the game to a quarter of its speed until the player
/// continues; a rewarded advertisement pays 1500 more.
class EnemyKillMissionhandler : public engine::Behaviour {
    GANGCITY_TYPE(EnemyKillMissionhandler)
    using GO = engine::Ref<engine::GameObject>;
    static engine::Ref<EnemyKillMissionhandler> instance;

    int TotalKilled = 0;
    GO RewardPanel;
    GO DoubleRewardbtn;
    GO DoubleRewardPanel;
    engine::Ref<engine::Text> TaskRewardTxt;
    engine::Ref<engine::Text> TimeRewardTxt;
    engine::Ref<engine::Text> DoubleRewardPaneltxt;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnkillGangster();
    void ActiveRewardPanel();
    void OnClickDoubleReward();
    void AfterwatchVideo();
    void OnClickContinue();
    void showMedban();
    void HideMedbanner();

private:
    bool doubleRewardOpen_ = false;
};

/// A gang area: a trigger volume that wakes its sleeping gangsters at their places when the player walks
/// in, and switches itself off 2 s after the third of its gangsters died.
class CheckPlayerDistance : public engine::Behaviour {
    GANGCITY_TYPE(CheckPlayerDistance)
    std::vector<engine::Ref<engine::GameObject>> enemies;
    std::vector<engine::Ref<engine::GameObject>> enemiesposition;
    int totalkilled = 0;

    void OnTriggerEnter(engine::Collider& other) override;
    /// Bound to the death of each of the area's gangsters.
    void CheckIfAllKilled();
    void Off();
};

}  // namespace game
