/*
 * Builds the vehicles the player can use, with the cameras, canvases and exit buttons that go with
 * them. BuildGameplayVehicles fixes the order: the presentation functions store rigs and panels in
 * GameManager first, and the vehicle builders then read them. BuildCar is the common path for the
 * player's car, parked cars, offers, the reward car and, through BuildCityCar, traffic; LookOf
 * supplies its mass and proportions. The health of cars and helicopters reports damage and death
 * to their handlers through bound delegates. Without a city the builders fall back to fixed
 * positions on a flat ground.
 */
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_rest.hpp"
#include "core/game_manager.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/event.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/hud_navigation.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/render.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/wreck_templates.hpp"
#include "missions/triggershandler.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_common.hpp"
#include "vehicles/vehicle_entry.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;
using GO = GameManager::GO;

constexpr glm::quat kIdentity{1.f, 0.f, 0.f, 0.f};
// The model list in OfferedVehicleTemplate and the loops in BuildVehicleOffers both run to this
// count, so raising it needs another model name as well.
constexpr int kVehicleOfferCount = 5;
// The delivery point of offered vehicles, in the starting character's frame (x right, z forward).
constexpr glm::vec3 kDeliveryOffset{3.5f, 0.f, 4.f};

/// Where the vehicles stand when the scene has no city: a flat patch next to the origin.
constexpr glm::vec3 kFallbackCar{10.f, 0.f, 10.f};
constexpr glm::vec3 kFallbackBus{20.f, 0.f, 10.f};
constexpr glm::vec3 kFallbackBike{30.f, 0.f, 10.f};
constexpr glm::vec3 kFallbackHeli{10.f, 0.f, 40.f};
constexpr glm::vec3 kFallbackTank{40.f, 0.f, 40.f};
constexpr glm::vec3 kFallbackBoat{0.f, -1.f, -60.f};
constexpr glm::vec3 kFallbackRewardCar{-10.f, 0.f, 10.f};
// The reward-based car stands in the harbour car park, across the lane from the parked cars.
constexpr glm::vec3 kRewardCarOffset{-8.f, 0.f, 0.f};

// Reuses a camera already on the object, so calling this twice does not leave two cameras there.
engine::Camera& CameraOn(GameObject& o) {
    auto* camera = o.GetComponent<engine::Camera>();
    return camera ? *camera : o.AddComponent<engine::Camera>();
}

/// The vehicle's own minimap view and marker, both off until the player gets in.
void Minimap(GameObject& vehicle, const char* icon) {
    GameObject& view = Child("MinimapCamera", vehicle);
    view.AddComponent<engine::MinimapCamera>().SetEnabled(false);
    auto& marker = vehicle.AddComponent<engine::MinimapItem>();
    marker.icon = icon;
    marker.priority = 10;
    marker.SetEnabled(false);
}

/// A visible body: a child carrying the renderer the handlers read (position, layer, brake lights).
engine::Renderer& BodyRenderer(GameObject& vehicle, glm::vec3 halfExtents, int layer) {
    GameObject& body = Child("Body", vehicle);
    body.layer = layer;
    auto& renderer = body.AddComponent<engine::Renderer>();
    renderer.boundsHalfExtents = halfExtents;
    return renderer;
}

VehicleHealth& Health(GameObject& vehicle, float health) {
    auto& holder = vehicle.AddComponent<VehicleHealth>();
    holder.maxHealth = holder.health = health;
    return holder;
}

/// How a car of the city is built.
struct CarLook {
    // The defaults describe a Sedan, and LookOf overwrites just what differs. BuildCar measures
    // wheelBase and track from the car's centre, so they are half the usual figures: 1.35 puts the
    // axles 2.7 apart.
    std::string model = "Sedan";
    float mass = 1350.f;
    glm::vec3 size{1.8f, 1.4f, 4.3f};
    float wheelBase = 1.35f;
    float track = 0.8f;
    bool bus = false;
};

// The kind is tested first, so a bus takes bus proportions whatever its model. A model without a
// branch, such as Taxi, keeps the Sedan's numbers under its own name, and an empty model is named
// Sedan.
CarLook LookOf(std::string_view kind, std::string_view model) {
    CarLook look;
    look.model = std::string(model.empty() ? "Sedan" : model);
    if (kind == "bus") {
        look.mass = 9000.f;
        look.size = {2.5f, 3.f, 11.f};
        look.wheelBase = 4.f;
        look.track = 1.1f;
        look.bus = true;
    } else if (model == "Van" || model == "Pickup" || model == "Suv") {
        look.mass = 1900.f;
        look.size = {2.f, 1.9f, 4.8f};
        look.wheelBase = 1.5f;
        look.track = 0.85f;
    } else if (model == "SportsCar" || model == "Muscle") {
        look.mass = 1300.f;
        look.size = {1.9f, 1.2f, 4.4f};
    }
    return look;
}

