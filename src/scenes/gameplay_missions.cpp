/*
 * Builds the story missions and the roaming gangs: a director with its panels, one group of
 * objects for each story entry of the city, gang areas with their gangsters, and a separate reward
 * object. The director comes first because the level builder appends to its lists, which are
 * matched by position. Cars, civilians and level gangsters are prefabs whose build functions
 * describe them later, while the tank and the roaming gangsters are put into the scene at once.
 * Death events carry the outcome from a character to the mission code. Without a city the panels
 * and the reward are still built, with no levels or gangs.
 */
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>

#include "core/game_manager.hpp"
#include "menu/fake_loading.hpp"
#include "missions/call_mission_handler.hpp"
#include "missions/checkpoint.hpp"
#include "missions/gangsters.hpp"
#include "missions/level_targets.hpp"
#include "missions/speed_objective.hpp"
#include "missions/triggershandler.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/vehicles/hud_navigation.hpp"
#include "platform/physics/collider.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/wreck_templates.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/throw_out_vehicle.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;
using GO = engine::Ref<GameObject>;

// Number of gangster templates given to the director. They are made once and shared by the levels,
// and they differ only in name.
constexpr std::size_t kGangstersPerLevel = 6;
constexpr float kGangsterHealth = 100.f;
constexpr float kTargetHealth = 100.f;
constexpr const char* kCarToStealModel = "Muscle";

// Serves both empty spawn points and objects that are built further afterwards; pass false to have
// the object start inactive.
GameObject& PlacedAt(const std::string& name, GameObject* parent, const CityPoint& p, bool active = true) {
    GameObject& o = Object(name, parent, active);
    o.transform().SetPositionAndRotation(p.position, Yaw(p.yaw));
    return o;
}

// The box is centred on the object's origin, so the object's own position and rotation place the
// volume.
engine::BoxCollider& TriggerBox(GameObject& o, glm::vec3 size) { return Box(o, size, glm::vec3(0.f), true); }

/// A gangster: an AI shooter of the character template with a rifle, 100 health, the gangster behaviour
/// bound to its death, and a trigger capsule by which gang-area ranges notice it leaving.
void BuildGangster(GameObject& root, bool roaming, float distanceToOff) {
    engine::AICharacter& ai = BuildGangShooter(root, {.detectionRange = 45.f,
                                                      .shootRange = 20.f,
                                                      .health = kGangsterHealth,
                                                      .gunName = "AR",
                                                      .gunKind = engine::gun_kind::kAssaultRifle,
                                                      .gunRange = 60.f});
    auto& gangster = root.AddComponent<AddingTolistForMission>();
    gangster.AI = &ai;
    // Level gangsters come here with false and 150 from their template; roaming ones with true and
    // the distance of their own gang area.
    gangster.RandomEnemy = roaming;
    gangster.DistanceToOff = distanceToOff;
    ai.onDead.Add(engine::Delegate::Bind(&gangster, &AddingTolistForMission::RemoveFrom_List));
}

engine::PrefabRef GangsterTemplate(const std::string& name) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = name;
    prefab->build = [](GameObject& root) { BuildGangster(root, false, 150.f); };
    return prefab;
}

/// A civilian of the civilian level: a kit character that stands where it is put; its death counts for
/// the mission through its traffic remover.
engine::PrefabRef CivilianTemplate() {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "Civilian";
    prefab->build = [](GameObject& root) {
        auto& ai = root.AddComponent<engine::AICharacter>();
        ai.kind = engine::AIKind::Walker;
        ai.faction = engine::AIFaction::Civilian;
        ai.searchOnStart = false;
        // Health and its maximum are set together, so the civilian starts at full health.
        ai.maxHealth = ai.health = kTargetHealth;
        auto& remover = root.AddComponent<ThrowOutVehicle>();
        remover.human = true;
        remover.EnvVehicle = true;
        remover.myRoot = &root;
        // Binding inside the build function ties each civilian's death to the remover on the same
        // object, not to one shared by all copies.
        ai.onDead.Add(engine::Delegate::Bind(&remover, &ThrowOutVehicle::DestroyAi));
    };
    return prefab;
}

