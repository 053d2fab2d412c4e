/*
 * Handles gangsters from waking to death, and the payout for killing roaming ones. A gang area
 * places and activates its sleeping gangsters when the player enters; a dying gangster reports
 * once, either to the phone-call director or to the roaming reward, and is then destroyed. The
 * reward and the area keep separate kill counts. The reward panel slows time when it opens, and
 * the continue button restores it.
 */
#include "missions/gangsters.hpp"

#include <glm/glm.hpp>

#include "core/game_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "missions/mission_rewards.hpp"
#include "platform/engine.hpp"
#include "platform/event.hpp"
#include "platform/physics/collider.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"
#include "traffic/traffic_manager.hpp"

namespace game {

namespace {

constexpr float kRemoveDelay = 3.f;
constexpr float kDistanceCheckEvery = 3.f;
// Shared by the roaming reward and by each area's own count, so changing it moves both.
constexpr int kKillsPerReward = 3;
constexpr float kRewardDelay = 1.5f;
constexpr float kSlowMotion = 0.25f;
constexpr float kAreaOffDelay = 2.f;

}  // namespace

// ---- gangster ----

GANGCITY_DESCRIBE(AddingTolistForMission, engine::Behaviour) {
    using A = AddingTolistForMission;
    t.Field("AI", &A::AI)
        .Field("DistanceToOff", &A::DistanceToOff)
        .Field("RandomEnemy", &A::RandomEnemy)
        .Op("RemoveFrom_List", &A::RemoveFrom_List)
        .Op("updateTarget", &A::updateTarget)
        .Op("CheckDistance", &A::CheckDistance);
}

void AddingTolistForMission::Start() {
    if (!AI) AI = gameObject().GetComponent<engine::AICharacter>();
    // The first check runs at once, then every 3 s. Mission gangsters get no distance check.
    if (RandomEnemy) InvokeRepeating(&AddingTolistForMission::CheckDistance, 0.f, kDistanceCheckEvery);
}

void AddingTolistForMission::OnEnable() {
    GameManager::_PlayerStatus.Add(engine::Delegate::Bind(this, &AddingTolistForMission::updateTarget));
}

void AddingTolistForMission::OnDisable() {
    // Must name the same object and method as the Add in OnEnable. The pair ties the subscription
    // to the active state, so enabling a gangster repeatedly does not stack notifications.
    GameManager::_PlayerStatus.Remove(engine::Delegate::Bind(this, &AddingTolistForMission::updateTarget));
}

void AddingTolistForMission::updateTarget() {
    if (AI) AI->Retarget();
}

void AddingTolistForMission::CheckDistance() {
    // With no traffic manager or no player the check is skipped, and the gangster stays active.
    const TrafficManager* traffic = TrafficManager::manager.get();
    const engine::GameObject* player = traffic ? traffic->player.get() : nullptr;
    if (!player) return;
    // The gangster is only deactivated, not destroyed, so an area that lists it can wake it again
    // when the player returns.
    if (glm::distance(transform().position(), player->transform().position()) > DistanceToOff)
        gameObject().SetActive(false);
}

void AddingTolistForMission::OnTriggerExit(engine::Collider& other) {
    if (other.tag() == "EnemyRange") gameObject().SetActive(false);
}

void AddingTolistForMission::RemoveFrom_List() {
    // The death notification may come more than once; the kill is reported only the first time.
    if (reported_) return;
    reported_ = true;
    if (RandomEnemy) {
        // Without a reward instance the kill goes uncounted, but the gangster is still removed
        // below.
        if (EnemyKillMissionhandler* reward = EnemyKillMissionhandler::instance.get()) reward->OnkillGangster();
    } else if (CallMissionhandler* director = CallMissionhandler::instance.get()) {
        director->OnkillGangster();
    }
    // The body stays for 3 s, during which more death notifications can arrive; reported_ covers
    // that time.
    engine::Destroy(&gameObject(), kRemoveDelay);
}

// ---- roaming-gang reward ----

engine::Ref<EnemyKillMissionhandler> EnemyKillMissionhandler::instance;

GANGCITY_DESCRIBE(EnemyKillMissionhandler, engine::Behaviour) {
    using E = EnemyKillMissionhandler;
    t.Field("TotalKilled", &E::TotalKilled)
        .Field("RewardPanel", &E::RewardPanel)
        .Field("DoubleRewardbtn", &E::DoubleRewardbtn)
        .Field("DoubleRewardPanel", &E::DoubleRewardPanel)
        .Op("OnkillGangster", &E::OnkillGangster)
        .Op("ActiveRewardPanel", &E::ActiveRewardPanel)
        .Op("OnClickDoubleReward", &E::OnClickDoubleReward)
        .Op("AfterwatchVideo", &E::AfterwatchVideo)
        .Op("OnClickContinue", &E::OnClickContinue)
        .Op("showMedban", &E::showMedban)
        .Op("HideMedbanner", &E::HideMedbanner);
}

void EnemyKillMissionhandler::Awake() { instance = this; }

void EnemyKillMissionhandler::Start() { instance = this; }

void EnemyKillMissionhandler::OnDestroy() {
    // Cleared only while it still points here, so destroying an older handler does not drop a
    // newer one that has taken its place.
    if (instance == this) instance = nullptr;
}

void EnemyKillMissionhandler::OnkillGangster() {
    TotalKilled += 1;
    if (TotalKilled < kKillsPerReward) return;
    // Restarting from 0 makes the 3rd, 6th and 9th kills each schedule a panel. The reset happens
    // at the kill, so kills made during the 1.5 s delay count toward the next reward.
    TotalKilled = 0;
    Invoke(&EnemyKillMissionhandler::ActiveRewardPanel, kRewardDelay);
}

void EnemyKillMissionhandler::ActiveRewardPanel() {
    rewards::OpenPanel({RewardPanel, DoubleRewardbtn, DoubleRewardPanel, TaskRewardTxt, TimeRewardTxt,
                        DoubleRewardPaneltxt});
    Invoke(&EnemyKillMissionhandler::showMedban, 2.f);
    // Arms one double payment for this opening of the panel; AfterwatchVideo uses it up and
    // OnClickContinue withdraws it.
    doubleRewardOpen_ = true;
    rewards::AddCoins(rewards::kReward);
    engine::Time::SetTimeScale(kSlowMotion);
}

void EnemyKillMissionhandler::OnClickDoubleReward() {
    // Nothing is paid here. The coins depend on the facade calling AfterwatchVideo, and without a
    // facade the tap does nothing.
    if (AdmobHandler* facade = rewards::Facade())
        facade->ShowRewardedVideo(engine::Delegate::Bind(this, &EnemyKillMissionhandler::AfterwatchVideo));
}

void EnemyKillMissionhandler::AfterwatchVideo() {
    // One double reward per panel, however often the button was tapped before the panel changed.
    if (!doubleRewardOpen_) return;
    doubleRewardOpen_ = false;
    rewards::PayDouble({RewardPanel, DoubleRewardbtn, DoubleRewardPanel, TaskRewardTxt, TimeRewardTxt,
                        DoubleRewardPaneltxt});
}

void EnemyKillMissionhandler::OnClickContinue() {
    // Restored before the facade is looked up, so the game returns to full speed even when there
    // are no advertisements.
    engine::Time::SetTimeScale(1);
    if (AdmobHandler* facade = rewards::Facade()) {
        if (rewards::InterstitialDue()) {
            // When an interstitial is due, hiding the banner is handed over as its callback;
            // otherwise it is hidden directly below.
            facade->ShowInt(engine::Delegate::Bind(this, &EnemyKillMissionhandler::HideMedbanner), true);
            if (GameManager* gm = GameManager::Instance.get()) gm->AfterAdShow();
        } else {
            HideMedbanner();
        }
    }
    // From here on, a late video callback finds the flag down and pays nothing.
    doubleRewardOpen_ = false;
    if (RewardPanel) RewardPanel->SetActive(false);
}

void EnemyKillMissionhandler::showMedban() { rewards::ShowMediumBanner(true); }

void EnemyKillMissionhandler::HideMedbanner() { rewards::ShowMediumBanner(false); }

// ---- gang area ----

GANGCITY_DESCRIBE(CheckPlayerDistance, engine::Behaviour) {
    using C = CheckPlayerDistance;
    t.Field("totalkilled", &C::totalkilled).Op("CheckIfAllKilled", &C::CheckIfAllKilled).Op("Off", &C::Off);
}

void CheckPlayerDistance::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag != "Player") return;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        engine::GameObject* enemy = enemies[i].get();
        // Gangsters already active are left alone, so walking in again does not pull them back to
        // their places in the middle of a fight.
        if (!enemy || enemy->activeInHierarchy()) continue;
        // Enemies and places are paired by index. An enemy without a place wakes where it was
        // left.
        if (i < enemiesposition.size() && enemiesposition[i])
            enemy->transform().SetPositionAndRotation(enemiesposition[i]->transform().position(),
                                                      enemiesposition[i]->transform().rotation());
        enemy->SetActive(true);
    }
}

void CheckPlayerDistance::CheckIfAllKilled() {
    totalkilled += 1;
    // The exact comparison schedules the switch-off once: a fourth kill makes 4 and no longer
    // matches.
    if (totalkilled == kKillsPerReward) Invoke(&CheckPlayerDistance::Off, kAreaOffDelay);
}

void CheckPlayerDistance::Off() { gameObject().SetActive(false); }

}  // namespace game
