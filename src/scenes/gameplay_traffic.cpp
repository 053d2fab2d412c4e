/*
 * Fills the scene with traffic: templates for cars and pedestrians, the network of paths and
 * junctions, and the trigger zones for parked vehicles. A traffic car starts as a normal
 * player-drivable city car; AddTrafficDriving then adds the path follower, the traffic control and
 * a second set of wheels. BuildTrafficNetwork creates the junction and node objects before linking
 * them by index, because a link may point forward. The manager and the spawner are set up even
 * without a city, while network and zones need one. The zones look vehicles up by name, so those
 * must already be in the scene.
 */
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/render.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_geometry.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/traffic_scene.hpp"
#include "scenes/wreck_templates.hpp"
#include "traffic/ai_movemet.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_car_control.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "traffic/ways_control.hpp"
#include "vehicles/throw_out_vehicle.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;

constexpr float kNodeRadius = 0.5f;
constexpr float kTrafficCruise = 2.5f;
// Layer n becomes bit 1u << n, and the combined bits go to the path follower's layerMask, next to
// its raycast point. Drop a layer here and objects on it fall outside the mask.
constexpr std::uint32_t kTrafficRayMask =
    (1u << layers::kDefault) | (1u << layers::kPlayer) | (1u << layers::kTriggers) | (1u << layers::kVehicle);
// A car that hits a pedestrian at speed kills it.
constexpr float kPedestrianHealth = 15.f;

// A slash separates levels when objects are looked up by path, so "North/Loop" becomes
// "North_Loop" as an object name. The argument is a copy: the city's own name is unchanged, and
// Node::parentPath keeps the form with slashes.
std::string PathObjectName(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

/// One lamp of a light post: off until its junction's phase lights it.
GameObject& Lamp(const std::string& name, GameObject& post, float height, glm::vec4 colour) {
    GameObject& lamp = Child(name, post, {0.f, height, 0.f}, false);
    auto& light = lamp.AddComponent<engine::Light>();
    light.kind = engine::Light::Kind::Point;
    light.color = colour;
    light.range = 4.f;
    return lamp;
}

// ---- templates ----

// Front right, front left, back right, back left.
constexpr std::array<glm::vec3, 4> kBenchWheels{
    glm::vec3{0.8f, 0.35f, 1.35f}, glm::vec3{-0.8f, 0.35f, 1.35f}, glm::vec3{0.8f, 0.35f, -1.35f},
    glm::vec3{-0.8f, 0.35f, -1.35f}};

/// Moves the player's wheel `name` under the player's wheel set and returns where it stands.
glm::vec3 PlayersWheel(GameObject& root, GameObject& playersSet, const char* name) {
    // The local position is read before the wheel changes parent, so it is measured from the car's
    // root, the frame AddTrafficDriving places its wheels from. A missing wheel yields the zero
    // vector instead of stopping the build.
    engine::Transform* t = root.transform().Find(name);
    if (!t) return glm::vec3(0.f);
    const glm::vec3 at = t->localPosition();
    t->SetParent(&playersSet.transform());
    return at;
}

engine::PrefabRef TrafficCarTemplate(const std::string& name, const std::string& model, const engine::PrefabRef& wreck) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = name;
    prefab->build = [model, wreck](GameObject& root) {
        VechicleManager& handler = BuildCityCar(root, "car", model, wreck);
        handler.TrafficCar = true;
        // The player's controller stays on the car but is switched off; otherwise it would work on
        // the same body as the traffic control.
        if (handler.controllerV3) handler.controllerV3->SetEnabled(false);
        // Half the car's length, which must agree with LookOf: a Van is 4.8 long and gives 2.4,
        // while the other models used for traffic are 4.3 long and give 2.15.
        const float frontZ = model == "Van" ? 2.4f : 2.15f;
        // The player's wheels wait with the player's wheel set until the player takes the car.
        GameObject& playersSet = handler.QORWheels ? *handler.QORWheels : Child("QORWheels", root, glm::vec3(0.f), false);
        // AddTrafficDriving reads this array as front right, front left, back right, back left,
        // whereas BuildCar makes the left wheel of each axle first. Keep this order, or the
        // traffic wheels end up on the wrong sides.
        const std::array<glm::vec3, 4> wheelAt{PlayersWheel(root, playersSet, "WheelFR"),
                                               PlayersWheel(root, playersSet, "WheelFL"),
                                               PlayersWheel(root, playersSet, "WheelRR"),
                                               PlayersWheel(root, playersSet, "WheelRL")};
        // This call adds the TrafficVehiclePathHandler that the GetComponent below looks for, so
        // it has to come first.
        TrafficCarControl& control = AddTrafficDriving(root, frontZ, wheelAt);
        handler.TrafficCarControl = &control;
        handler.TrafficVehiclePathHandler = root.GetComponent<TrafficVehiclePathHandler>();

        auto& despawn = root.AddComponent<ThrowOutVehicle>();
        despawn.vehicle = true;
        despawn.myRoot = &root;
        despawn.myBody = handler.myBody;

        auto& figure = root.AddComponent<TrafficVehicleComponents>();
        figure.sitPoint = &Child("sitPoint", root, {-0.4f, 0.9f, 0.2f});
        figure.handleTrigger = &Child("handleTrigger", root, {-2.f, 0.5f, 0.2f});
        figure.door = &Child("door", root, {-0.9f, 0.8f, 0.2f});
        // The driver shares the position of sitPoint. Its body is kinematic and its capsule
        // disabled, so while seated it is neither moved by forces nor pushed out of the car's own
        // collider.
        GameObject& driver = Child("driver", root, {-0.4f, 0.9f, 0.2f});
        driver.AddComponent<engine::Rigidbody>().isKinematic = true;
        auto& capsule = driver.AddComponent<engine::CapsuleCollider>();
        capsule.radius = 0.3f;
        capsule.height = 1.7f;
        capsule.SetEnabled(false);
        driver.AddComponent<engine::AudioSource>();
        figure.driver = &driver;
        figure.deathSoundClips = {"driver_scream1", "driver_scream2"};
    };
    return prefab;
}

