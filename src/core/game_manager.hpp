#pragma once

#include <string>
#include <vector>

#include "core/control_rest.hpp"
#include "platform/event.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/parachute_controller.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/camera_effects.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/hud_navigation.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/per_engine.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

namespace game {

class AdmobHandler;
class CashUpdate;
class PlayerManager;

/// The one controller of the gameplay scene: the hub through which every object of the scene reaches the
/// player's situation (on foot or in which vehicle), the panel that covers play, the cameras, canvases and
/// HUD objects of each situation, and the wanted level. Fields a scene configures are public; operations
/// a button or another object calls are public.
class GameManager : public engine::Behaviour {
    GANGCITY_TYPE(GameManager)
    using GO = engine::Ref<engine::GameObject>;

    /// The controller of the loaded gameplay scene; replaced when the scene reloads.
    static engine::Ref<GameManager> Instance;
    /// Raised after the player entered or left a car or a motorbike, and after leaving a tank.
    static engine::PerEngineEvent _PlayerStatus;
    /// Speed-camera props subscribe to it; nothing raises it.
    static engine::PerEngineEvent _SpeedCamTargPlyr;

    // Player character and on-foot cameras.
    GO Character;
    engine::Ref<engine::CharacterHealth> PlayerController;
    engine::Ref<engine::Camera> CharacterCamera;
    GO CharacterCameraMain;
    GO CharacterCamMain;
    engine::Ref<engine::Camera> CharacterCam;
    GO playerTransform;
    GO Dog;

    // Where the player is.
    bool InCar = false;
    bool InBus = false;
    bool InBike = false;
    bool InHeli = false;
    bool InTank = false;
    bool InBoat = false;
    GO CurrentVehicle;
    GO CurrentHeli;
    GO CurrentTank;
    GO CurrentBoat;

    // Which panel covers play.
    bool OtherPanelactive = false;
    bool MapOpened = false;
    bool ShopOpened = false;
    bool MobileOpened = false;
    bool PlayingRampLvl = false;

    // Car and motorbike presentation.
    GO Vehicles_Canves;
    GO Bike_Canvas;
    GO Vehicle_Camera;
    GO Bike_Camera;
    engine::Ref<engine::Camera> bikecamera;
    engine::Ref<engine::Camera> QorCam;
    GO QORInnerCam;
    engine::Ref<engine::Slider> FillableHealth;
    engine::Ref<engine::Image> Fuelbar;
    GO Driftbtns;
    GO DriftOn;
    GO DriftOff;
    GO FxParticles;
    engine::Ref<ControlRest> ControlReset;
    GO PlayerCar;
    GO PlayerCarHouseSp;
    GO RaceBtn;
    GO NOSBtn;
    engine::Ref<engine::Text> NosCountTxt;
    int NosCount = 0;
    GO NosPurchaseBtn;

    // Helicopter, tank and boat presentation.
    GO HeliCamera;
    GO HeliControl;
    GO TankInnerCam;
    GO Tank;
    GO ZYTCanvas;
    GO ZYTCam;
    GO tnkPstn;
    GO BoatCam;
    GO Camera11;
    GO BoatUi;

    // HUD, map and canvases.
    GO MainCanvas;
    GO PauseCanvas;
    GO OtherCanvas;
    GO HUDCanvas;
    GO CharacterWeaponEquipBtn;
    GO Map, FullScreenMap, BigMapBtn, Star, WeaponSlctn, Radio, Shopbtn, MobileBtn, SuicideBtn, CarSpawnBtn,
        EnterCarBtn, TankEnterBtn, CombatBtns, LockOn, Joystick, LookView, ParachuteBtn, ParachuteOnDialogue,
        CoinCash, bountyCash, Notifier1, Notifier2, ShopClickbg, garage, GarageCam, EnemyGangs, EnvVehicles;
    /// The dropped-cash pickup: a copy is left where a police officer or a pedestrian dies.
    engine::PrefabRef CashPartcle;
    GO TrafficTransform;
    std::vector<engine::Ref<engine::Image>> Stars;
    GO eNV;
    GO BallThrowBtn;