/// Makes `root` a car of the car physics component that the player can drive: body and wheels, health,
/// minimap view and marker, and the car handler with its exit point, wheel sets, smoke and hit trigger.
VechicleManager& BuildCar(GameObject& root, const CarLook& look, const engine::PrefabRef& wreck) {
    vehicle::SetLayers(&root, nullptr, layers::kTriggers, layers::kVehicle, "Vehicle");
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.mass = look.mass;
    body.drag = 0.01f;
    body.angularDrag = 0.05f;
    // Lies at 0.25, below the collider's underside at 0.4; a low centre of mass helps keep the car
    // from tipping over in turns.
    body.SetCenterOfMass({0.f, 0.25f, 0.f});
    // The solid box has half the car's height and starts 0.4 above the root, which leaves the
    // wheels to carry the car. A Sedan of height 1.4 gets a box of 0.7 centred at 0.75, from 0.4
    // to 1.1; a bus of height 3 gets 1.5 centred at 1.15, from 0.4 to 1.9.
    Box(root, {look.size.x, look.size.y * 0.5f, look.size.z}, {0.f, look.size.y * 0.25f + 0.4f, 0.f});
    // Names and positions share one order, which the wheel mesh loop further down relies on too.
    // The traffic template finds these children by name, so renaming one here would leave its
    // traffic wheel at the car's origin.
    const char* wheelNames[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const glm::vec3 wheelAt[] = {{-look.track, 0.35f, look.wheelBase},
                                 {look.track, 0.35f, look.wheelBase},
                                 {-look.track, 0.35f, -look.wheelBase},
                                 {look.track, 0.35f, -look.wheelBase}};
    for (int i = 0; i < 4; ++i) {
        auto& wheel = Child(wheelNames[i], root, wheelAt[i]).AddComponent<engine::WheelCollider>();
        wheel.radius = 0.35f;
        wheel.mass = 20.f;
        wheel.suspensionDistance = 0.25f;
        // The first two values grow with the mass, so light and heavy cars settle alike: 1350
        // gives 35100 and 4455, the bus's 9000 gives 234000 and 29700.
        wheel.suspensionSpring = {look.mass * 26.f, look.mass * 3.3f, 0.5f};
    }
    auto& car = root.AddComponent<engine::CarController>();
    car.runEngineAtAwake = false;
    if (look.bus) {
        car.maxspeed = 90.f;
        car.engineTorque = 900.f;
    }
    engine::Renderer& renderer = BodyRenderer(root, look.size * 0.5f, layers::kVehicle);
    renderer.material.name = look.model;
    VehicleHealth& health = Health(root, 500.f);
    Minimap(root, look.bus ? "bus" : "car");

    auto& handler = root.AddComponent<VechicleManager>();
    handler.controllerV3 = &car;
    handler.BodyMass = look.mass;
    handler.IsBus = look.bus;
    // The bus gets the larger distance because it is 11 long against 4.3 for a Sedan.
    // BuildPlayerCar replaces both Distance and Height after BuildCar returns.
    handler.Distance = look.bus ? 11.f : 6.f;
    handler.Height = look.bus ? 4.f : 2.f;
    handler.TrafficCar = false;
    handler.Parent = &root;
    handler.myBody = &renderer;
    handler.HealthController = &health;
    handler.DestroyedBody = wreck;
    handler.Sounds = &Child("Sounds", root);
    handler.Sounds->AddComponent<engine::AudioSource>().clip = "car_idle";
    // Negative x is the left side. Half the width plus 1.2 puts the player clear of the body: 2.1
    // from the centre of a Sedan, 2.45 for a bus.
    handler.PlayerOutPosition = &Child("PlayerOutPosition", root, {-(look.size.x * 0.5f + 1.2f), 0.f, 0.f});
    // Left empty here. AddTrafficDriving looks this child up by name and fills it with the traffic
    // wheels, so the two names must stay the same.
    handler.TrafficeWheels = &Child("TrafficeWheels", root);
    GameObject& qorWheels = Child("QORWheels", root, glm::vec3(0.f), false);
    handler.QORWheels = &qorWheels;
    for (int i = 0; i < 4; ++i) handler.WheelsMesh.push_back(&Child(std::string(wheelNames[i]) + "Mesh", qorWheels, wheelAt[i]));
    GameObject& hit = Child("HitDamageObject", root, glm::vec3(0.f), false);
    // Reaches 0.2 beyond the body on each side and 0.25 at either end, so this trigger meets an
    // obstacle before the solid box does. Its object stays inactive until something switches it
    // on.
    Box(hit, {look.size.x + 0.4f, look.size.y, look.size.z + 0.5f}, {0.f, look.size.y * 0.5f, 0.f}, true);
    handler.HitDamageObject = &hit;
    handler.Smoke = &Child("Smoke", root, {0.f, look.size.y, look.size.z * 0.4f}, false);
    handler.Nitroparticle = &Child("Nitroparticle", root, {0.f, 0.4f, -look.size.z * 0.5f}, false);
    // The events are bound after the handler's fields are filled in, so no damage reaches a
    // handler without its smoke or wreck.
    health.onDead.Add(engine::Delegate::Bind(&handler, &VechicleManager::Dead));
    health.onDamaged.Add(engine::Delegate::Bind(&handler, &VechicleManager::HealthCheckForSmoke));
    AddCarPickupParts(root, renderer.gameObject(), look.size);
    AddMissionParts(root);
    return handler;
}

GameObject& PlacedObject(const std::string& name, GameObject* parent, glm::vec3 at, float yaw) {
    GameObject& o = Object(name, parent);
    o.transform().SetPositionAndRotation(at, Yaw(yaw));
    return o;
}

/// The object for a city name such as "Parking/Downtown/Car1": the last part under groups named by the
/// others, so scripts reach it by the same path.
GameObject& ObjectAtPath(const std::string& path, glm::vec3 at, float yaw) {
    // Considers parentless objects only, so a nested object that happens to share the group's name
    // is not taken for the top group.
    auto root = [](const std::string& name) -> GameObject* {
        for (GameObject* o : engine::Engine::Current().activeScene().Objects())
            if (!o->transform().parent() && o->name == name) return o;
        return nullptr;
    };
    GameObject* parent = nullptr;
    std::size_t start = 0;
    // Traced for "Parking/Downtown/Car1": the slash at 7 gives "Parking" and start 8, the slash at
    // 16 gives "Downtown" and start 17, and the remaining "Car1" is made after the loop. Existing
    // groups are reused, so a second car of the same lot lands beside the first.
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        const std::string group = path.substr(start, slash - start);
        GameObject* existing = nullptr;
        if (parent) {
            if (engine::Transform* t = parent->transform().Find(group)) existing = &t->gameObject();
        } else {
            existing = root(group);
        }
        parent = existing ? existing : &Object(group, parent);
        start = slash + 1;
    }
    // The last part is created without a lookup, so the same path used twice gives two siblings
    // with one name.
    GameObject& o = Object(path.substr(start), parent);
    o.transform().SetPositionAndRotation(at, Yaw(yaw));
    return o;
}