engine::PrefabRef PedestrianTemplate(int look) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "Pedestrian";
    prefab->build = [look](GameObject& root) {
        root.tag = "Human";
        auto& ai = root.AddComponent<engine::AICharacter>();
        ai.kind = engine::AIKind::Walker;
        ai.faction = engine::AIFaction::Civilian;
        ai.searchOnStart = false;
        ai.targetTags.clear();
        ai.maxHealth = kPedestrianHealth;
        ai.health = kPedestrianHealth;
        ai.areaMask = 1 << kCityAreaWalkable;
        auto& body = root.AddComponent<engine::CapsuleCollider>();
        body.radius = ai.capsuleRadius;
        body.height = ai.capsuleHeight;
        body.center = {0.f, ai.capsuleHeight * 0.5f, 0.f};
        GameObject& model = Child("Body", root);
        auto& renderer = model.AddComponent<engine::Renderer>();
        renderer.boundsHalfExtents = {0.35f, 0.9f, 0.35f};
        renderer.material.name = "Pedestrian" + std::to_string(look + 1);
        auto& despawn = root.AddComponent<ThrowOutVehicle>();
        despawn.human = true;
        despawn.myRoot = &root;
        despawn.myBody = &renderer;
        root.AddComponent<AiMovemet>();
        ai.onDead.Add(engine::Delegate::Bind(&despawn, &ThrowOutVehicle::DestroyAi));
    };
    return prefab;
}

// ---- the parked vehicles' zones ----