    // Pause, loading and scene flow.
    GO PausePanel;
    GO Loading;
    GO PlayerProfile;
    engine::Ref<engine::Slider> MusicSlider;
    GO LowSelected, MediumSlctd, HighSlctd;
    GO ThreeGB, SixGB, EightGB;
    GO ShadowLight, SimpleLight;
    std::vector<engine::Ref<engine::Behaviour>> PostprocessingObjects;
    int ram1 = 1000;
    int ram2 = 600;
    int ram3 = 350;
    GO ArrowSelected, SteeringSelected;

    // Offer countdown and offer panels.
    GO CountDownTimerToShow;
    GO LoadingPanelForAd;
    engine::Ref<engine::Text> AdLoadingTimeText;
    float timeRemaining = 10.f;
    bool CountDownStart = false;
    std::vector<GO> OfferPanels;
    std::vector<engine::PrefabRef> OfferVehicles;
    int Offer_INdex = 0;
    GO transformToInstantiateProduct;
    GO RewardedBasedVehicle;
    GO Rewardbasedpanel;

    // Wanted level and police.
    int initialPoliceStars = 0;
    int maxPoliceStars = 5;
    int killsToIncreaseStar = 3;
    int currentPoliceStars = 0;
    int currentKills = 0;
    float starDisappearDistance = 30.f;
    float starDisappearTime = 10.f;
    float lastDistanceCheckTime = 0.f;
    bool hasSpawnedPolice = false;
    std::vector<GO> spawnedPoliceObjects;
    bool createPoliceVehicles = false;
    std::vector<int> PoliceRate{0, 2, 2, 3, 3, 3};

    // Speed camera and ramp challenges.
    float RampLevelTime = 0.f;
    bool CalculateRampLevelTime = false;

    // Pickups and in-play rewards (the weapon pickup markers shown at start).
    GO ARParticle, ShotgunParticle, RPGParticle;

    // Death and revival.
    GO FailPanel;
    GO RevivePanel;

    int WeaponID = 0;
    engine::Ref<AdmobHandler> admobHandler;

    // Lifecycle.
    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

    // Offer countdown.
    void startAutoF();
    void TogglePanelVisibility();
    void GoForAd();
    void PlayAdForInvoke();
    void ActiveRandompanel(bool randomSelect);
    void OffpanelAfterAd();
    void CloseOfferPanel();
    void CloseOfferPanel2();
    void AfterAdOff();

    void GoForRateUs();

    // Pause, leave, restart.
    void OnClickPause();
    void PlayAdOnPause();
    void OnClickResume();
    void ResumeAfterAd();
    void OnCLickHome();
    void OnClickRestart();
    void PlayAd2();
    void ReLoad();

    // Banners and interstitials.
    void SHowMediumbanner();
    void HideMediumBanner();
    void AfterAd();
    void PlayAd();
    void PlayAdSimple();
    void LoadAd();
    void AfterAdShow();

    // Small UI operations.
    void ReSettime();
    void Offbool();
    void CheckIfPlayerCarPurchasedOrNOt();
    void OnClickPPBack();
    void OpenShop();
    void ResetCams();
    void OnCloseBuildingPurchasePanel();

    // ---- Vehicle entry and exit, vehicle offers (game_manager_vehicles.cpp) ----
    /// The parachute add-on of the character (left at once by `Exitparachute`).
    engine::Ref<engine::ParachuteController> parachuteCntrl;
    /// The helicopter camera rig's follow camera; its target is the helicopter entered.
    engine::Ref<engine::VehicleFollowCamera> HeliCameraTarget;
    /// The controller of the current helicopter; the helicopter touch inputs write into it.
    engine::Ref<engine::HelicopterController> Heli;

