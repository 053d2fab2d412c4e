/*
 * Builds the police, the roadside props, the enemy cars and the wrecks. Officers, the police car
 * and the wrecks are templates whose build functions run later on a fresh root, whereas props and
 * enemy cars are placed in the scene at once. The police car template holds the two officer
 * templates and the wreck it leaves, so those must be made before it. Police and enemy cars share
 * one physics body, and both wrecks share one shell. Without city data, props and enemy cars fall
 * back to fixed positions.
 */
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <memory>
#include <string>

#include "core/game_manager.hpp"
#include "missions/breakable_props.hpp"
#include "missions/destroy_it.hpp"
#include "missions/destroyed_vehicle.hpp"
#include "missions/enemy_carhealth.hpp"
#include "missions/police_car_driver.hpp"
#include "platform/audio.hpp"
#include "platform/event.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/render.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/wreck_templates.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;

/// What an officer template fights with.
struct OfficerKit {
    const char* weaponName;
    int gunKind;
    bool melee;
    float damage;
    float range;
    // Attacks per second. Its inverse becomes the AI's cooldown, so it must not be zero.
    float fireRate;
    engine::AIKind kind;
    // Distance at which the AI attacks. The three kits keep it below the weapon's `range`, so an
    // officer who starts an attack can reach the target.
    float attackRange;
};

// Damage and rate work together: 12 at 1.2 per second is 14.4 a second, against 9 for the pistol
// and 20 for the rifle.
constexpr OfficerKit kBatOfficer{"Bat", engine::gun_kind::kFists, true, 12.f, 1.6f, 1.2f, engine::AIKind::Melee, 1.5f};
constexpr OfficerKit kPistolOfficer{"Pistol", engine::gun_kind::kPistol, false, 6.f, 60.f, 1.5f,
                                    engine::AIKind::Shooter, 15.f};
constexpr OfficerKit kRifleOfficer{"AR", engine::gun_kind::kAssaultRifle, false, 5.f, 80.f, 4.f,
                                   engine::AIKind::Shooter, 25.f};

// Shared by driving wheels and wreck wheels, so a wheel keeps its size when the car is destroyed.
constexpr float kWheelRadius = 0.35f;
// Order is front left, front right, rear left, rear right, with left at negative x and front at
// positive z. CarBody pairs it with its names by index and CarWreckTemplate picks sides by index,
// so reordering breaks both.
const glm::vec3 kWheelPositions[] = {{-0.8f, 0.35f, 1.35f}, {0.8f, 0.35f, 1.35f}, {-0.8f, 0.35f, -1.35f},
                                     {0.8f, 0.35f, -1.35f}};

/// A police officer on foot: an AI of the character template carrying one weapon, which chases the
/// player and, when it dies, reports the kill.
engine::PrefabRef OfficerTemplate(const std::string& name, const OfficerKit& kit) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = name;
    // The kit is copied into the lambda, which runs long after the `kit` reference may have ended.
    prefab->build = [kit](GameObject& root) {
        root.tag = "Police";
        // The character's body: cars hit it, the tank crushes it, trigger volumes see it.
        auto& body = root.AddComponent<engine::CapsuleCollider>();
        // A capsule 1.8 high centred at 0.9 puts its lowest point at the root, so the officer's
        // feet are at the spawn height.
        body.center = {0.f, 0.9f, 0.f};
        body.radius = 0.4f;
        body.height = 1.8f;
        auto& ai = root.AddComponent<engine::AICharacter>();
        ai.kind = kit.kind;
        ai.faction = engine::AIFaction::Police;
        ai.targetTags = {"Player"};
        // Far enough to find the player from the farthest spawn (120 m out, then up to 120 m to the mesh).
        ai.detectionRange = 250.f;
        if (kit.melee)
            ai.meleeRange = kit.attackRange;
        else
            ai.shootRange = kit.attackRange;
        ai.attackDamage = kit.damage;
        // The AI and the weapon each have their own timing, so both are derived from one rate: 4
        // shots a second gives a cooldown of 0.25.
        ai.attackCooldown = 1.f / kit.fireRate;
        auto& items = root.AddComponent<engine::ItemManager>();
        auto& weapon = Child(kit.weaponName, root, {0.3f, 1.2f, 0.3f}).AddComponent<engine::WeaponItem>();
        weapon.itemName = kit.weaponName;
        weapon.gunKind = kit.gunKind;
        weapon.isMelee = kit.melee;
        weapon.damage = kit.damage;
        weapon.range = kit.range;
        weapon.fireRate = kit.fireRate;
        // Officers never reload from a supply or wait to draw, so one is ready to attack as soon
        // as it spawns.
        weapon.infiniteAmmo = true;
        weapon.equipTime = 0.f;
        items.startItem = &weapon;
        ai.items = &items;
        auto& destroyIt = root.AddComponent<DestroyIt>();
        destroyIt.AI = &ai;
        // Links death to the removal component, which was given this AI just above.
        ai.onDead.Add(engine::Delegate::Bind(&destroyIt, &DestroyIt::RemoveIt));
    };
    return prefab;
}