void BuildVehicleZones(GameplayContext& ctx) {
    GameObject* parent = ctx.gm.EnvVehicles.get();
    // The zones are reached as `EnvVehicles/<area>`.
    if (parent) parent->transform().SetParent(nullptr);
    for (const CityVehicleZone& zone : ctx.city->vehicleZones) {
        const std::string& path = zone.area.name;
        // Only the first part is cut off: "EnvVehicles/Harbour/East" keeps "Harbour/East", and a
        // name without a slash is used whole.
        const std::size_t slash = path.find('/');
        GameObject& o = Object(slash == std::string::npos ? path : path.substr(slash + 1), parent);
        o.transform().SetPositionAndRotation(zone.area.center, Yaw(zone.area.yaw));
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = zone.area.size;
        box.isTrigger = true;
        auto& trigger = o.AddComponent<TriggerEnvVehicles>();
        for (const std::string& name : zone.vehicles) {
            // Names that match no object are skipped, so the parked vehicles have to be built
            // before the zones. Run the other way round, the zones would stay empty and the
            // vehicles active.
            GameObject* vehicle = engine::Engine::Current().FindObject(name);
            if (!vehicle) continue;
            trigger.Vehicles.push_back(vehicle);
            // The player starts outside every zone.
            vehicle->SetActive(false);
        }
    }
}

}  // namespace

void BuildTrafficNetwork(const CityData& city) {
    const CityTraffic& traffic = city.traffic;
    GameObject& junctionsRoot = Object("Junctions");
    // Both vectors run parallel to traffic.junctions, so the index in a link or a light post finds
    // the junction's object and its control directly.
    std::vector<GameObject*> junctions;
    std::vector<WaysControl*> controls;
    for (const CityJunction& j : traffic.junctions) {
        GameObject& o = Object(j.name, &junctionsRoot);
        o.transform().SetPosition(j.position);
        auto& control = o.AddComponent<WaysControl>();
        control.ways = j.ways;
        control.TCActive = j.lights;
        control.trafficNumbers = j.phases;
        if (control.trafficNumbers.empty()) control.trafficNumbers = {0, 0, 0};
        control.TrafficWays = j.lights ? static_cast<int>(j.phases.size()) : 2;
        control.TrafficTime = j.greenTime;
        junctions.push_back(&o);
        controls.push_back(&control);
    }

    GameObject& waypointsRoot = Object("Waypoints");
    // Sized in advance because the paths fill it by node index, not in order. An entry that no
    // path names stays null, and the linking loop below dereferences every entry, so the city data
    // must put each node on a path.
    std::vector<GameObject*> nodes(traffic.nodes.size(), nullptr);
    for (const CityPath& path : traffic.paths) {
        GameObject& pathObject = Object(PathObjectName(path.name), &waypointsRoot);
        pathObject.AddComponent<VehiclePath>();
        for (int index : path.nodes) {
            const CityNode& node = traffic.nodes[static_cast<std::size_t>(index)];
            GameObject& o = Object(node.Name(), &pathObject);
            // This layer is what the spawner's nodeMask selects. The trigger sphere gives a
            // physics query something to find without cars bumping into it.
            o.layer = kTrafficNodeLayer;
            o.transform().SetPosition(node.position);
            auto& sphere = o.AddComponent<engine::SphereCollider>();
            sphere.radius = kNodeRadius;
            sphere.isTrigger = true;
            nodes[static_cast<std::size_t>(index)] = &o;
        }
    }
    auto linked = [&](const CityLink& link) -> GameObject* {
        if (link.IsNode()) return nodes[static_cast<std::size_t>(link.index)];
        if (link.IsJunction()) return junctions[static_cast<std::size_t>(link.index)];
        return nullptr;
    };
    for (std::size_t i = 0; i < traffic.nodes.size(); ++i) {
        const CityNode& data = traffic.nodes[i];
        auto& node = nodes[i]->AddComponent<Node>();
        node.previousNode = linked(data.previous);
        node.nextNode = linked(data.next);
        node.widthDistance = data.widthDistance;
        node.parentPath = traffic.paths[static_cast<std::size_t>(data.path)].name;
    }
    for (std::size_t ji = 0; ji < traffic.junctions.size(); ++ji) {
        const CityJunction& j = traffic.junctions[ji];
        WaysControl& control = *controls[ji];
        // WaysControl has four named ways rather than a list, so slots past the fourth are
        // ignored. With two slots, just way1 and way2 are assigned.
        for (std::size_t k = 0; k < j.slots.size() && k < 4; ++k) {
            GameObject* way = nodes[static_cast<std::size_t>(j.slots[k].node)];
            const int mode = j.slots[k].mode;
            switch (k) {
                case 0: control.way1 = way, control.way1Mode = mode; break;
                case 1: control.way2 = way, control.way2Mode = mode; break;
                case 2: control.way3 = way, control.way3Mode = mode; break;
                default: control.way4 = way, control.way4Mode = mode; break;
            }
        }
    }
    for (const CityLightPost& post : traffic.lights) {
        GameObject* junction = junctions[static_cast<std::size_t>(post.junction)];
        const std::size_t slash = post.name.find('/');
        GameObject& o = Object(slash == std::string::npos ? post.name : post.name.substr(slash + 1), junction);
        o.transform().SetPositionAndRotation(post.position, Yaw(post.yaw));
        auto& light = o.AddComponent<TrafficLight>();
        const CityJunction& j = traffic.junctions[static_cast<std::size_t>(post.junction)];
        // A post whose slot lies outside the junction's slots, such as -1, still gets its lamps
        // but no currentNode.
        if (post.slot >= 0 && post.slot < static_cast<int>(j.slots.size()))
            light.currentNode = nodes[static_cast<std::size_t>(j.slots[static_cast<std::size_t>(post.slot)].node)];
        light.redLight = &Lamp("redLight", o, 3.2f, {1.f, 0.f, 0.f, 1.f});
        light.yellowLight = &Lamp("yellowLight", o, 2.9f, {1.f, 0.8f, 0.f, 1.f});
        light.greenLight = &Lamp("greenLight", o, 2.6f, {0.f, 1.f, 0.f, 1.f});
    }
}