    void EnterCar(GO Target);
    void ExitCar(bool WaterExit);
    void EnterBike(GO Target);
    void ExitBike(bool WaterExit);
    void EnterHeli(GO Target);
    void ExitHeli(bool WaterExit);
    void EnterTank(GO Target);
    void ExitTank(bool WaterExit);
    void EnterBoat(GO Boat);
    void ExitBoat();
    void Exitparachute();
    /// Takes `Police` out of the police list (nothing when it is not there).
    void onRemove(GO Police);
    void OfferClick(int offer_index);
    void CallSingleCarOrBike();
    /// The delivery point of an offered vehicle is free: nothing within 9 m diagonally ahead-right.
    [[nodiscard]] bool CanSpawnHere();
    void AfterSomeDelay();
    void SpawnVehicle();
    void PlayAdForCarEnter();
    void EnterAfterAd();
    void PlayAdForNo();
    void OffRewardpanelForVehicle();

private:
    /// The police on foot drop their target and take `target` instead.
    void RetargetPolice(engine::GameObject* target);
    /// Starts the drive-distance tracker when less than 5 km were driven today.
    void StartDriveDistanceCheck();
    void StopDriveDistanceCheck();

public:

    // ---- Wanted level and police (game_manager_police.cpp) ----
    engine::PrefabRef PoliceCarMoold;
    engine::PrefabRef PoliceMouldWithBat;
    engine::PrefabRef PoliceMouldWithPistol;
    engine::PrefabRef PoliceMouldWithAR;
    /// Layers searched for traffic nodes by the police car spawner.
    int nodeMask = ~0;
    int PoliceCarCount = 0;
    float InstantiateTime = 2.f;

    void RegisterKill();
    void OnKillpoliceOfficer();
    void CheckStarIncrease();
    void UpdateStarDisplay();
    void SpawnPolice();
    int CurrentPolice();
    void CreatePoliceSimple(int x);
    void SpawnPoliceFromCar(GO Police);
    void CheckDistanceToPlayer();
    void StartAnimatingStarsBeforeDisappear();
    void DisappearPolice();
    void DestroyAllPoliceMoulds();
    void RemoveAllPolice();
    void HideAllStars();
    [[nodiscard]] int GetCurrentPoliceStars() const;
    /// Creates a police car on the ground below the traffic node object `Node`.
    void InstantiateVehicle(GO Node);
    /// The frame step of the police car spawner (runs while `createPoliceVehicles` is on).
    void UpdatePoliceCarSpawner(float dt);
    /// The frame step of the police distance check (every 3 s of game time while police are out).
    void UpdatePoliceDistanceCheck();
    /// The police list: every officer and police car sent (entries read null once destroyed).
    [[nodiscard]] const std::vector<GO>& PoliceObjects() const { return spawnedPoliceObjects; }
    /// Entries of the police list, and those of them that are police cars.
    [[nodiscard]] int PoliceCount() const;
    [[nodiscard]] int PoliceCarsInList() const;
    /// Every star's animator flashes ("Animate" set).
    [[nodiscard]] bool StarsAnimating() const;

private:
    int NoOfPoliceToSpawn = 0;
    float offsetDistance = 25.f;
    float vehicleTimer = 0.f;
    engine::PrefabRef AIVehicle;
    [[nodiscard]] bool TrafficTemplatesAvailable() const;
    void CountPoliceCarInTraffic(engine::GameObject& car);

public:

    // ---- Death, revive and respawn (game_manager_revive.cpp) ----
    GO CharacterHospitalSp;
    GO CameraHospitalSp;
    engine::Ref<PlayerManager> playerManager;
    /// The HUD marker component and the minimap renderer, switched to the current situation's cameras.
    engine::Ref<engine::HudNavigation> HUDCamera;
    engine::Ref<engine::Minimap> mapRenderer;
    /// The full-screen fade of the revival (covers the on-foot camera).
    engine::Ref<engine::CameraFade> fade;
    // The ramp-challenge and pickup state the death flow resets; the gun stands open the weapon offer.
    GO RmplevelTimetxtObj;
    GO StartRampLevelPanel;
    int RampIndex = 0;
    bool RampCmpltd = false;
    GO FuelEndPanel;
    GO EquipPanel;
    int weaponParticleid = 0;
    GO ARImage, ShotgunImage, RPGImage;