engine::PrefabRef CityCarTemplate(const std::string& name, const std::string& model, const engine::PrefabRef& wreck,
                                  bool carToSteal = false) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = name;
    // The captures are copies because the function can run after the caller's strings are gone;
    // the copied wreck reference also keeps that prefab alive.
    prefab->build = [model, wreck, carToSteal](GameObject& root) {
        BuildCityCar(root, model, wreck);
        if (carToSteal)
            if (auto* triggers = root.GetComponent<Triggershandler>()) triggers->lvl4vehicle = true;
    };
    return prefab;
}

/// A reward panel of the missions: the two reward texts, the double-reward button and its result panel,
/// and the continue button.
template <typename Owner>
GameObject& RewardPanelFor(Owner& owner, GameObject& root, void (Owner::*doubleReward)(), void (Owner::*carryOn)()) {
    // Works for any owner that has these field names, which is how the director and the roaming
    // reward share one layout without a common base here. The owner's two methods are passed in
    // because each handles its own reward.
    GameObject& panel = Panel("RewardPanel", &root);
    owner.RewardPanel = &panel;
    owner.TaskRewardTxt = &Label("TaskRewardTxt", &panel, "1000");
    owner.TimeRewardTxt = &Label("TimeRewardTxt", &panel, "500");
    owner.DoubleRewardbtn = &ButtonFor("DoubleRewardbtn", &panel, &owner, doubleReward).gameObject();
    ButtonFor("OnClickContinue", &panel, &owner, carryOn);
    GameObject& doubled = Object("DoubleRewardPanel", &panel, false);
    owner.DoubleRewardPanel = &doubled;
    // The sample texts agree with each other: 3000 is twice the sum of 1000 and 500. This text
    // sits in a panel that starts inactive.
    owner.DoubleRewardPaneltxt = &Label("DoubleRewardPaneltxt", &doubled, "3000");
    return panel;
}

void BuildDirectorPanels(CallMissionhandler& d, GameObject& root) {
    GameObject& call = Panel("callPanel", &root);
    d.callPanel = &call;
    // The hints are children of the call panel and start inactive, so showing one takes both the
    // panel and that single hint being active.
    for (int i = 0; i < CallMissionhandler::kLevelCount; ++i)
        d.CallPnlObjHInt.emplace_back(&Object(Indexed("CallPnlObjHInt", static_cast<std::size_t>(i)), &call, false));
    // The accept and reject buttons get their one binding each time the phone rings.
    d.acceptButton = &Object("acceptButton", &call).AddComponent<engine::Button>();
    d.rejectButton = &Object("rejectButton", &call).AddComponent<engine::Button>();
    ButtonFor("RejectWithoutAd", &call, &d, &CallMissionhandler::RejectWithoutAd);

    GameObject& loading = Panel("LevelLoading", &root);
    loading.AddComponent<FakeLoading>().loadTime = 3.f;
    d.LevelLoading = &loading;

    GameObject& objective = Panel("MisObjPanel", &root);
    d.MisObjPanel = &objective;
    d.ObjTxt = &Label("ObjTxt", &objective);
    // The closure holds a reference that can be tested instead of a bare pointer, so a press after
    // the director is gone does nothing.
    engine::Ref<CallMissionhandler> director(&d);
    ButtonWith("StartMission", &objective, [director] {
        if (!director) return;
        if (director->MisObjPanel) director->MisObjPanel->SetActive(false);
        director->StartMission();
    });

    GameObject& onScreen = Panel("OnScreenObj", &root);
    d.OnScreenObj = &onScreen;
    d.OnScreenObjtxt = &Label("OnScreenObjtxt", &onScreen);
    // The time text is a child of the on-screen objective and therefore appears and disappears
    // with it.
    d.MisTimeTxt = &Label("MisTimeTxt", &onScreen, "0");

    GameObject& leave = Object("LeaveMisBtn", &root, false);
    leave.AddComponent<engine::Button>().onClick.AddSceneBinding(engine::Bind(&d, &CallMissionhandler::LeaveMission));
    d.LeaveMisBtn = &leave;

    // The civilian and vehicle counters have a panel each, so either can be shown without the
    // other.
    GameObject& civilians = Panel("civilianKilledObj", &root);
    d.civilianKilledObj = &civilians;
    d.civiliankilled = &Label("civiliankilled", &civilians, "0");
    GameObject& vehicles = Panel("vehicledstryObj", &root);
    d.vehicledstryObj = &vehicles;
    d.vehiclesdestryd = &Label("vehiclesdestryd", &vehicles, "0");

    RewardPanelFor(d, root, &CallMissionhandler::OnClickDoubleReward, &CallMissionhandler::OnClickContinue);
    GameObject& fail = Panel("FailPanel", &root);
    d.FailPanel = &fail;
    ButtonFor("ContinueOnMisEnd", &fail, &d, &CallMissionhandler::ContinueOnMisEnd);
}