// Shared by the traffic templates and the bench car. The wheelAt entries are front right, front
// left, back right, back left in the root's frame, and frontZ is the distance from the root to the
// front bumper.
TrafficCarControl& AddTrafficDriving(GameObject& root, float frontZ, const std::array<glm::vec3, 4>& wheelAt) {
    auto& follower = root.AddComponent<TrafficVehiclePathHandler>();
    follower.vehicleStatus = VehicleStatus::AI;
    follower.forwardSpeed = kTrafficCruise;
    follower.layerMask = kTrafficRayMask;
    // Starts 0.2 ahead of the bumper, at 2.35 for a car 4.3 long. The mask includes the vehicle
    // layer, so a ray from further back could meet the car's own parts.
    follower.raycastPoint = &Child("raycastPoint", root, {0.f, 0.7f, frontZ + 0.2f});

    auto& control = root.AddComponent<TrafficCarControl>();
    ConnectWheel& c = control.carWheels.wheels;
    // The traffic wheels are a set of their own: the car handler swaps them for the player's when the
    // player takes the car.
    engine::Transform* existing = root.transform().Find("TrafficeWheels");
    // A car from BuildCar already has this object and its handler points at it, so it must be
    // reused: wheels under a second set would miss the swap. The bench car has none and gets one
    // here.
    GameObject& set = existing ? existing->gameObject() : Child("TrafficeWheels", root);
    auto wheel = [&](const char* collider, const char* mesh, glm::vec3 at, engine::Ref<engine::WheelCollider>& col,
                     engine::Ref<GameObject>& drawn) {
        col = &Child(collider, set, at).AddComponent<engine::WheelCollider>();
        drawn = &Child(mesh, set, at);
    };
    wheel("FrontRightCollider", "frontRight", wheelAt[0], c.FrontRightCollider, c.frontRight);
    wheel("frontLeftCollider", "frontLeft", wheelAt[1], c.frontLeftCollider, c.frontLeft);
    wheel("backRightCollider", "backRight", wheelAt[2], c.backRightCollider, c.backRight);
    wheel("backLeftCollider", "backLeft", wheelAt[3], c.backLeftCollider, c.backLeft);
    control.carSetting.carSteer = &Child("carSteer", root, {-0.4f, 1.f, 0.6f});
    GameObject& sounds = Child("carSounds", root);
    // The loop flag also decides whether a sound starts by itself: the engine does, while crash
    // and horn wait until something plays them.
    auto sound = [&](const char* name, const char* clip, bool loop) {
        auto& source = Child(name, sounds).AddComponent<engine::AudioSource>();
        source.clip = clip;
        source.loop = loop;
        source.playOnAwake = loop;
        return &source;
    };
    control.carSounds.IdleEngine = sound("IdleEngine", "traffic_engine", true);
    control.carSounds.crash = sound("crash", "car_crash", false);
    control.carSounds.horn = sound("horn", "car_horn", false);
    return control;
}