    void ONFallInWater();
    void PlayAdForFail();
    void ActiveRevivePanelAfterAd();
    void OnReviveAfterDeath(bool Cashbased);
    void AfterRewardRespawn();
    void SpawnPlayer();
    void SpawnPlayerForCash();
    void OffCameraFade();
    void UnEquipWeapons();

    // ---- The weapon offer of the gun stands (game_manager_weapon_offer.cpp) ----
    GO GunEquipedPanel;
    GO ARequipedImg, ShotgunEqImg, RPGEqImg;
    /// The accept button: the offered gun for a rewarded advertisement.
    void EquipweaponByAd();
    /// The grant: the offered gun (`weaponParticleid`) is equipped and the panel closes.
    void AfterRewAd();
    /// The decline button: the panel closes after a gated interstitial.
    void CLosePanel();
    void CloseEquipPanelAfterAd();
    /// The equip button, offered instead of the advertisement when the player owns the offered gun.
    void EquipOwnedWeapon();
    /// Shows the offer's equip button when the offered gun is owned, else its advertisement button.
    void ShowWeaponOfferButtons();
    /// True when the player owns gun kind `kind` (1 to 4).
    [[nodiscard]] static bool OwnsGunKind(int kind);

    // Display and audio settings.
    void ViewSetting();
    void CheckQuality();
    void QualitySetting(int x);
    void CheckMusic();
    void OnMusicValueChanged(float svalue);
    void CheckControlSetting();
    void SetController(int x);

    // ---- Driving controls, drift, brake lights, helicopter inputs (game_manager_controls.cpp) ----
    void Change_Controls_To_SteeringWheel();
    void PlayAdOnDrift();
    void OnChangeControlTypepoints();
    void OnResetControl();
    void ClickBrake();
    void ReleaseBrake();
    void SpeedUpPointerDown();
    void SpeedUpPointerUp();
    void SpeedDownPointerDown();
    void SpeedDownPointerUp();
    void ForwardPointerDown();
    void ForwardPointerUp();
    void BackwardPointerDown();
    void BackwardPointerUp();
    void TurnLeftPointerDown();
    void TurnLeftPointerUp();
    void TurnRightPointerDown();
    void TurnRightPointerUp();
    void TiltLeftPointerDown();
    void TiltLeftPointerUp();
    void TiltRightPointerDown();
    void TiltRightPointerUp();
    void OnApplicationQuit() override;
    static void DescribeControls(engine::TypeBuilder<GameManager>& t);

    /// The player character is alive (its health holder reports not dead; no holder counts as alive).
    [[nodiscard]] bool IsPlayerAlive() const;

    // ---- Pickups and in-play rewards (game_manager_pickups.cpp) ----
    /// The floating amount shown on a coin or bounty gain (objects carrying a text).
    GO CoinAnimatnTxt;
    GO BountyANimatnTxt;
    /// The user-interface particle effects of a coin and a bounty gain.
    GO Cashparticle;
    GO BountyParticle;
    /// The world effect played where the character picks up cash.
    GO CashPickparticle;
    GO DoubleThePickedCashBtn;
    /// The cash and bounty displays of the HUD.
    engine::Ref<CashUpdate> cash;
    engine::Ref<CashUpdate> bounty;
    GO FuelRefilledPanel;
    GO GoldPickPanel;
    GO GOLDRECEIVEDPANEL;
    engine::Ref<engine::Text> GOLDrecevedtxt;
    std::vector<GO> Gold;
    int GoldIndex = 0;
    GO REWARDPANEL;
    /// The radio stations and their labels; `FmCount` is the station playing.
    std::vector<GO> Tracks;
    std::vector<GO> TracksTxt;
    int FmCount = 0;