/// The level's destination: a marker that grows with the player's distance, its HUD marker, and the
/// checkpoint volume over the level's target area.
void BuildDestination(GameObject& level, const CityArea& target, float groundY) {
    // The marker takes x and z from the target but its height from the city's ground, so it stands
    // on the ground even if the volume's centre is higher. It is kept apart from the volume so
    // that scaling the marker does not change the size of the trigger.
    GameObject& marker = Object("Destination", &level);
    marker.transform().SetPosition({target.center.x, groundY, target.center.z});
    marker.AddComponent<CheckpointScaler>();
    marker.AddComponent<engine::HudNavigationElement>();
    GameObject& volume = Object("Checkpoint", &level);
    volume.transform().SetPositionAndRotation(target.center, Yaw(target.yaw));
    TriggerBox(volume, target.size);
    volume.AddComponent<Checkpoint>();
}

/// The targets of the civilian and vehicle levels, made again at each activation of the level group.
void BuildLevelTargets(GameObject& level, const CityStoryLevel& story, const engine::PrefabRef& wreck) {
    // A level without civilians or cars gets no target component at all.
    if (story.civilians.empty() && story.cars.empty()) return;
    auto& targets = level.AddComponent<LevelTargets>();
    // One civilian template serves every spot, whereas each car needs its own because the model
    // can differ.
    const engine::PrefabRef civilian = CivilianTemplate();
    for (std::size_t i = 0; i < story.civilians.size(); ++i) {
        // Spots and Templates are matched by position, so every spot is pushed together with its
        // template. Civilians come first: with 2 civilians and 3 cars, the civilians hold entries
        // 0 and 1 and the cars 2 to 4.
        targets.Spots.emplace_back(&PlacedAt("CivilianSp" + std::to_string(i), &level, story.civilians[i]));
        targets.Templates.push_back(civilian);
        targets.NamePrefix = "Civilian";
    }
    for (std::size_t i = 0; i < story.cars.size(); ++i) {
        const CityVehicle& car = story.cars[i];
        GameObject& spot = Object("CarSp" + std::to_string(i), &level);
        spot.transform().SetPositionAndRotation(car.position, Yaw(car.yaw));
        targets.Spots.emplace_back(&spot);
        targets.Templates.push_back(CityCarTemplate("Car", car.model, wreck));
        targets.NamePrefix = "Car";
    }
}