engine::PrefabRef BenchTrafficCarTemplate() {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "BenchTrafficCar";
    prefab->build = [](GameObject& root) {
        vehicle::SetLayers(&root, nullptr, layers::kTriggers, layers::kVehicle, "Vehicle");
        auto& body = root.AddComponent<engine::Rigidbody>();
        body.mass = 1350.f;
        body.drag = 0.01f;
        body.angularDrag = 0.05f;
        auto& box = root.AddComponent<engine::BoxCollider>();
        // These are the numbers BuildCar works out for a Sedan: 1.4 * 0.5 = 0.7 high, centred at
        // 1.4 * 0.25 + 0.4 = 0.75. If the Sedan changes there, change this box too, or the bench
        // car no longer matches real traffic.
        box.size = {1.8f, 0.7f, 4.3f};
        box.center = {0.f, 0.75f, 0.f};
        AddTrafficDriving(root, 2.15f, kBenchWheels);
    };
    return prefab;
}

void BuildGameplayTraffic(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    if (GameObject* character = gm.Character.get()) {
        character->layer = layers::kPlayer;
        // The trigger sensor that walks with the character is what the city's volumes see of him.
        if (engine::Transform* sensor = character->transform().Find("PlayerSensor"))
            sensor->gameObject().layer = layers::kPlayer;
    }

    // The police car spawner searches the waypoints' layer only, like the traffic spawner.
    gm.nodeMask = 1 << kTrafficNodeLayer;

    GameObject& root = Object("TrafficManager");
    auto& manager = root.AddComponent<TrafficManager>();
    const engine::PrefabRef wreck = CarWreckTemplate();
    manager.TrafficMould = {TrafficCarTemplate("Saloon", "Sedan", wreck), TrafficCarTemplate("Hatchback", "Hatchback", wreck),
                            TrafficCarTemplate("Taxi", "Taxi", wreck), TrafficCarTemplate("Van", "Van", wreck)};
    for (int look = 0; look < 4; ++look) manager.NPCMould.push_back(PedestrianTemplate(look));

    GameObject* group = gm.TrafficTransform.get();
    GameObject& spawnerObject = Object("SpawnTraffic", group);
    // The spawner starts where the character stands; without a character it keeps the position it
    // was created with.
    if (gm.Character) spawnerObject.transform().SetPosition(gm.Character->transform().position());
    auto& spawner = spawnerObject.AddComponent<SpawnTraffic>();
    spawner.nodeMask = 1u << kTrafficNodeLayer;

    if (!ctx.city) return;
    BuildTrafficNetwork(*ctx.city);
    BuildVehicleZones(ctx);
}

}  // namespace game::scenes
