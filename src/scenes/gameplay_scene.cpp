/*
 * Assembles the gameplay scene in code: the ad timer, the GameManager, the environment, the player
 * with cameras and vehicle controls, and the HUD and menu panels. Each builder creates objects and
 * stores them in GameManager's fields, where later builders and the game find them. BuildPlayer
 * has to run before BuildPanels, which hangs a button under the vehicle canvas made there. After
 * that a GameplayContext joins the manager to the city data and travels through the remaining
 * builders, which add vehicles, police, revival, pickups, missions, traffic and daily content.
 */
#include "core/control_rest.hpp"
#include "core/game_manager.hpp"
#include "menu/scene_changer.hpp"
#include "platform/audio.hpp"
#include "platform/kit/character/third_person_camera.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/physics/collider.hpp"
#include "scenes/city/city_geometry.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/render.hpp"
#include "scenes/online_parts.hpp"
#include "scenes/persistent_objects.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/scenes.hpp"
#include "services/ads_timer_manger.hpp"

namespace game::scenes {

namespace {

constexpr int kOfferPanelCount = 8;
constexpr int kStarCount = 5;

engine::Camera& CameraObject(const std::string& name, engine::GameObject* parent) {
    auto& camera = Object(name, parent).AddComponent<engine::Camera>();
    return camera;
}

/// The HUD, the pause panel and the scene-flow panels of the controller.
void BuildPanels(GameManager& gm) {
    using GO = GameManager::GO;
    engine::GameObject& hud = Panel("HUDCanvas", nullptr, true);
    gm.HUDCanvas = &hud;
    gm.MainCanvas = &Panel("MainCanvas", nullptr, true);
    gm.PauseCanvas = &Panel("PauseCanvas", nullptr, true);
    gm.OtherCanvas = &Panel("OtherCanvas", nullptr, true);
    ButtonFor("OnClickPause", gm.PauseCanvas.get(), &gm, &GameManager::OnClickPause);

    for (auto [field, name] : std::initializer_list<std::pair<GO*, const char*>>{
             {&gm.Map, "Map"},           {&gm.FullScreenMap, "FullScreenMap"},
             {&gm.BigMapBtn, "BigMapBtn"}, {&gm.Star, "Star"},
             {&gm.WeaponSlctn, "WeaponSlctn"}, {&gm.Radio, "Radio"},
             {&gm.Shopbtn, "Shopbtn"},   {&gm.MobileBtn, "MobileBtn"},
             {&gm.SuicideBtn, "SuicideBtn"}, {&gm.CarSpawnBtn, "CarSpawnBtn"},
             {&gm.EnterCarBtn, "EnterCarBtn"}, {&gm.TankEnterBtn, "TankEnterBtn"},
             {&gm.CombatBtns, "CombatBtns"}, {&gm.LockOn, "LockOn"},
             {&gm.Joystick, "Joystick"}, {&gm.LookView, "LookView"},
             {&gm.CoinCash, "CoinCash"}, {&gm.bountyCash, "bountyCash"},
         }) {
        *field = &Object(name, &hud);
    }
    for (auto [field, name] : std::initializer_list<std::pair<GO*, const char*>>{
             {&gm.ParachuteBtn, "ParachuteBtn"}, {&gm.ParachuteOnDialogue, "ParachuteOnDialogue"},
             {&gm.Notifier1, "Notifier1"}, {&gm.Notifier2, "Notifier2"}, {&gm.ShopClickbg, "ShopClickbg"},
             {&gm.garage, "garage"}, {&gm.GarageCam, "GarageCam"},
             {&gm.EnterCarBtn, "EnterCarBtn"},
         }) {
        // Fills only fields that are still empty, and its objects start inactive. EnterCarBtn is
        // already set by the table above, so the object made there is kept.
        if (!*field) *field = &Object(name, &hud, false);
    }
    engine::GameObject& weapons = Panel("CharacterWeaponEquipBtn", &hud, true);
    gm.CharacterWeaponEquipBtn = &weapons;

    engine::GameObject& stars = Object("Stars", &hud);
    for (int i = 0; i < kStarCount; ++i)
        gm.Stars.push_back(&FillImage("Stars[" + std::to_string(i) + "]", &stars));

    // Vehicles_Canves is created in BuildPlayer; if this function ran first, the button would have
    // no vehicle canvas as its parent.
    engine::GameObject& nos = Object("NOSBtn", gm.Vehicles_Canves.get());
    gm.NOSBtn = &nos;
    gm.NosCountTxt = &Label("NosCountTxt", &nos, "0");
    gm.NosPurchaseBtn = &Object("NosPurchaseBtn", &hud, false);
    gm.FillableHealth = &SliderObject("FillableHealth", &hud, 1.f);
    gm.Fuelbar = &FillImage("Fuelbar", &hud);

    engine::GameObject& pause = Panel("PausePanel");
    gm.PausePanel = &pause;
    ButtonFor("OnClickResume", &pause, &gm, &GameManager::OnClickResume);
    ButtonFor("OnCLickHome", &pause, &gm, &GameManager::OnCLickHome);
    ButtonFor("OnClickRestart", &pause, &gm, &GameManager::OnClickRestart);
    BuildPromotionTile("CPTile3", pause);
    SoundAndQualityControls(pause, gm);
    gm.ArrowSelected = &Object("ArrowSelected", &pause, false);
    gm.SteeringSelected = &Object("SteeringSelected", &pause, false);
    // The two control buttons differ only in the number passed on: 0 selects arrows, 1 selects
    // steering.
    ButtonWith("SetControllerArrows", &pause, [g = engine::Ref<GameManager>(&gm)] {
        if (g) g->SetController(0);
    });
    ButtonWith("SetControllerSteering", &pause, [g = engine::Ref<GameManager>(&gm)] {
        if (g) g->SetController(1);
    });

    engine::GameObject& loading = Panel("Loading");
    auto& loader = loading.AddComponent<SceneChanger>();
    loader.FillableImage = &FillImage("FillableImage", &loading, 0.f);
    // The loader's target starts as the gameplay scene itself, so it loads this scene again unless
    // the field is changed first.
    loader.SceneName = kGameplay;
    gm.Loading = &loading;

    engine::GameObject& profile = Panel("PlayerProfile");
    gm.PlayerProfile = &profile;
    ButtonFor("OnClickPPBack", &profile, &gm, &GameManager::OnClickPPBack);

    engine::GameObject& countdown = Panel("CountDownTimerToShow");
    gm.CountDownTimerToShow = &countdown;
    gm.AdLoadingTimeText = &Label("AdLoadingTimeText", &countdown);
    gm.LoadingPanelForAd = &Panel("LoadingPanelForAd");

    for (int i = 0; i < kOfferPanelCount; ++i) {
        engine::GameObject& offer = Panel("OfferPanels[" + std::to_string(i) + "]");
        // The panels share one close handler and no index is bound, so the press itself does not
        // tell the handler which panel it came from.
        ButtonFor("CloseOfferPanel", &offer, &gm, &GameManager::CloseOfferPanel);
        gm.OfferPanels.push_back(&offer);
    }
    gm.Rewardbasedpanel = &Panel("Rewardbasedpanel");
    // This panel and the next are created empty; BuildRevivePanels adds their text and buttons
    // later and needs these fields set by then.
    gm.FailPanel = &Panel("FailPanel");
    gm.RevivePanel = &Panel("RevivePanel");
}

/// The player character, its cameras and the car of the house.
void BuildPlayer(GameManager& gm) {
    engine::GameObject& character = Object("Character");
    character.tag = "Player";
    auto& controller = character.AddComponent<engine::ThirdPersonController>();
    controller.maxHealth = 400.f;
    controller.health = 400.f;
    // Walks to a point keep to pavements and open ground, as a person would.
    controller.areaMask = 1 << kCityAreaWalkable;
    // Taking half the height as the centre puts the capsule's lower end at the character's origin,
    // whatever height the controller has: a height of 1.8 would give a centre at 0.9.
    // BuildPlayerWeapons finds this collider and adds no other body.
    auto& body = character.AddComponent<engine::CapsuleCollider>();
    body.radius = controller.capsuleRadius;
    body.height = controller.capsuleHeight;
    body.center = {0.f, controller.capsuleHeight * 0.5f, 0.f};
    gm.Character = &character;
    gm.PlayerController = &controller;
    gm.playerTransform = &character;

    engine::GameObject& rig = Object("CharacterCamMain");
    gm.CharacterCamMain = &rig;
    // Camera and controller are linked both ways: the orbit camera follows the character through
    // target, and the controller reaches the camera through cameraRig.
    auto& orbit = rig.AddComponent<engine::ThirdPersonCamera>();
    orbit.target = &character;
    controller.cameraRig = &orbit;
    engine::Camera& camera = CameraObject("CharacterCameraMain", &rig);
    camera.gameObject().tag = "MainCamera";
    // Three fields lead to this one camera: CharacterCameraMain holds its object, CharacterCamera
    // and CharacterCam hold its component. Replacing the camera means setting all three.
    gm.CharacterCameraMain = &camera.gameObject();
    gm.CharacterCamera = &camera;
    gm.CharacterCam = &camera;

    // The vehicle rig and the bike camera below start inactive, so play opens on the character's
    // camera; entering a vehicle needs them switched on.
    engine::GameObject& carCam = Object("Vehicle_Camera", nullptr, false);
    gm.Vehicle_Camera = &carCam;
    engine::GameObject& inner = Object("QORInnerCam", &carCam);
    gm.QORInnerCam = &inner;
    gm.QorCam = &CameraObject("QorCam", &inner);
    // Has to exist before the drift objects and touch buttons below, which take it as their
    // parent.
    gm.Vehicles_Canves = &Panel("Vehicles_Canves");
    gm.Bike_Canvas = &Panel("Bike_Canvas");
    gm.Bike_Camera = &Object("Bike_Camera", nullptr, false);
    gm.bikecamera = &CameraObject("bikecamera", gm.Bike_Camera.get());
    gm.Driftbtns = &Object("Driftbtns", gm.Vehicles_Canves.get());
    gm.DriftOn = &Object("DriftOn", gm.Vehicles_Canves.get(), false);
    gm.DriftOff = &Object("DriftOff", gm.Vehicles_Canves.get());
    gm.FxParticles = &Object("FxParticles", nullptr, false);

    engine::GameObject& controls = Object("ControlReset");
    auto& reset = controls.AddComponent<ControlRest>();
    for (const char* name : {"RaceBtn", "Brake", "SteerLeft", "SteerRight", "HandBrake"})
        reset.UIControllers.push_back(&Object(name, gm.Vehicles_Canves.get()).AddComponent<engine::TouchControl>());
    // front() is the accelerator's control only because RaceBtn comes first in the list above;
    // reordering the names would make this field point at another button.
    gm.RaceBtn = &reset.UIControllers.front()->gameObject();
    gm.ControlReset = &reset;

    gm.PlayerCarHouseSp = &Object("PlayerCarHouseSp");
    gm.PlayerCar = &Object("PlayerCar", nullptr, false);
    gm.transformToInstantiateProduct = &Object("transformToInstantiateProduct");
}

/// The environment, its lights and the memory-tier detail groups.
void BuildEnvironment(GameManager& gm) {
    // The root starts inactive, which keeps everything below it out of play until eNV is switched
    // on. SimpleLight, the memory-tier groups and the particles are also inactive in their own
    // right and need switching on separately.
    engine::GameObject& env = Object("eNV", nullptr, false);
    gm.eNV = &env;
    engine::GameObject& shadow = Object("ShadowLight", &env);
    shadow.AddComponent<engine::Light>().shadows = true;
    gm.ShadowLight = &shadow;
    engine::GameObject& simple = Object("SimpleLight", &env, false);
    simple.AddComponent<engine::Light>();
    gm.SimpleLight = &simple;
    gm.ThreeGB = &Object("ThreeGB", &env, false);
    gm.SixGB = &Object("SixGB", &env, false);
    gm.EightGB = &Object("EightGB", &env, false);
    gm.TrafficTransform = &Object("TrafficTransform", &env);
    gm.EnemyGangs = &Object("EnemyGangs", &env);
    gm.EnvVehicles = &Object("EnvVehicles", &env);
    gm.ARParticle = &Object("ARParticle", &env, false);
    gm.ShotgunParticle = &Object("ShotgunParticle", &env, false);
    gm.RPGParticle = &Object("RPGParticle", &env, false);
    engine::GameObject& music = Object("Music", &env);
    auto& source = music.AddComponent<engine::AudioSource>();
    source.clip = "city_theme";
    source.loop = true;
    source.playOnAwake = true;
}

/// Puts the player's house points where the city has them.
void PlaceAtCityPoints(GameplayContext& ctx) {
    // The results are ignored on purpose of the fallback: where the city lacks the point, the
    // object stays where it was created.
    if (ctx.gm.PlayerCarHouseSp) PlaceAtCityPoint(*ctx.gm.PlayerCarHouseSp, ctx.city, "PlayerCarHouseSp");
    if (ctx.gm.Character) PlaceAtCityPoint(*ctx.gm.Character, ctx.city, "PlayerSpawn");
}

}  // namespace

/// The gameplay scene "GangsterGamePlay".
void BuildGameplayScene(const SceneOptions& options) {
    EnsurePersistentObjects(options);
    engine::GameObject& timerObject = Object("AdsTimerManger");
    auto& timer = timerObject.AddComponent<AdsTimerManger>();
    // The first gated interstitial is possible 5 s of game time after the scene starts.
    timer.canPlayAd = false;
    timer.timerRunning = true;

    engine::GameObject& root = Object("GameManager");
    auto& gm = root.AddComponent<GameManager>();
    gm.timeRemaining = 10.f;
    gm.killsToIncreaseStar = 3;
    gm.initialPoliceStars = 0;
    gm.PoliceRate = {0, 2, 2, 3, 3, 3};
    BuildEnvironment(gm);
    BuildPlayer(gm);
    BuildPanels(gm);
    // One context goes by reference through the builders, so what one adds, such as a water
    // volume, is there for those that follow. Its city pointer can be null, and builders that read
    // it directly have to test it.
    GameplayContext ctx{gm, GameplayCity(), {}};
    BuildGameplayCity(ctx);
    PlaceAtCityPoints(ctx);
    BuildGameplayVehicles(ctx);
    BuildGameplayPolice(ctx);
    BuildGameplayRevive(ctx);
    BuildGameplayPickups(ctx);
    BuildGameplayMissions(ctx);
    BuildGameplayTraffic(ctx);
    BuildGameplayDaily(ctx);
}

}  // namespace game::scenes