/// A car body on four wheels driven by the car physics component, `mass` kg.
engine::CarController& CarBody(GameObject& root, float mass) {
    // Expects a root without a Rigidbody, since it adds one.
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.mass = mass;
    body.drag = 0.01f;
    body.angularDrag = 0.05f;
    // The centre of mass lies below the middle of the box, 0.25 against 0.65, which makes the car
    // harder to tip over in turns.
    body.SetCenterOfMass({0.f, 0.25f, 0.f});
    Box(root, {1.8f, 0.7f, 4.3f}, {0.f, 0.65f, 0.f});
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        auto& wheel = Child(names[i], root, kWheelPositions[i]).AddComponent<engine::WheelCollider>();
        wheel.radius = kWheelRadius;
        wheel.mass = 20.f;
        wheel.suspensionDistance = 0.25f;
        wheel.suspensionSpring = {35000.f, 4500.f, 0.5f};
    }
    // The controller is added last, when the body and four wheels it drives are already in place.
    return root.AddComponent<engine::CarController>();
}

/// The police car: chases the player, pulls up next to a player who stands still and lets its two
/// officers out at `SP1` and `SP2`. Its handler marks it as a police car of the police list; wrecked,
/// it leaves a car wreck.
engine::PrefabRef PoliceCarTemplate(engine::PrefabRef firstOfficer, engine::PrefabRef secondOfficer,
                                    engine::PrefabRef wreck) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "PoliceCarMoold";
    // The three templates are captured by value, so the recipe keeps its own references after this
    // function returns.
    prefab->build = [firstOfficer, secondOfficer, wreck](GameObject& root) {
        GameObject& bodyObject = Child("Body", root);
        auto& renderer = bodyObject.AddComponent<engine::Renderer>();
        renderer.boundsHalfExtents = {0.9f, 0.75f, 2.2f};
        vehicle::SetLayers(&root, &bodyObject, layers::kTriggers, layers::kVehicle, "Vehicle");
        engine::CarController& car = CarBody(root, 1500.f);
        car.maxspeed = 160.f;
        auto& health = root.AddComponent<VehicleHealth>();
        health.maxHealth = health.health = 500.f;
        auto& handler = root.AddComponent<VechicleManager>();
        handler.controllerV3 = &car;
        // Repeats the mass given to CarBody; change both together.
        handler.BodyMass = 1500.f;
        handler.TrafficCar = false;
        handler.PoliceCar = true;
        handler.DestroyedBody = wreck;
        handler.myBody = &renderer;
        handler.Parent = &root;
        handler.HealthController = &health;
        handler.PoliceMan1 = firstOfficer;
        handler.PoliceMan2 = secondOfficer;
        // The spawn points lie 2 to either side, and the body is 0.9 wide from its centre, so
        // officers appear 1.1 clear of the doors.
        handler.SP1 = &Child("SP1", root, {-2.f, 0.2f, 0.5f});
        handler.SP2 = &Child("SP2", root, {2.f, 0.2f, 0.5f});
        handler.PlayerOutPosition = &Child("PlayerOutPosition", root, {-2.2f, 0.f, 0.f});
        handler.TrafficeWheels = &Child("TrafficeWheels", root);
        handler.QORWheels = &Child("QORWheels", root);
        // Both wheel holders exist, but the car starts with `TrafficeWheels` active and this one
        // off.
        handler.QORWheels->SetActive(false);
        GameObject& hit = Child("HitDamageObject", root);
        // Larger than the solid body box, by 0.2 on each side and 0.25 at each end, so it overlaps
        // things the body has not yet touched. It is switched off until needed.
        Box(hit, {2.2f, 1.2f, 4.8f}, {0.f, 0.65f, 0.f}, true);
        hit.SetActive(false);
        handler.HitDamageObject = &hit;
        handler.Smoke = &Child("Smoke", root);
        handler.Smoke->SetActive(false);
        health.onDead.Add(engine::Delegate::Bind(&handler, &VechicleManager::Dead));
        health.onDamaged.Add(engine::Delegate::Bind(&handler, &VechicleManager::HealthCheckForSmoke));
        AddMissionParts(root);
        auto& driver = root.AddComponent<PoliceCarDriver>();
        driver.navigationMode = engine::CarAINavigationMode::FollowTarget;
        driver.stopFollowDistance = 15.f;
        // The driver's limit is below the car's own 160, so a chasing police car does not use its
        // full speed.
        driver.maximumSpeed = 100.f;
    };
    return prefab;
}

