#pragma once

#include <glm/glm.hpp>

#include "platform/per_engine.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// Coins each daily mission pays when its reward is claimed.
inline constexpr int kPoliceMissionReward = 500;
inline constexpr int kCivilianMissionReward = 400;
inline constexpr int kDrivingMissionReward = 300;

/// The three daily missions of the gameplay scene (5 police officers, 10 civilians, 5 km driven): shows
/// each one's counter, its claim control once it is complete and its claimed mark once claimed, and
/// lights the HUD badges while a reward waits. It follows the save store's counter events from its
/// creation to its destruction.
class DailyMissionsManager : public engine::Behaviour {
    GANGCITY_TYPE(DailyMissionsManager)
    using GO = engine::Ref<engine::GameObject>;

    static engine::Ref<DailyMissionsManager> instance;

    engine::Ref<engine::Text> TotalPoliceKilled, TotalCivilianKilled, TotalDrivenKMS;
    GO ClaimPoliceKilled, ClaimCivilianKilled, ClaimKMSDriven;
    GO ClaimedPoliceKilled, ClaimedCivilianKilled, ClaimedKMSDriven;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void UpdatePoliceKilled();
    void UpdateCivilianKilled();
    void UpdateKMSDriven();
    void ResetMissions();

    /// Missions complete and not yet claimed (0 to 3).
    [[nodiscard]] static int WaitingRewards();
    [[nodiscard]] static bool PoliceComplete();
    [[nodiscard]] static bool CiviliansComplete();
    [[nodiscard]] static bool DrivingComplete();

private:
    void Evaluate(bool complete, int claimed, const GO& claim, const GO& mark);
    void Subscribe(bool on);
    bool subscribed_ = false;
};

/// Claims the daily missions' rewards and resets the missions once `resetIntervalHours` have passed since
/// the last reset (checked when the scene starts).
class DailyMissionsRewardClaim : public engine::Behaviour {
    GANGCITY_TYPE(DailyMissionsRewardClaim)
    int resetIntervalHours = 24;
    engine::Ref<engine::Text> NameText;
    static engine::PerEngineEvent onResetMissions;

    void OnEnable() override;
    void Start() override;

    void ClaimRewardPoliceKilled();
    void ClaimRewardCivilianKilled();
    void ClaimRewardKMSDriven();

private:
    /// One claim: refused (nothing changes) unless the mission is complete and unclaimed.
    void Claim(bool complete, int claimed, void (*setClaimed)(int), int reward,
               engine::Ref<engine::GameObject> DailyMissionsManager::*control,
               engine::Ref<engine::GameObject> DailyMissionsManager::*mark);
};

/// Measures the distance the player drives towards the daily driving mission; the gameplay controller
/// enables it while the player drives a car or a motorbike.
class DriveDistanceCheck : public engine::Behaviour {
    GANGCITY_TYPE(DriveDistanceCheck)
    engine::Ref<engine::Text> distanceText;
    /// Metres driven towards the mission.
    float totalDistance = 0.f;
    glm::vec3 lastPosition{0.f};

    void AfterEnterCarSaveLocatn();
    void Update() override;
};

}  // namespace game
