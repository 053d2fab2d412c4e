#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// The gangster placements of one story level: gangster i of the level stands at entry i.
struct EnemiesSpawnPoint {
    std::vector<engine::Ref<engine::GameObject>> SpEnem;
};

/// One level's mission vehicle: a template copied at the level's car point, or (the tank level) a scene
/// object that is moved there instead.
struct MissionVehicle {
    engine::PrefabRef Template;
    engine::Ref<engine::GameObject> SceneObject;
};

/// The phone-call mission director: the fixed chain of 17 story missions, levels 0 to 16, each offered by
/// an incoming call at random intervals. It sets the accepted mission up (vehicle, gangsters, weapon,
/// texts), runs its countdown and kill counters, pays the reward or shows the failure panel, and advances
/// the stored level ("CurrentLevel"). One per gameplay scene; vehicles, enemies, panels and the gameplay
/// controller reach it through `instance`. A scene without a director has no `instance`, and every reader
/// then takes "no mission".
class CallMissionhandler : public engine::Behaviour {
    GANGCITY_TYPE(CallMissionhandler)
    using GO = engine::Ref<engine::GameObject>;
    using TextRef = engine::Ref<engine::Text>;

    static engine::Ref<CallMissionhandler> instance;

    /// Levels of the chain; every per-level array needs this many entries.
    static constexpr int kLevelCount = 17;
    /// Coins paid for a completion, and again for the double reward.
    static constexpr int kReward = 1500;

    // Per-level configuration, indexed by level.
    std::vector<GO> levels;
    std::vector<GO> LvlSp;
    std::vector<MissionVehicle> MisVehicles;
    std::vector<GO> PCarSp;
    std::vector<GO> CallPnlObjHInt;
    std::vector<float> MisTime;
    std::vector<EnemiesSpawnPoint> EnemySpw;
    /// Gangster templates shared by every gangster level.
    std::vector<engine::PrefabRef> Enemies;

    // Panels and texts.
    GO callPanel;
    engine::Ref<engine::Button> acceptButton;
    engine::Ref<engine::Button> rejectButton;
    GO LevelLoading;
    GO MisObjPanel;
    TextRef ObjTxt;
    GO OnScreenObj;
    TextRef OnScreenObjtxt;
    TextRef MisTimeTxt;
    GO LeaveMisBtn;
    GO RewardPanel;
    TextRef TaskRewardTxt;
    TextRef TimeRewardTxt;
    GO DoubleRewardbtn;
    GO DoubleRewardPanel;
    TextRef DoubleRewardPaneltxt;
    GO FailPanel;
    GO civilianKilledObj;
    TextRef civiliankilled;
    GO vehicledstryObj;
    TextRef vehiclesdestryd;
    // Level 3: the car to steal, where it stands, and the delivery point.
    engine::PrefabRef Lvl4SpecialCar;
    GO Lvl4SCarSp;
    GO Lvl4EndP;

    // Run-time state.
    int currentLevel = 0;
    bool PlayingMis = false;
    bool CallPanelActive = false;
    bool StartMisTimer = false;
    bool isCmpltd = false;
    float CMT = 0.f;
    int TotalKilled = 0;
    int civKilled = 0;
    int VehDestryd = 0;
    bool SpeedAchievMis = false;
    bool CivilianKillMis = false;
    bool VehicleDesMis = false;
    bool SpeedAchieved = false;
    bool spawned = false;
    GO PlayerCar;
    GO PlayerCar1;
    std::vector<GO> LevelEnemies;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The call.
    void ShowCallPanel();
    void AcceptCall();
    void AcceptAfterAd();
    void AcceptAfterAd2();
    void RejectCall();
    void RejectAfterAd();
    void RejectWithoutAd();
    void DeActvObjHint();

    // Set-up, briefing and start.
    void CheckLevelStats();
    void SpawnCharacterAftersomeTime();
    void EnterInTank();
    void StartMission();
    void ActivateLevel(int levelIndex);
    void OnOrOff(bool Enable, int x);
    void ActiveObtext();
    void DisplayRampLevelTime(float timeToDisplay);

    // Objectives.
    void OnkillGangster();
    void CivKiled();
    void VehDes();
    void SpeedAchievedCmplt();
    void ActiveStealVehicleTargt();

    // Endings.
    void ActiveRewardPanel();
    void OnClickDoubleReward();
    void AfterwatchVideo();
    void OnClickContinue();
    void OnCompleteMission();
    void OnMisENd();
    void ContinueOnMisEnd();
    void ContinueOfFailAfterAd();
    void LeaveMission();
    void kIlledinMisCar();
    void OnPlayerdeathReset();

    // Advertisements and banners.
    void Collect_Reward();
    void PlayAd();
    void showMedban();
    void HideMedBan();

    /// True while a story mission is played in the loaded scene.
    [[nodiscard]] static bool IsPlayingMission() { return instance && instance->PlayingMis; }
    /// The level the next call offers: "CurrentLevel", 0 when absent or negative.
    [[nodiscard]] int StoredLevel() const;
    /// Gangsters of the current mission still in the world.
    [[nodiscard]] int LevelEnemyCount() const;
    /// The countdown text for `seconds`, "hh:mm:ss".
    [[nodiscard]] static std::string TimeText(float seconds);

private:
    /// Cancels any pending call and schedules the next one `min` to `max` seconds from now.
    void ScheduleCall(float min, float max);
    /// Logs each per-level array shorter than the chain and each level placing fewer gangsters than there
    /// are templates.
    void CheckLevelArrays() const;
    void SetUpAcceptedCall(bool clearPolice, bool afterInterstitial);
    void SpawnMissionVehicle();
    /// Creates the level's gangsters into `LevelEnemies`.
    void CreateLevelEnemies();
    /// The same, once per acceptance (`spawned`).
    void SpawnLevelEnemies();
    void DestroyLevelEnemies();
    void DeactivateLevels();
    void ClearObjectives();
    void ResetCounterTexts();
    void EquipLevelWeapon();
    void ShowCounterPanels();
    void ShowFreeRoamHud(bool show);
    void MakeCharacterImmune(bool immune);
    /// True when the player sits in `car`.
    [[nodiscard]] static bool PlayerIsIn(const GO& car);
    /// Level-3 clean-up of the car to steal: the player is put out of it, otherwise it goes.
    void ReleaseCarToSteal();
    void DestroyCarToSteal();
    /// True when `array` has an entry for the current level (logs once per array otherwise).
    template <typename T>
    [[nodiscard]] bool HasEntry(const std::vector<T>& array, const char* name) const;

    /// The completion's double reward has not been paid yet.
    bool doubleRewardOpen_ = false;
};

}  // namespace game