// ---- the controller's cameras, canvases and exit buttons ----

void BuildCarPresentation(GameManager& gm) {
    if (GameObject* rig = gm.Vehicle_Camera.get()) {
        auto& camera = rig->AddComponent<engine::CarCamera>();
        camera.distance = 6.f;
        camera.height = 2.f;
    }
    if (GameObject* canvas = gm.Vehicles_Canves.get()) {
        if (gm.ControlReset) ButtonFor("ExitFromCar", canvas, gm.ControlReset.get(), &ControlRest::ExitFromCar);
        auto& controls = canvas->AddComponent<engine::CarTouchControls>();
        // The controls already hang under the canvas and are found by name; a missing one leaves
        // its pointer null and the rest still work.
        auto control = [canvas](const char* name) -> engine::TouchControl* {
            engine::Transform* t = canvas->transform().Find(name);
            return t ? t->gameObject().GetComponent<engine::TouchControl>() : nullptr;
        };
        controls.gasPedal = control("RaceBtn");
        controls.brakePedal = control("Brake");
        controls.leftArrow = control("SteerLeft");
        controls.rightArrow = control("SteerRight");
        controls.handbrakeButton = control("HandBrake");
        // The settings are shared by the car physics as a whole, so these controls are not tied to
        // any one car built later.
        engine::CarPhysics::Settings().touchControls = &controls;
    }
    if (GameObject* rig = gm.Bike_Camera.get()) rig->AddComponent<FuelGatedBikeCamera>();
    // The exit button captures a Ref and tests it at the click, so a click does nothing once the
    // manager is gone.
    engine::Ref<GameManager> g(&gm);
    if (GameObject* canvas = gm.Bike_Canvas.get()) ButtonWith("ExitBike", canvas, [g] {
            if (g) g->ExitBike(false);
        });
}

void BuildHeliPresentation(GameManager& gm) {
    engine::Ref<GameManager> g(&gm);
    // The whole rig starts inactive, so the camera under it needs no switch of its own. The tank
    // does the reverse: its rig is active and its camera disabled.
    GameObject& rig = Object("HeliCamera", nullptr, false);
    gm.HeliCamera = &rig;
    gm.HeliCameraTarget = &rig.AddComponent<engine::HelicopterCamera>();
    CameraOn(Child("HeliCam", rig));
    GameObject& controls = Panel("HeliControl");
    gm.HeliControl = &controls;
    ButtonWith("ExitHeli", &controls, [g] {
        if (g) g->ExitHeli(false);
    });
}

