/*
 * Builds what the gameplay scene needs for dying, reviving and fighting on foot: the fail and
 * revive panels, the hospital points, the water, the player's weapons, the weapon wheel and the
 * gun stands. BuildGameplayRevive runs the builders in turn, and they pass objects on through
 * GameManager's fields. The order matters: the weapon builder reads the mapRenderer set by the
 * hospital builder, and the wheel reads the playerManager set by the weapon builder. The lambdas
 * given to buttons hold engine::Ref handles and test each one before using it.
 */
#include <glm/glm.hpp>

#include <array>
#include <string>

#include "core/fall_in_water.hpp"
#include "core/game_manager.hpp"
#include "economy/gun_stand.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/player_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/character/lock_on_aim.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/vehicles/camera_effects.hpp"
#include "platform/kit/vehicles/hud_navigation.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace game::scenes {

namespace {

using GO = GameManager::GO;

/// Where things stand when the scene has no city: a small patch next to the origin.
constexpr glm::vec3 kFallbackHospital{20.f, 0.f, 20.f};
constexpr glm::vec3 kFallbackHospitalCamera{20.f, 0.f, 23.5f};
constexpr glm::vec3 kFallbackWater{0.f, -1.f, -60.f};
constexpr glm::vec3 kFallbackWaterSize{40.f, 4.f, 40.f};
constexpr glm::vec3 kFallbackStands{-20.f, 0.f, 20.f};

// Tries the named city point first and falls back only when PlaceAtCityPoint reports failure. The
// fallback also clears the rotation, so no earlier orientation is left over.
void PlaceAt(engine::GameObject& object, const GameplayContext& ctx, const char* point, glm::vec3 fallback) {
    if (PlaceAtCityPoint(object, ctx.city, point)) return;
    object.transform().SetPosition(fallback);
    object.transform().SetEulerAngles({0.f, 0.f, 0.f});
}

// Creates the panel only while the field is empty, so one that another builder has set is kept;
// name, parent and active then have no effect. The field is taken by reference because the new
// panel must be stored in GameManager itself.
engine::GameObject& PanelOnce(GO& field, const std::string& name, engine::GameObject* parent, bool active) {
    if (!field) field = &Panel(name, parent, active);
    return *field;
}

/// The fail and revive panels' contents; the revive panel pays coins, plays an advertisement or gives up.
void BuildRevivePanels(GameManager& gm) {
    engine::Ref<GameManager> g(&gm);
    if (gm.FailPanel) Label("FailText", gm.FailPanel.get(), "WASTED");
    if (!gm.RevivePanel) return;
    engine::GameObject* revive = gm.RevivePanel.get();
    Label("ReviveCost", revive, "1000");
    // Both ways to revive share OnReviveAfterDeath, with true for coins and false for the
    // advertisement. The 1000 above is label text only and is not passed to the handler.
    ButtonWith("ReviveForCash", revive, [g] {
        if (g) g->OnReviveAfterDeath(true);
    });
    ButtonWith("ReviveForAd", revive, [g] {
        if (g) g->OnReviveAfterDeath(false);
    });
    ButtonFor("ReLoad", revive, &gm, &GameManager::ReLoad);
}

/// The hospital points, the revival's full-screen fade, and the HUD pieces the revival switches.
void BuildHospitalAndFade(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    engine::GameObject& characterPoint = Object("CharacterHospitalSp");
    PlaceAt(characterPoint, ctx, "CharacterHospitalSp", kFallbackHospital);
    gm.CharacterHospitalSp = &characterPoint;
    engine::GameObject& cameraPoint = Object("CameraHospitalSp");
    PlaceAt(cameraPoint, ctx, "CameraHospitalSp", kFallbackHospitalCamera);
    gm.CameraHospitalSp = &cameraPoint;

    auto& fade = Object("fade").AddComponent<engine::CameraFade>();
    fade.fadeDuration = 2.f;
    gm.fade = &fade;

    // Markers are made only if HUDCamera is still unset. They take the character and its camera
    // from GameManager, so the player must have been built first.
    if (!gm.HUDCamera) {
        auto& markers = Object("HUDCamera").AddComponent<engine::HudNavigation>();
        markers.playerCamera = gm.CharacterCamera;
        markers.playerController = gm.Character;
        gm.HUDCamera = &markers;
    }
    // Must be set before BuildPlayerWeapons, which copies this field into the weapon manager's
    // maprender.
    if (!gm.mapRenderer) gm.mapRenderer = &Object("mapRenderer", gm.HUDCanvas.get()).AddComponent<engine::Minimap>();

    engine::GameObject* hud = gm.HUDCanvas.get();
    PanelOnce(gm.RmplevelTimetxtObj, "RmplevelTimetxtObj", hud, false);
    PanelOnce(gm.StartRampLevelPanel, "StartRampLevelPanel", nullptr, false);
    PanelOnce(gm.FuelEndPanel, "FuelEndPanel", nullptr, false);
}

/// Every water volume of the city throws the player out of the vehicle that drives into it.
void BuildWater(GameplayContext& ctx) {
    // If the context holds no volume, one box is made and added to the list, so the loop below
    // treats it like a city volume. As a trigger it lets a vehicle pass into it instead of
    // stopping it at the surface.
    if (ctx.waterVolumes.empty()) {
        engine::GameObject& water = Object("Water");
        water.tag = "Water";
        water.transform().SetPosition(kFallbackWater);
        auto& box = water.AddComponent<engine::BoxCollider>();
        box.size = kFallbackWaterSize;
        box.isTrigger = true;
        ctx.waterVolumes.push_back(&water);
    }
    // Null entries are skipped, and the component test keeps a volume that already has FallInWater
    // from getting a second one and handling the same entry twice.
    for (engine::GameObject* volume : ctx.waterVolumes)
        if (volume && !volume->GetComponent<FallInWater>()) volume->AddComponent<FallInWater>();
}

// One row of weapon figures, which Weapon copies into a WeaponItem. The table below fills the
// members by position, so moving or adding one here means changing each row to match.
struct GunSpec {
    const char* name;
    int kind;
    bool melee;
    float damage, range, fireRate;
    int pellets;
    float spread, splashRadius;
    int clip, reserve;
    float reloadTime;
};

// Indexed by gun kind.
constexpr std::array<GunSpec, 5> kGuns{{
    {"Melee", engine::gun_kind::kFists, true, 20.f, 1.5f, 2.f, 1, 0.f, 0.f, 0, 0, 0.f},
    {"Pistol", engine::gun_kind::kPistol, false, 25.f, 50.f, 3.f, 1, 1.f, 0.f, 12, 60, 1.2f},
    {"AR", engine::gun_kind::kAssaultRifle, false, 20.f, 80.f, 8.f, 1, 2.f, 0.f, 30, 180, 1.8f},
    {"Shotgun", engine::gun_kind::kShotgun, false, 12.f, 25.f, 1.2f, 8, 6.f, 0.f, 8, 40, 2.f},
    {"RPG", engine::gun_kind::kRocketLauncher, false, 200.f, 120.f, 0.5f, 1, 0.f, 5.f, 1, 5, 2.5f},
}};

// Makes a child of the holder and copies the row into it. The clip starts full and the reserve is
// counted apart from it: the pistol gets 12 rounds in the clip and 60 in reserve, 72 in all.
engine::WeaponItem& Weapon(engine::GameObject& holder, const GunSpec& spec) {
    auto& item = Object(spec.name, &holder).AddComponent<engine::WeaponItem>();
    item.itemName = spec.name;
    item.gunKind = spec.kind;
    item.isMelee = spec.melee;
    item.damage = spec.damage;
    item.range = spec.range;
    item.fireRate = spec.fireRate;
    item.pellets = spec.pellets;
    item.spread = spec.spread;
    item.splashRadius = spec.splashRadius;
    item.clipSize = spec.clip;
    item.ammoInClip = spec.clip;
    item.reserveAmmo = spec.reserve;
    item.reloadTime = spec.reloadTime;
    return item;
}

/// The player's weapons: the item manager and its five weapons, lock-on aiming, the minimap view and
/// marker, and the weapon manager that equips them. The on-foot character's death opens the fail panel.
void BuildPlayerWeapons(GameManager& gm) {
    engine::GameObject* character = gm.Character.get();
    if (!character) return;
    if (!character->GetComponent<engine::Collider>()) {
        auto& body = character->AddComponent<engine::CapsuleCollider>();
        body.center = {0.f, 0.9f, 0.f};
        body.radius = 0.4f;
        body.height = 1.8f;
    }
    // The character walks by moving its transform, and two static colliders never meet: a kinematic
    // sensor that follows it lets the trigger volumes of the city (gun stands, water, the tutorial's
    // steps) see the character walking in.
    engine::GameObject& sensor = Object("PlayerSensor", character);
    // The sensor copies the tag and layer so that triggers testing them take it for the character.
    // The copy is made once, so later changes on the character do not reach it.
    sensor.tag = character->tag;
    sensor.layer = character->layer;
    auto& follower = sensor.AddComponent<engine::Rigidbody>();
    follower.isKinematic = true;
    follower.useGravity = false;
    auto& reach = sensor.AddComponent<engine::CapsuleCollider>();
    reach.center = {0.f, 0.9f, 0.f};
    reach.radius = 0.4f;
    reach.height = 1.8f;
    reach.isTrigger = true;

    auto* items = character->GetComponent<engine::ItemManager>();
    if (!items) items = &character->AddComponent<engine::ItemManager>();
    auto* aim = character->GetComponent<engine::LockOnAim>();
    if (!aim) aim = &character->AddComponent<engine::LockOnAim>();
    aim->viewer = gm.CharacterCamMain;
    items->lockOn = aim;

    engine::GameObject& minimapView = Object("CharacterMinimapCamera", character);
    minimapView.AddComponent<engine::MinimapCamera>();
    auto& marker = character->AddComponent<engine::MinimapItem>();
    marker.icon = "player";
    marker.priority = 10;

    engine::GameObject& holder = Object("Weapons", character);
    // Filled in table order but read back below by gun_kind constant, which works only while each
    // row's position equals its kind. Swapping two rows of kGuns would, for example, put the
    // shotgun's figures behind manager.AR.
    std::array<engine::WeaponItem*, 5> weapons{};
    for (std::size_t kind = 0; kind < kGuns.size(); ++kind) weapons[kind] = &Weapon(holder, kGuns[kind]);

    auto& manager = character->AddComponent<PlayerManager>();
    manager.itemManager = items;
    manager.Melee = weapons[engine::gun_kind::kFists];
    manager.Pistol = weapons[engine::gun_kind::kPistol];
    manager.AR = weapons[engine::gun_kind::kAssaultRifle];
    manager.Shotgun = weapons[engine::gun_kind::kShotgun];
    manager.RPG = weapons[engine::gun_kind::kRocketLauncher];
    manager.maprender = gm.mapRenderer;
    manager.Pm = &manager;
    gm.playerManager = &manager;

    // Death on foot runs the handler named for falling in water, so a change to ONFallInWater
    // changes both.
    if (auto* controller = character->GetComponent<engine::ThirdPersonController>())
        controller->onDead.Add(engine::Delegate::Bind(&gm, &GameManager::ONFallInWater));

    // The combat button: the gun in hand fires once, or the fists strike.
    if (gm.CombatBtns)
        ButtonWith("Fire", gm.CombatBtns.get(), [held = engine::Ref<engine::ItemManager>(items)] {
            if (held) held->Attack();
        });
}

/// The in-play weapon inventory: a choice per gun kind, the fists, an unlock offer per gun position.
void BuildInventory(GameManager& gm) {
    engine::GameObject* hud = gm.HUDCanvas.get();
    engine::GameObject& wheel = Panel("WeaponWheel");
    // Its button opens the wheel through the in-play panels.
    engine::GameObject& opener = Panel("InventoryBtn", hud, true);
    engine::Ref<engine::GameObject> wheelRef(&wheel);

    auto& inventory = wheel.AddComponent<InventoryManager>();
    inventory.InventoryBtn = &opener;
    // The two managers refer to each other. Without a character there is no PlayerManager: Pm is
    // then empty and the link back is skipped.
    inventory.Pm = gm.playerManager;
    if (gm.playerManager) gm.playerManager->Inventory = &inventory;
    engine::Ref<InventoryManager> inv(&inventory);

    for (std::size_t kind = 0; kind < kGuns.size(); ++kind)
        inventory.Selected.push_back(&Object("Selected[" + std::to_string(kind) + "]", &wheel, false));
    const char* choices[] = {"ChoosePistol", "ChooseAR", "ChooseShotgun", "ChooseRPG"};
    for (int position = 0; position < 4; ++position) {
        // Positions count the four guns without the fists, while kinds start with the fists at 0.
        // Position 2 is ChooseShotgun: its choice button passes kind 3 to ChangeWeapon, but its
        // unlock button passes position 2 to CheckGunIfPurchasedByAd.
        const int kind = position + 1;
        ButtonWith(choices[position], &wheel, [inv, kind] {
            if (inv) inv->ChangeWeapon(kind);
        });
        engine::Button& buy = ButtonWith("BuyGunBtn[" + std::to_string(position) + "]", &wheel, [inv, position] {
            if (inv) inv->CheckGunIfPurchasedByAd(position);
        });
        inventory.BuyGunBtn.push_back(&buy.gameObject());
    }
    ButtonWith("OnClickPunch", &wheel, [inv, wheelRef] {
        if (inv) inv->OnClickPunch();
        if (wheelRef) wheelRef->SetActive(false);
    });
    ButtonWith("Offinvntry", &wheel, [inv, wheelRef] {
        if (inv) inv->Offinvntry();
        if (wheelRef) wheelRef->SetActive(false);
    });

    engine::GameObject& reward = Panel("RewardPanel", &wheel);
    engine::Ref<engine::GameObject> rewardRef(&reward);
    ButtonWith("CloseRewardPanel", &reward, [rewardRef] {
        if (rewardRef) rewardRef->SetActive(false);
        // Closing the reward sets time to normal speed, so a game halted behind the panel runs
        // again. A different scale in force before is not restored.
        engine::Time::SetTimeScale(1);
    });
    inventory.RewardPanel = &reward;
}

/// The weapon-offer panel's ways out: equip an owned gun, unlock it for an advertisement, or close; and
/// the notice that a gun was equipped, with its own close button.
void BuildWeaponOfferButtons(GameManager& gm) {
    engine::GameObject* offer = gm.EquipPanel.get();
    if (!offer) return;
    // Starts hidden, unlike the advertisement button, so other code has to switch it on when the
    // offered gun is already owned.
    ButtonFor("EquipOwnedWeapon", offer, &gm, &GameManager::EquipOwnedWeapon).gameObject().SetActive(false);
    ButtonFor("EquipweaponByAd", offer, &gm, &GameManager::EquipweaponByAd);
    ButtonFor("CLosePanel", offer, &gm, &GameManager::CLosePanel);
    if (!gm.GunEquipedPanel) {
        engine::GameObject& notice = Panel("GunEquipedPanel");
        gm.GunEquipedPanel = &notice;
        gm.ARequipedImg = &Object("ARequipedImg", &notice, false);
        gm.ShotgunEqImg = &Object("ShotgunEqImg", &notice, false);
        gm.RPGEqImg = &Object("RPGEqImg", &notice, false);
        // Closing the notice hides it, then closes the offer behind it.
        engine::Ref<GameManager> owner(&gm);
        engine::Ref<engine::GameObject> self(&notice);
        ButtonWith("CLosePanel", &notice, [owner, self] {
            if (self) self->SetActive(false);
            if (owner) owner->CLosePanel();
        });
    }
}

/// The controller's weapon-offer panel and the gun stands that open it.
void BuildGunStands(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    if (!gm.EquipPanel) {
        engine::GameObject& offer = Panel("EquipPanel");
        gm.EquipPanel = &offer;
        gm.ARImage = &Object("ARImage", &offer, false);
        gm.ShotgunImage = &Object("ShotgunImage", &offer, false);
        gm.RPGImage = &Object("RPGImage", &offer, false);
    }
    BuildWeaponOfferButtons(gm);
    const CityPoint* garage = ctx.city ? ctx.city->FindPoint("Garage") : nullptr;
    // The offset is added in world axes and ignores the garage's rotation. The stands then line up
    // along x: from the fallback origin they stand at x -20, -16, -12 and -8, all at z 20.
    const glm::vec3 origin = garage ? garage->position + glm::vec3(-12.f, 0.f, -6.f) : kFallbackStands;
    // Pairs an object name with the flag to set; the pointer to member lets one loop serve four
    // different fields.
    struct Stand {
        const char* name;
        bool CollectGunFromGarage::*gun;
    };
    const Stand stands[] = {{"PistolStand", &CollectGunFromGarage::Pistol},
                            {"ARStand", &CollectGunFromGarage::AR},
                            {"ShotgunStand", &CollectGunFromGarage::Shotgun},
                            {"RPGStand", &CollectGunFromGarage::RPG}};
    float offset = 0.f;
    for (const Stand& s : stands) {
        engine::GameObject& stand = Object(s.name);
        stand.transform().SetPosition(origin + glm::vec3(offset, 0.f, 0.f));
        offset += 4.f;
        auto& box = stand.AddComponent<engine::BoxCollider>();
        // Centred at 1 and 2 high, the trigger reaches from the stand's base up to 2. Boxes 2 wide
        // placed 4 apart leave a gap of 2, so the player's capsule, 0.8 across, touches one stand
        // at a time.
        box.center = {0.f, 1.f, 0.f};
        box.size = {2.f, 2.f, 2.f};
        box.isTrigger = true;
        stand.AddComponent<CollectGunFromGarage>().*(s.gun) = true;
    }
}

}  // namespace

void BuildGameplayRevive(GameplayContext& ctx) {
    BuildRevivePanels(ctx.gm);
    BuildHospitalAndFade(ctx);
    BuildWater(ctx);
    BuildPlayerWeapons(ctx.gm);
    BuildInventory(ctx.gm);
    BuildGunStands(ctx);
}

}  // namespace game::scenes