/// A wheel of a wreck: a loose body that the wreck throws away.
GameObject& WreckWheel(const std::string& name, GameObject& wreck, glm::vec3 local) {
    GameObject& wheel = Child(name, wreck, local);
    // With a Rigidbody of its own the wheel moves separately from the shell, although it is the
    // shell's child.
    auto& body = wheel.AddComponent<engine::Rigidbody>();
    body.mass = 5.f;
    body.drag = 0.1f;
    auto& shape = wheel.AddComponent<engine::SphereCollider>();
    shape.radius = kWheelRadius;
    return wheel;
}

void WreckShell(GameObject& root, glm::vec3 size) {
    root.tag = "Wreck";
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.mass = 900.f;
    // The box starts 0.3 above the root whatever its height. For the car, 0.9 high, the centre is
    // 0.75 and the box spans 0.3 to 1.2.
    Box(root, size, {0.f, size.y * 0.5f + 0.3f, 0.f});
    root.AddComponent<engine::AudioSource>();
}

/// The street props that pay bounty when the player's vehicle runs them over: "StreetProp<i>" at the
/// side of every road, halfway along.
void BuildStreetProps(const CityData* city) {
    GameObject& root = Object("StreetProps");
    auto prop = [&root](const std::string& name, glm::vec3 at) {
        GameObject& o = Object(name, &root);
        o.tag = "Prop";
        o.transform().SetPosition(at);
        auto& body = o.AddComponent<engine::Rigidbody>();
        body.mass = 15.f;
        // The narrow box is the solid prop and the wider one a trigger reaching 0.4 past it on
        // each side, so a vehicle is noticed before it hits.
        Box(o, {0.4f, 1.2f, 0.4f}, {0.f, 0.6f, 0.f});
        Box(o, {1.2f, 1.4f, 1.2f}, {0.f, 0.7f, 0.f}, true);
        o.AddComponent<BreakableProps>();
    };
    if (!city) {
        // Without a city, four props stand in a row at x = 12, 16, 20 and 24.
        for (int i = 0; i < 4; ++i) prop("StreetProp" + std::to_string(i), {12.f + 4.f * i, 0.f, 20.f});
        return;
    }
    // Counts props placed, not roads, so skipped roads leave no gaps in the names.
    int index = 0;
    for (const CityRoad& road : city->roads) {
        // Besides bridges, this skips roads too short to have a direction: normalising a zero
        // vector would give an invalid position.
        if (road.bridge || road.Length() < 1.f) continue;
        const glm::vec2 along = glm::normalize(road.b - road.a);
        // Turns the road's direction by a right angle and goes 1 past the edge. A road from (0, 0)
        // to (100, 0) of width 10 gives a side of (0, -6) and a prop at (50, -6).
        const glm::vec2 side = glm::vec2(along.y, -along.x) * (road.width * 0.5f + 1.f);
        const glm::vec2 mid = (road.a + road.b) * 0.5f + side;
        // Roads are flat 2D data, so their second coordinate becomes z and the height comes from
        // the city's ground.
        prop("StreetProp" + std::to_string(index++), {mid.x, city->groundY, mid.y});
    }
}