/// The tank camera rig: the tank component's camera behaviour, and under it `TankInnerCam` with the
/// camera (off until the player drives the tank).
void BuildTankPresentation(GameManager& gm) {
    engine::Ref<GameManager> g(&gm);
    GameObject& rig = Object("ZYTCam");
    rig.AddComponent<engine::TankCamera>();
    gm.ZYTCam = &rig;
    GameObject& inner = Child("TankInnerCam", rig);
    // The tank's turret takes its aim from this object, so it must exist before BuildTankVehicle
    // copies the pointer.
    gm.TankInnerCam = &inner;
    CameraOn(inner).SetEnabled(false);
    GameObject& canvas = Panel("ZYTCanvas");
    gm.ZYTCanvas = &canvas;
    ButtonWith("ExitTank", &canvas, [g] {
        if (g) g->ExitTank(false);
    });
    Child("TankJoystick", canvas).AddComponent<engine::TouchJoystick>();
    auto& fire = Child("TankFire", canvas).AddComponent<engine::Button>();
    // The tank is looked up at the click rather than captured, because it is built after this
    // button. Until then, or without a turret component, a press does nothing.
    fire.onClick.AddSceneBinding([g] {
        if (g && g->Tank)
            if (auto* gun = g->Tank->GetComponent<engine::TankTurret>()) gun->FireButton();
    });
}

/// The boat camera rig `Camera11` (a vehicle follow camera) with `BoatCam`'s camera under it, and the
/// boat's touch controls.
void BuildBoatPresentation(GameManager& gm) {
    GameObject& rig = Object("Camera11", nullptr, false);
    auto& follow = rig.AddComponent<engine::VehicleFollowCamera>();
    follow.distance = 9.f;
    follow.height = 3.f;
    gm.Camera11 = &rig;
    GameObject& cam = Child("BoatCam", rig);
    CameraOn(cam);
    gm.BoatCam = &cam;
    GameObject& ui = Panel("BoatUi");
    gm.BoatUi = &ui;
    ButtonFor("ExitBoat", &ui, &gm, &GameManager::ExitBoat);
    // BuildBoat finds these children again by the same four names, so a rename has to happen in
    // both places.
    for (const char* name : {"BoatForward", "BoatBackward", "BoatLeft", "BoatRight"})
        Child(name, ui).AddComponent<engine::TouchControl>();
}

// Null comes back for an empty panel, an unknown name or a child without a touch control. The boat
// stores that null as it is, so an absent button does not stop it from being built.
engine::TouchControl* UiControl(const GO& panel, const char* name) {
    engine::Transform* t = panel ? panel->transform().Find(name) : nullptr;
    return t ? t->gameObject().GetComponent<engine::TouchControl>() : nullptr;
}

// ---- the vehicles ----

void BuildParkedCars(GameplayContext& ctx, const engine::PrefabRef& wreck) {
    if (!ctx.city) {
        BuildCar(PlacedObject("ParkedCar", nullptr, kFallbackCar, 0.f), LookOf("car", "Sedan"), wreck);
        BuildCar(PlacedObject("ParkedBus", nullptr, kFallbackBus, 0.f), LookOf("bus", "CityBus"), wreck);
        return;
    }
    // Other kinds in the list are passed over here: bikes, helicopters and boats have loops of
    // their own over the same list, and the tank is found by its name.
    for (const CityVehicle& v : ctx.city->vehicles)
        if (v.kind == "car" || v.kind == "bus")
            BuildCar(ObjectAtPath(v.name, v.position, v.yaw), LookOf(v.kind, v.model), wreck);
}

/// A motorbike as far as getting on and off goes: the motorbike kit's control on two wheels, the rider
/// model (hidden until someone rides), the minimap view and marker.
void BuildMotorbike(GameObject& root, const std::string& model, float fuel) {
    vehicle::SetLayers(&root, nullptr, layers::kTriggers, layers::kVehicle, "Vehicle");
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.mass = 220.f;
    body.drag = 0.02f;
    body.SetCenterOfMass({0.f, 0.35f, 0.f});
    Box(root, {0.4f, 0.6f, 1.8f}, {0.f, 0.8f, 0.f});
    // The sign of z picks the name: 0.7 is the front wheel, -0.7 the rear, both on the centre
    // line.
    for (float z : {0.7f, -0.7f}) {
        auto& wheel = Child(z > 0.f ? "FrontWheel" : "RearWheel", root, {0.f, 0.45f, z}).AddComponent<engine::WheelCollider>();
        wheel.radius = 0.33f;
        wheel.mass = 12.f;
        wheel.suspensionDistance = 0.2f;
        wheel.suspensionSpring = {20000.f, 2000.f, 0.5f};
    }
    root.AddComponent<engine::BikeControl>();
    BodyRenderer(root, {0.3f, 0.6f, 1.f}, layers::kVehicle);
    Child("BikeCharacter", root, {0.f, 0.9f, -0.1f}, false);
    Child("PlayerOutPosition", root, {-1.2f, 0.f, 0.f});
    Minimap(root, "bike");
    // Comes last, when body, wheels and the named children are in place. BikeCharacter and
    // PlayerOutPosition are not stored in any field here, so their names are the way to reach
    // them.
    AddMotorbikeParts(root, model, fuel);
}