void BuildLevels(GameplayContext& ctx, CallMissionhandler& d, const engine::PrefabRef& wreck) {
    const CityData& city = *ctx.city;
    for (std::size_t i = 0; i < kGangstersPerLevel; ++i) d.Enemies.push_back(GangsterTemplate(Indexed("Enemies", i)));
    for (const CityStoryLevel& story : city.story) {
        // The level number is used only in object names. The director's lists are filled in the
        // order of the story entries, so the third entry lands at index 2 whatever its number is.
        const std::size_t i = static_cast<std::size_t>(story.level);
        // The group starts inactive, which keeps the destination and the targets asleep until the
        // level is switched on.
        GameObject& level = Object(Indexed("levels", i), nullptr, false);
        d.levels.emplace_back(&level);
        BuildDestination(level, story.target, city.groundY);
        BuildLevelTargets(level, story, wreck);
        // Spawn points have no parent, so they do not depend on the level group being active.
        d.LvlSp.emplace_back(&PlacedAt(Indexed("LvlSp", i), nullptr, story.playerSp));
        d.PCarSp.emplace_back(&PlacedAt(Indexed("PCarSp", i), nullptr, story.carSp));
        d.MisTime.push_back(story.time);
        // Exactly one of the two fields is filled: SceneObject for the tank, which already stands
        // in the scene, or Template for a vehicle still to be made.
        MissionVehicle vehicle;
        if (story.vehicle == "Tank") {
            GameObject& tank = PlacedAt(Indexed("MisVehicles", i), nullptr, story.carSp);
            BuildTankVehicle(tank, ctx.gm);
            // The tank is switched off only after its parts are built, and it waits hidden at the
            // level's car point.
            tank.SetActive(false);
            vehicle.SceneObject = &tank;
        } else {
            vehicle.Template = CityCarTemplate(Indexed("MisVehicles", i), story.vehicle, wreck);
        }
        // Pushed after both branches so that the vehicle list stays in step with the other level
        // lists.
        d.MisVehicles.push_back(vehicle);
        EnemiesSpawnPoint spots;
        GameObject& group = Object(Indexed("EnemySpw", i));
        for (std::size_t j = 0; j < story.enemies.size(); ++j)
            spots.SpEnem.emplace_back(&PlacedAt(Indexed("SpEnem", j), &group, story.enemies[j]));
        // An entry is added even when the level has no enemies, since skipping it would shift the
        // spawn points of later levels. The move hands over the filled list, and spots is not used
        // afterwards.
        d.EnemySpw.push_back(std::move(spots));
        // The point of the car to steal and the delivery point are single fields, not lists; if
        // several story entries supplied one, the last would stay.
        if (story.stealCarSp) d.Lvl4SCarSp = &PlacedAt("Lvl4SCarSp", nullptr, *story.stealCarSp);
        if (story.delivery) {
            // Inactive in its own right as well as through its parent, so switching on the level
            // does not reveal the delivery area; it needs its own activation.
            GameObject& delivery = Object("Lvl4EndP", &level, false);
            delivery.tag = "Lvl4End";
            delivery.transform().SetPositionAndRotation(story.delivery->center, Yaw(story.delivery->yaw));
            TriggerBox(delivery, story.delivery->size);
            d.Lvl4EndP = &delivery;
        }
    }
    // The final argument marks the car's trigger handler as the car to steal. It is one template
    // for the whole game, hence outside the loop.
    d.Lvl4SpecialCar = CityCarTemplate("Lvl4SpecialCar", kCarToStealModel, wreck, true);
}

/// The roaming gangs: under `EnemyGangs`, a group per city gang area with its area trigger, its enemy
/// range and its sleeping gangsters (outside the area, so switching the area off leaves them).
void BuildRoamingGangs(GameplayContext& ctx) {
    GameObject* gangs = ctx.gm.EnemyGangs.get();
    if (!gangs || !ctx.city) return;
    for (const CityGangArea& gang : ctx.city->gangAreas) {
        // Only the part after the last slash names the group: "North/Docks" has its slash at 5 and
        // gives "Docks", and a name without a slash is used whole.
        const std::size_t slash = gang.area.name.rfind('/');
        GameObject& group = Object(slash == std::string::npos ? gang.area.name : gang.area.name.substr(slash + 1), gangs);
        GameObject& area = Object("Area", &group);
        area.transform().SetPositionAndRotation(gang.area.center, Yaw(gang.area.yaw));
        TriggerBox(area, gang.area.size);
        auto& wake = area.AddComponent<CheckPlayerDistance>();
        GameObject& range = Object("EnemyRange", &group);
        range.tag = "EnemyRange";
        range.transform().SetPosition(gang.area.center);
        // The range counts from the centre outwards, so the box is twice as wide: a range of 40
        // gives 80 by 10 by 80. Unlike the area, this box is not turned by the area's yaw.
        TriggerBox(range, {gang.range * 2.f, 10.f, gang.range * 2.f});
        for (std::size_t j = 0; j < gang.enemies.size(); ++j) {
            // Entry j here is the starting place of entry j in enemies. The spot is a sibling of
            // the gangster, not its child, so it stays put when the gangster moves.
            wake.enemiesposition.emplace_back(&PlacedAt(Indexed("enemiesposition", j), &group, gang.enemies[j]));
            GameObject& gangster = PlacedAt(Indexed("enemies", j), &group, gang.enemies[j], false);
            BuildGangster(gangster, true, gang.distanceToOff);
            // This adds a second listener to the death event beside the one from BuildGangster, so
            // the gang's area can check whether the whole gang is dead.
            if (auto* ai = gangster.GetComponent<engine::AICharacter>())
                ai->onDead.Add(engine::Delegate::Bind(&wake, &CheckPlayerDistance::CheckIfAllKilled));
            wake.enemies.emplace_back(&gangster);
        }
    }
}