    void OnPickCash();
    void OnPickCash2();
    void ActiveDoublePickedCash();
    void offDoublePickedCash();
    void OnCLickDoubleCashPiced();
    void AFterRewAd22();
    void OnGetBountyPoint();
    void OnPickFuel();
    void OnPickNos();
    void PlayAdNosCount();
    void AferAdNosCount();
    void GiveOfferCash();
    void GiveNos();
    void ONFuelEnd();
    void onClickFuelPurchase();
    void RefillFuelByCash();
    void RefillFuelByAd();
    void RefillFuel();
    void OnCLickBackFromRefillPanel();
    void AterAdOffPanel();
    void OnClickGoldOk();
    void AfterAdForGold();
    void PlayAdOnGoldDecline();
    void OffGoldPickPanel();
    void PlayNextRadio();
    void PlayPreviousRadio();
    void OffFM();
    void ONFM();

    // ---- Speed cameras and ramp challenges (game_manager_ramps.cpp) ----
    GO SpedCaptureImage;
    engine::Ref<engine::Text> CaptrPnlreqspeed, CaptrPnlcptrspeed, CaptrPnlrewtxt, SpeedCapturedTxt;
    float SpeedChecked = 0.f;
    GO speedTooLowPnl;
    engine::Ref<engine::Text> lowSpeedTxt;
    GO ScreenShotFlash;
    GO EndRampleve;
    GO CompleteRampLevel;
    engine::Ref<engine::Text> RmplevelTimetxt;
    std::vector<GO> RamplevelStartPoints;
    std::vector<GO> RampLevelEndPoints;
    std::vector<GO> Ramplevelparticles;

    void CaptureSpeedShow(float speed, float ReqSpeed, int reward);
    void OffCapturedSpeedDialogue();
    void OffPanelSpeedCptr();
    void GiveReward();
    void OnSpeedLess(int ReqSpeed);
    void ONStartRampLevel();
    void StartRampLevelAfterAd();
    void Dismiss();
    void ActivePanel();
    void DisplayRampLevelTime(float timeToDisplay);
    void CheckLevelIfComplete();
    void OnCompleteRampLevel();
    void claimReward();
    void ok();
    /// The frame step of the ramp-challenge timer.
    void UpdateRampTimer(float dt);
    /// A death or a revival ends a running challenge as a time-out does, without the time-out panel.
    void EndRampLevelOnDeath();

private:
    /// The reward of the speed capture being shown.
    int Reward = 0;
    /// The capture panel was closed and its reward waits for the interstitial.
    bool capturePending_ = false;
    /// The car fuel tank the fuel-end panel's cash and advertisement refills fill, or null on a
    /// motorbike or without a car.
    [[nodiscard]] engine::CarController* RefillableCar() const;
    void RefillCar(engine::CarController& car);
    void CloseFuelPanels();
    void ShowRadio(int station);
    /// Every challenge back to its offer: start points shown, end points and routes hidden.
    void ResetRampChallenges();

public:

    /// Reflection of the operations defined in the flow source files (each fills its own part).
    static void DescribeVehicleFlows(engine::TypeBuilder<GameManager>& t);
    static void DescribePoliceFlows(engine::TypeBuilder<GameManager>& t);
    static void DescribeReviveFlows(engine::TypeBuilder<GameManager>& t);
    static void DescribePickupFlows(engine::TypeBuilder<GameManager>& t);
    static void DescribeRampFlows(engine::TypeBuilder<GameManager>& t);
    static void DescribeWeaponOffer(engine::TypeBuilder<GameManager>& t);

private:
    void SetFarClip(int metres);
    void DestroyIfPresent(GO& group);
    static void ShowIfPresent(const GO& group);
    void ResetCountdown();
    /// The offer countdown ends: the car controls come back, its panels go and the next one starts at 5 s.
    void HideOfferCountdown();
    /// A gated interstitial: runs `continuation` now when the timer does not allow an advertisement,
    /// otherwise after the interstitial sequence; without a façade runs it only if `runWithoutFacade`.
    void GatedInterstitial(void (GameManager::*continuation)(), bool isTimeScaled, bool runWithoutFacade);
};

}  // namespace game