void BuildMotorbikes(GameplayContext& ctx) {
    if (!ctx.city) {
        BuildMotorbike(PlacedObject("ParkedBike", nullptr, kFallbackBike, 0.f), "Scooter", 100.f);
        return;
    }
    // The harbour's motorbike stands with an empty tank.
    for (const CityVehicle& v : ctx.city->vehicles)
        if (v.kind == "bike")
            BuildMotorbike(ObjectAtPath(v.name, v.position, v.yaw), v.model, v.name == "Parking/Harbour/Bike1" ? 0.f : 100.f);
}

engine::PrefabRef HeliWreckTemplate() {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "HeliWreck";
    prefab->build = [](GameObject& root) {
        root.tag = "Wreck";
        auto& body = root.AddComponent<engine::Rigidbody>();
        body.mass = 1200.f;
        Box(root, {2.f, 1.8f, 7.f}, {0.f, 0.9f, 0.f});
        root.AddComponent<engine::AudioSource>().clip = "heli_explosion";
    };
    return prefab;
}

/// A helicopter: the helicopter component on a body whose collider is tagged "Heli" (the water and the
/// props tell it by that tag), its health, exit point, smoke, HUD marker and minimap.
void BuildHelicopter(GameObject& root, const engine::PrefabRef& wreck) {
    vehicle::SetLayers(&root, nullptr, layers::kTriggers, layers::kVehicle, "Vehicle");
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.mass = 1500.f;
    body.drag = 0.5f;
    body.angularDrag = 2.f;
    GameObject& hull = Child("HeliBody", root);
    hull.tag = "Heli";
    hull.layer = layers::kVehicle;
    Box(hull, {2.f, 2.f, 6.f}, {0.f, 1.f, 0.f});
    auto& renderer = hull.AddComponent<engine::Renderer>();
    renderer.boundsHalfExtents = {1.f, 1.f, 3.f};
    root.AddComponent<engine::HelicopterController>();
    VehicleHealth& health = Health(root, 160.f);
    Minimap(root, "heli");
    auto& handler = root.AddComponent<HeliManager>();
    handler.PlayerOutPosition = &Child("PlayerOutPosition", root, {-2.5f, 0.f, 0.f});
    // Two fields for one component. Keep them equal, because the smoke and death events below are
    // raised by this same health.
    handler.health = &health;
    handler.HealthController = &health;
    handler.Smoke = &Child("Smoke", root, {0.f, 2.f, -1.f}, false);
    handler.Parent = &root;
    handler.DestroyedBody = wreck;
    handler.myBody = &hull;
    GameObject& marker = Child("HeliHud", root, {0.f, 3.f, 0.f});
    marker.AddComponent<engine::HudNavigationElement>();
    handler.HeliHud = &marker;
    health.onDamaged.Add(engine::Delegate::Bind(&handler, &HeliManager::HeliHealthCheckForSmoke));
    health.onDead.Add(engine::Delegate::Bind(&handler, &HeliManager::Dead));
}

void BuildHelicopters(GameplayContext& ctx) {
    const engine::PrefabRef wreck = HeliWreckTemplate();
    if (!ctx.city) {
        BuildHelicopter(PlacedObject("Heli1", nullptr, kFallbackHeli, 0.f), wreck);
        return;
    }
    for (const CityVehicle& v : ctx.city->vehicles)
        if (v.kind == "heli") BuildHelicopter(ObjectAtPath(v.name, v.position, v.yaw), wreck);
}

}  // namespace

// The manager must already hold TankInnerCam and ZYTCanvas if the tank is to aim and steer, while
// exitPoint may be null. The body is kinematic and both tracks and turret start disabled, so a
// parked tank neither drives, fires nor gets pushed.
TankManager& BuildTankVehicle(GameObject& root, GameManager& gm, GameObject* exitPoint) {
    vehicle::SetLayers(&root, nullptr, layers::kTriggers, layers::kVehicle, "Vehicle");
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.mass = 20000.f;
    body.isKinematic = true;
    body.SetCenterOfMass({0.f, 0.5f, 0.f});
    GameObject& hull = Child("TankBody", root);
    hull.tag = "Tank";
    hull.layer = layers::kVehicle;
    Box(hull, {3.5f, 1.8f, 7.f}, {0.f, 0.9f, 0.f});
    hull.AddComponent<engine::Renderer>().boundsHalfExtents = {1.75f, 1.f, 3.5f};
    // A second box, on the root and a trigger this time. It reaches 0.25 beyond the hull on each
    // side and 0.3 at either end, so a character is noticed just before touching the hull.
    Box(root, {4.f, 2.2f, 7.6f}, {0.f, 1.f, 0.f}, true);
    GameObject& turret = Child("Turret", root, {0.f, 2.2f, 0.f});
    GameObject& barrel = Child("Barrel", turret, {0.f, 0.2f, 1.f});
    auto& tracks = root.AddComponent<engine::TankController>();
    tracks.SetEnabled(false);
    auto& gun = root.AddComponent<engine::TankTurret>();
    gun.turret = &turret;
    gun.barrel = &barrel;
    gun.aimSource = gm.TankInnerCam;
    gun.SetEnabled(false);
    Minimap(root, "tank");
    auto& handler = root.AddComponent<TankManager>();
    handler.Parent = &root;
    handler.myBody = &hull;
    // Without a given exit point the tank makes its own, 4 to the left, which travels with it.
    // BuildTank passes one that stays where it was placed.
    handler.ExitPstn = exitPoint ? exitPoint : &Child("ExitPstn", root, {-4.f, 0.f, 0.f});
    if (gm.ZYTCanvas)
        if (engine::Transform* stick = gm.ZYTCanvas->transform().Find("TankJoystick")) {
            // The handler gets the stick's object and the tracks its component, both from the
            // child BuildTankPresentation added. Without the canvas the tank is built with
            // neither.
            handler.Joystick = &stick->gameObject();
            tracks.joystick = stick->gameObject().GetComponent<engine::TouchJoystick>();
        }
    return handler;
}