void BuildRoamingReward() {
    GameObject& root = Object("EnemyKillMissionhandler");
    // Built even when there are no gangs, as it depends on neither the city nor the gang root.
    auto& reward = root.AddComponent<EnemyKillMissionhandler>();
    RewardPanelFor(reward, root, &EnemyKillMissionhandler::OnClickDoubleReward, &EnemyKillMissionhandler::OnClickContinue);
}

}  // namespace

engine::AICharacter& BuildGangShooter(GameObject& root, const GangShooter& shooter) {
    auto& ai = root.AddComponent<engine::AICharacter>();
    ai.kind = engine::AIKind::Shooter;
    ai.faction = engine::AIFaction::Gangster;
    ai.targetTags = {"Player"};
    ai.detectionRange = shooter.detectionRange;
    ai.shootRange = shooter.shootRange;
    // The AI's damage and cooldown repeat the gun's damage and fire rate below; change them
    // together to keep the shooter consistent.
    ai.attackDamage = 4.f;
    ai.attackCooldown = 1.f;
    ai.maxHealth = ai.health = shooter.health;
    auto& items = root.AddComponent<engine::ItemManager>();
    GameObject& gunObject = Object(shooter.gunName, &root);
    // A local position, so the gun keeps its place beside the body as the shooter moves and turns.
    gunObject.transform().SetLocalPosition({0.3f, 1.2f, 0.3f});
    auto& gun = gunObject.AddComponent<engine::WeaponItem>();
    gun.itemName = shooter.gunName;
    gun.gunKind = shooter.gunKind;
    gun.damage = 4.f;
    gun.range = shooter.gunRange;
    gun.fireRate = 1.f;
    gun.infiniteAmmo = true;
    gun.equipTime = 0.f;
    items.startItem = &gun;
    ai.items = &items;
    auto& body = root.AddComponent<engine::CapsuleCollider>();
    body.radius = ai.capsuleRadius;
    body.height = ai.capsuleHeight;
    // Raising the centre by half the height puts the bottom of the capsule at the root's origin: a
    // height of 1.8 would give a centre at 0.9 and a span from 0 to 1.8.
    body.center = {0.f, ai.capsuleHeight * 0.5f, 0.f};
    body.isTrigger = true;
    return ai;
}

void AddMissionParts(GameObject& car) {
    // Calling this twice on one car adds nothing new. A handler that is already there is left as
    // it is, including its Vehicle flag.
    if (!car.GetComponent<Triggershandler>()) car.AddComponent<Triggershandler>().Vehicle = true;
    if (!car.GetComponent<SpeedObjective>()) car.AddComponent<SpeedObjective>();
}

void BuildGameplayMissions(GameplayContext& ctx) {
    // The character is marked as the player only when the handler is created here; an existing
    // handler keeps its settings.
    if (GameObject* character = ctx.gm.Character.get(); character && !character->GetComponent<Triggershandler>())
        character->AddComponent<Triggershandler>().Player = true;
    GameObject& root = Object("CallMissionhandler");
    auto& director = root.AddComponent<CallMissionhandler>();
    BuildDirectorPanels(director, root);
    // Must follow the creation of the director, whose lists it fills. Without a city those lists
    // stay empty.
    if (ctx.city) BuildLevels(ctx, director, CarWreckTemplate());
    BuildRoamingGangs(ctx);
    BuildRoamingReward();
}

}  // namespace game::scenes