/// An enemy car of a gang area that the player's car can ram to pieces.
void BuildEnemyCars(const CityData* city) {
    GameObject& root = Object("EnemyCars");
    auto enemyCar = [&root](const std::string& name, glm::vec3 at, float yaw) {
        GameObject& car = Object(name, &root);
        car.tag = "EnemyCar";
        car.transform().SetPositionAndRotation(at, Yaw(yaw));
        // The engine stays off at the start, since an enemy car stands parked as a target.
        CarBody(car, 1400.f).runEngineAtAwake = false;
        auto& health = car.AddComponent<EnemyCarhealth>();
        health.health = 100.f;
        health.Healthbar = &FillImage("Healthbar", &car, 1.f);
        health.Smoke = &Object("Smoke", &car, false);
        // The wreck is an inactive child of the car rather than a template, so it is already in
        // place when the car is destroyed.
        GameObject& wreck = Object("DestroyedBody", &car, false);
        wreck.tag = "Wreck";
        Box(wreck, {1.8f, 0.9f, 4.3f}, {0.f, 0.75f, 0.f});
        health.DestroyedBody = &wreck;
    };
    if (!city || city->gangAreas.empty()) {
        enemyCar("EnemyCar0", {30.f, 0.f, -30.f}, 0.f);
        return;
    }
    for (std::size_t i = 0; i < city->gangAreas.size(); ++i) {
        const CityGangArea& area = city->gangAreas[i];
        // Uses the first enemy's position if the gang area has one, otherwise the centre of the
        // area.
        const glm::vec3 at = area.enemies.empty() ? area.area.center : area.enemies.front().position;
        // Shifted by 4 on both axes so the car does not stand on the enemy: an anchor at x = 10, z
        // = 20 puts it at 14, 24. The anchor's height is ignored in favour of the ground.
        enemyCar("EnemyCar" + std::to_string(i), {at.x + 4.f, city->groundY, at.z + 4.f}, 0.f);
    }
}

}  // namespace

engine::PrefabRef CarWreckTemplate(const std::string& name) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = name;
    prefab->build = [](GameObject& root) {
        WreckShell(root, {1.8f, 0.9f, 4.3f});
        auto& wreck = root.AddComponent<Destroyedvehicle>();
        wreck.soundDsrty = "car_explosion";
        // Indices 1 and 3 are the positions with positive x, the right side; 0 and 2 below are the
        // left. Keeping the sides apart lets the wreck throw them differently.
        wreck.Rightwheels = {&WreckWheel("WheelFR", root, kWheelPositions[1]),
                             &WreckWheel("WheelRR", root, kWheelPositions[3])};
        wreck.LeftWheels = {&WreckWheel("WheelFL", root, kWheelPositions[0]),
                            &WreckWheel("WheelRL", root, kWheelPositions[2])};
    };
    return prefab;
}

engine::PrefabRef BikeWreckTemplate(const std::string& name) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = name;
    prefab->build = [](GameObject& root) {
        WreckShell(root, {0.5f, 0.8f, 1.9f});
        auto& wreck = root.AddComponent<DestroyedBike>();
        wreck.soundDsrty = "bike_explosion";
        // A bike has one wheel per field, so the front wheel takes `Rightwheels` and the rear
        // wheel `LeftWheels`.
        wreck.Rightwheels = &WreckWheel("FrontWheel", root, {0.f, 0.35f, 0.7f});
        wreck.LeftWheels = &WreckWheel("RearWheel", root, {0.f, 0.35f, -0.7f});
    };
    return prefab;
}

// Entry point for the police scene, filling the template fields of the manager and then placing
// props and enemy cars.
void BuildGameplayPolice(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    gm.PoliceMouldWithBat = OfficerTemplate("PoliceMouldWithBat", kBatOfficer);
    gm.PoliceMouldWithPistol = OfficerTemplate("PoliceMouldWithPistol", kPistolOfficer);
    gm.PoliceMouldWithAR = OfficerTemplate("PoliceMouldWithAR", kRifleOfficer);
    // Must follow the officer templates, because their current values are copied into the car's
    // recipe. Assigning a different officer to the manager later does not change who gets out of
    // the car.
    gm.PoliceCarMoold = PoliceCarTemplate(gm.PoliceMouldWithPistol, gm.PoliceMouldWithAR, CarWreckTemplate());
    // Sets every bit, so the mask excludes nothing.
    gm.nodeMask = ~0;
    gm.InstantiateTime = 2.f;
    // Each star flashes through its animator's "Animate" flag before the wanted level clears.
    for (const auto& star : gm.Stars)
        if (star && !star->gameObject().GetComponent<engine::Animator>()) star->gameObject().AddComponent<engine::Animator>();
    // The city may be null here and in the next call; both have a fallback layout.
    BuildStreetProps(ctx.city);
    BuildEnemyCars(ctx.city);
}

}  // namespace game::scenes