VechicleManager& BuildCityCar(GameObject& root, std::string_view model, const engine::PrefabRef& wreck) {
    return BuildCar(root, LookOf("car", model), wreck);
}

namespace {

/// The tank: hull and turret of the tank component, kinematic while parked, with a body tagged "Tank";
/// its start point `tnkPstn` and the exit point of a water exit beside it.
void BuildTank(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    const CityVehicle* v = ctx.city ? ctx.city->FindVehicle("Tank") : nullptr;
    const glm::vec3 at = v ? v->position : kFallbackTank;
    const float yaw = v ? v->yaw : 0.f;
    const CityPoint* start = ctx.city ? ctx.city->FindPoint("tnkPstn") : nullptr;
    gm.tnkPstn = &PlacedObject("tnkPstn", nullptr, start ? start->position : at, start ? start->yaw : yaw);
    // The exit is measured in the start point's frame: with the fallback tank at (40, 0, 40) and
    // yaw 0 it lies at (36, 0, 40). It has no parent, so it stays there after the tank drives off.
    GameObject& exitPoint =
        PlacedObject("ExitPstn", nullptr, gm.tnkPstn->transform().TransformPoint({-4.f, 0.f, 0.f}), yaw);

    GameObject& root = PlacedObject("Tank", nullptr, at, yaw);
    BuildTankVehicle(root, gm, &exitPoint);
    gm.Tank = &root;
}

/// A boat: the boat component floating on the water, its hull tagged "Vehicle" (the island landing
/// tells the arriving boat by it), the driver model and the exit point ahead of the bow.
void BuildBoat(GameObject& root, GameManager& gm) {
    vehicle::SetLayers(&root, nullptr, layers::kTriggers, layers::kVehicle, "Vehicle");
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.mass = 800.f;
    body.drag = 0.3f;
    body.angularDrag = 1.f;
    Box(root, {2.f, 1.f, 5.f}, {0.f, 0.2f, 0.f});
    BodyRenderer(root, {1.f, 0.6f, 2.5f}, layers::kVehicle);
    auto& boat = root.AddComponent<engine::BoatController>();
    boat.forwardButton = UiControl(gm.BoatUi, "BoatForward");
    boat.backwardButton = UiControl(gm.BoatUi, "BoatBackward");
    boat.leftButton = UiControl(gm.BoatUi, "BoatLeft");
    boat.rightButton = UiControl(gm.BoatUi, "BoatRight");
    // A moored boat ignores the boat controls until the player takes its helm.
    boat.canControl = false;
    Minimap(root, "boat");
    auto& handler = root.AddComponent<BoatManager>();
    handler.BoatDriver = &Child("BoatDriver", root, {0.f, 0.8f, -1.f}, false);
    // The hull ends 2.5 ahead of the centre, so an exit at 6 leaves 3.5 between the bow and the
    // player.
    handler.ExitPositon = &Child("ExitPositon", root, {0.f, 1.5f, 6.f});
}

void BuildBoats(GameplayContext& ctx) {
    if (!ctx.city) {
        BuildBoat(PlacedObject("Boat1", nullptr, kFallbackBoat, 0.f), ctx.gm);
        return;
    }
    for (const CityVehicle& v : ctx.city->vehicles)
        if (v.kind == "boat") BuildBoat(ObjectAtPath(v.name, v.position, v.yaw), ctx.gm);
}

/// The island's fence (the city's boundary walls around it, which stand only while a tutorial asks for
/// them) gathered under one group, `ShipIslandBoundary`, that the boat trip shows.
GameObject* IslandFence(const CityData& city) {
    // The city's objects must already be in the scene. Without them there is no fence, and the
    // boat trip is built with a null in its place.
    GameObject* cityRoot = engine::Engine::Current().FindObject("City");
    if (!cityRoot) return nullptr;
    const std::string prefix = city.island.name + "/Boundary";
    // Names are matched by their beginning, so walls ending in "Boundary1" and "Boundary2" both
    // count. The walls are gathered first and moved afterwards, because changing parents while
    // walking the children would alter the list under the loop.
    std::vector<GameObject*> walls;
    for (engine::Transform* child : cityRoot->transform().children())
        if (child->gameObject().name.rfind(prefix, 0) == 0) walls.push_back(&child->gameObject());
    if (walls.empty()) return nullptr;
    GameObject& fence = Object("ShipIslandBoundary", nullptr, false);
    for (GameObject* wall : walls) {
        // The walls are switched on themselves but sit under an inactive group, so nothing shows
        // yet and one activation of the group raises the whole fence.
        wall->transform().SetParent(&fence.transform());
        wall->SetActive(true);
    }
    return &fence;
}

/// The boat trip of the tutorial: the pick-up at the dock, the island landing that ends the trip, and
/// the island's fence.
void BuildBoatTrip(GameplayContext& ctx) {
    if (!ctx.city) return;
    // Returns null for an area the city lacks; the trigger tied to that area is then left out
    // while the others are still built.
    auto volume = [&ctx](const std::string& area) -> GameObject* {
        const CityArea* a = ctx.city->FindArea(area);
        if (!a) return nullptr;
        GameObject& o = ObjectAtPath(area, a->center, a->yaw);
        Box(o, a->size, glm::vec3(0.f), true);
        return &o;
    };
    GameObject* fence = IslandFence(*ctx.city);
    if (GameObject* pick = volume("Tutorial/PickBoat")) {
        auto& trigger = pick->AddComponent<PickBoat>();
        // The dialogue stands apart from the trigger, which retires itself as soon as it is entered; its
        // "next" button is the player's answer and puts both away.
        GameObject& dialogue = Object("PickBoatDialogue");
        GameObject& next = Child("Next", dialogue, glm::vec3(0.f), false);
        GameObject& text = Child("Dalogue", dialogue, glm::vec3(0.f), false);
        // The click comes long after this function has returned, so the handler keeps its own Refs
        // to both objects and tests them before use.
        next.AddComponent<engine::Button>().onClick.AddSceneBinding(
            [n = engine::Ref<GameObject>(&next), d = engine::Ref<GameObject>(&text)] {
                if (n) n->SetActive(false);
                if (d) d->SetActive(false);
            });
        trigger.Next = &next;
        trigger.Dalogue = &text;
        trigger.entercarboundary = &Child("entercarboundary", *pick);
    }
    if (GameObject* landing = volume(ctx.city->island.landing)) {
        auto& trigger = landing->AddComponent<ExitBoatAndEnterCar>();
        trigger.boundary = &Child("boundary", *landing);
        trigger.enterCarboundary = &Child("enterCarboundary", *landing, glm::vec3(0.f), false);
    }
    if (GameObject* edge = volume("Tutorial/IslandBoundary")) {
        auto& trigger = edge->AddComponent<ActiveShipIslandBoundary>();
        trigger.ShipIslandBoundary = fence;
        trigger.RecentBoundary = &Child("RecentBoundary", *edge);
    }
}

// ---- the player's own car, the offered vehicles and the reward-based car ----

void BuildPlayerCar(GameManager& gm, const engine::PrefabRef& wreck) {
    // The car's object already exists and is dressed here in place, keeping its position. With
    // none in the manager, nothing is built.
    GameObject* car = gm.PlayerCar.get();
    if (!car) return;
    VechicleManager& handler = BuildCar(*car, LookOf("car", "SportsCar"), wreck);
    handler.PlayerCar = true;
    handler.Distance = 5.5f;
    handler.Height = 1.8f;
}

engine::PrefabRef OfferedVehicleTemplate(int index, const engine::PrefabRef& wreck) {
    // The index is used unchecked and must lie between 0 and 4.
    static const char* const kModels[kVehicleOfferCount] = {"SportsCar", "Muscle", "Suv", "Pickup", "Hatchback"};
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "OfferVehicles[" + std::to_string(index) + "]";
    const CarLook look = LookOf("car", kModels[index]);
    prefab->build = [look, wreck](GameObject& root) { BuildCar(root, look, wreck); };
    return prefab;
}

void BuildVehicleOffers(GameplayContext& ctx, const engine::PrefabRef& wreck) {
    GameManager& gm = ctx.gm;
    for (int i = 0; i < kVehicleOfferCount; ++i) gm.OfferVehicles.push_back(OfferedVehicleTemplate(i, wreck));
    engine::Ref<GameManager> g(&gm);
    // Panel i calls OfferClick(i), matching the order in which the templates were pushed above. A
    // short or partly empty panel list just leaves those offers without a button.
    for (int i = 0; i < kVehicleOfferCount && i < static_cast<int>(gm.OfferPanels.size()); ++i)
        if (GameObject* panel = gm.OfferPanels[static_cast<std::size_t>(i)].get())
            ButtonWith("OfferClick", panel, [g, i] {
                if (g) g->OfferClick(i);
            });
    // The delivery point stands ahead and to the right of where the character starts.
    if (GameObject* point = gm.transformToInstantiateProduct.get()) {
        const CityPoint* p = ctx.city ? ctx.city->FindPoint("transformToInstantiateProduct") : nullptr;
        // The city's point is read as an offset in the character's frame, not as a world position.
        // With a character at (10, 0, 5) facing along z, the default offset delivers at (13.5, 0,
        // 9). Without a character the offset itself becomes the position, with no rotation.
        const glm::vec3 offset = p ? p->position : kDeliveryOffset;
        const engine::Transform* start = gm.Character ? &gm.Character->transform() : nullptr;
        point->transform().SetPositionAndRotation(start ? start->TransformPoint(offset) : offset,
                                                  start ? start->rotation() : kIdentity);
    }
}

void BuildRewardBasedVehicle(GameplayContext& ctx, const engine::PrefabRef& wreck) {
    GameManager& gm = ctx.gm;
    const CityVehicle* neighbour = ctx.city ? ctx.city->FindVehicle("Parking/Harbour/Car1") : nullptr;
    // The offset is added along the world axes, so the neighbour's yaw does not turn it: a
    // neighbour at (100, 0, 50) puts this car at (92, 0, 50).
    const glm::vec3 at = neighbour ? neighbour->position + kRewardCarOffset : kFallbackRewardCar;
    GameObject& car = PlacedObject("RewardedBasedVehicle", nullptr, at, neighbour ? neighbour->yaw : 0.f);
    VechicleManager& handler = BuildCar(car, LookOf("car", "SportsCar"), wreck);
    handler.RewardeBase = true;
    GameObject& marker = Child("hudElemant", car, {0.f, 2.5f, 0.f});
    marker.AddComponent<engine::HudNavigationElement>();
    handler.hudElemant = &marker;
    gm.RewardedBasedVehicle = &car;
    if (GameObject* panel = gm.Rewardbasedpanel.get()) {
        ButtonFor("PlayAdForCarEnter", panel, &gm, &GameManager::PlayAdForCarEnter);
        ButtonFor("PlayAdForNo", panel, &gm, &GameManager::PlayAdForNo);
        // The car's entry interaction offers it for an advertisement.
        if (gm.HUDCanvas) ShowButton("RewardedBasedVehicleBtn", gm.HUDCanvas.get(), *panel);
    }
}

void BuildFallbackGround(const GameplayContext& ctx) {
    if (ctx.city) return;
    GameObject& ground = Object("VehicleGround");
    // The box is 1 thick, so its top lies at -0.5 + 0.5 = 0, the height of the fallback points on
    // land. It reaches 200 out from the origin in x and z, well past those points.
    ground.transform().SetPosition({0.f, -0.5f, 0.f});
    Box(ground, {400.f, 1.f, 400.f});
}

}  // namespace

// Unlike the overload without a kind, which builds with kind "car", this one can also make a bus.
VechicleManager& BuildCityCar(GameObject& root, std::string_view kind, std::string_view model,
                              const engine::PrefabRef& wreck) {
    return BuildCar(root, LookOf(kind, model), wreck);
}

void BuildGameplayVehicles(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    if (gm.Character)
        if (auto* parachute = gm.Character->GetComponentInChildren<engine::ParachuteController>(true))
            gm.parachuteCntrl = parachute;
    BuildFallbackGround(ctx);
    // The presentation goes before the vehicles. BuildTank reads TankInnerCam and ZYTCanvas and
    // BuildBoats reads BoatUi, so moving these calls below them would leave the tank without aim
    // or joystick and the boats without controls.
    BuildCarPresentation(gm);
    BuildHeliPresentation(gm);
    BuildTankPresentation(gm);
    BuildBoatPresentation(gm);
    // One wreck template serves the player's car, the parked cars, the offers and the reward car;
    // helicopters use a template of their own.
    const engine::PrefabRef wreck = CarWreckTemplate();
    BuildPlayerCar(gm, wreck);
    BuildParkedCars(ctx, wreck);
    BuildMotorbikes(ctx);
    BuildHelicopters(ctx);
    BuildTank(ctx);
    BuildBoats(ctx);
    BuildBoatTrip(ctx);
    BuildVehicleOffers(ctx, wreck);
    BuildRewardBasedVehicle(ctx, wreck);
    if (gm.EnterCarBtn) gm.EnterCarBtn->AddComponent<VehicleEntryButton>();
    if (gm.TankEnterBtn) gm.TankEnterBtn->AddComponent<VehicleEntryButton>().tanks = true;
}

}  // namespace game::scenes
