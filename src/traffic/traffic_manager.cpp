/*
 * Keeps a limited population of traffic cars and pedestrians around the player, shows parked
 * vehicles while the player is in their area, and throws a driver figure out once its car is no
 * longer driven. The manager holds the templates, the limits and the list of counted objects. The
 * spawner finds it through the static reference, registers with it and is then kept on the
 * player's position. From there it looks for waypoints and walkable points, tests them against the
 * limits and reports each new object through Count. Registration matters because the spawner's own
 * position is the centre of its searches.
 */
#include "traffic/traffic_manager.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/random.hpp"
#include "platform/render.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game {

engine::Ref<TrafficManager> TrafficManager::manager;

namespace {

constexpr float kNodeSearchRadius = 250.f;
constexpr float kNearestSpawn = 25.f;
constexpr float kFarthestSpawn = 100.f;
constexpr float kSpawnLift = 0.5f;
constexpr float kHumanReach = 100.f;
constexpr float kHumanNavReach = 150.f;
constexpr float kHumanClearance = 25.f;
constexpr float kDriverLifetime = 10.f;

/// Turns `from` to face `target` on the ground plane.
glm::quat FacingOnGround(glm::vec3 from, glm::vec3 target) {
    glm::vec3 d = target - from;
    d.y = 0.f;
    if (glm::length(d) < 1e-4f) return glm::quat(1.f, 0.f, 0.f, 0.f);
    // The yaw is measured from +Z towards +X: a target due +X gives atan2(1, 0), a quarter turn.
    return glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0.f, 1.f, 0.f));
}

}  // namespace

GANGCITY_DESCRIBE(TrafficManager, engine::Behaviour) {
    using T = TrafficManager;
    t.Field("AmountOFVehicles", &T::AmountOFVehicles)
        .Field("AmountOfNPC", &T::AmountOfNPC)
        .Field("player", &T::player)
        .Field("VehiclesActive", &T::VehiclesActive)
        .Field("HumansActive", &T::HumansActive)
        .Op("CountedVehicles", &T::CountedVehicles)
        .Op("CountedHumans", &T::CountedHumans);
}

GANGCITY_DESCRIBE(SpawnTraffic, engine::Behaviour) {
    using T = SpawnTraffic;
    t.Field("nodeMask", &T::nodeMask)
        .Field("InstantiateTime", &T::InstantiateTime)
        .Field("vehicleTimer", &T::vehicleTimer)
        .Field("humanTimer", &T::humanTimer)
        .Field("createVehicles", &T::createVehicles)
        .Field("createHumans", &T::createHumans)
        .Field("AICScript", &T::AICScript)
        .Field("AiVehicleCreated", &T::AiVehicleCreated)
        .Field("offsetDistance", &T::offsetDistance)
        .Field("randomWay", &T::randomWay)
        .Field("areaMask", &T::areaMask)
        .Op("InstantiateVehicleAt", &T::InstantiateVehicleAt);
}

GANGCITY_DESCRIBE(TriggerEnvVehicles, engine::Behaviour) {
    t.Field("otherObj", &TriggerEnvVehicles::otherObj);
}

GANGCITY_DESCRIBE(TrafficVehicleComponents, engine::Behaviour) {
    using T = TrafficVehicleComponents;
    t.Field("handleTrigger", &T::handleTrigger)
        .Field("door", &T::door)
        .Field("sitPoint", &T::sitPoint)
        .Field("driver", &T::driver)
        .Field("driving", &T::driving);
}

// ---- the manager ----

void TrafficManager::Awake() {
    manager = this;
    const int memory = engine::Engine::Current().device().systemMemorySize;
    // Values that match no branch keep the limits already in the fields, 4 and 4 by default:
    // exactly 4000, and 6000 up to 8000. A value of 3000 gives 3 and 3, 5000 gives 4 and 3.
    if (memory <= 2000) {
        AmountOFVehicles = 1;
        AmountOfNPC = 1;
    } else if (memory < 4000) {
        AmountOFVehicles = 3;
        AmountOfNPC = 3;
    } else if (memory > 4000 && memory < 6000) {
        AmountOFVehicles = 4;
        AmountOfNPC = 3;
    } else if (memory > 8000) {
        AmountOFVehicles = 7;
        AmountOfNPC = 7;
    }
}

void TrafficManager::Start() {
    // A player assigned beforehand wins; otherwise the game manager's Character is taken, and its
    // playerTransform if there is no Character.
    if (player) return;
    if (const GameManager* gm = GameManager::Instance.get()) player = gm->Character ? gm->Character : gm->playerTransform;
}

void TrafficManager::Update() {
    PruneGone();
    // The spawner stands on the player every frame, also while its group is hidden, so that cars never
    // brake for a place the player has left.
    SpawnTraffic* spawner = spawner_.get();
    if (spawner && player) spawner->transform().SetPosition(player->transform().position());
}

void TrafficManager::OnDestroy() {
    // Clears the reference only if it still points here, so an old manager destroyed late does not
    // unhook the one that replaced it.
    if (manager.get() == this) manager = engine::Ref<TrafficManager>();
}

void TrafficManager::Count(engine::GameObject& object, bool vehicle) {
    if (IsCounted(object)) return;
    counted_.push_back({&object, &object, vehicle});
    if (vehicle)
        ++VehiclesActive;
    else
        ++HumansActive;
}

void TrafficManager::Uncount(const engine::GameObject& object) {
    for (std::size_t i = 0; i < counted_.size(); ++i)
        if (counted_[i].address == &object && counted_[i].object) {
            Drop(i);
            return;
        }
}

// Address and live reference must both hold: a new object can get the address of a destroyed one,
// whose leftover entry must not pass for it.
bool TrafficManager::IsCounted(const engine::GameObject& object) const {
    return std::any_of(counted_.begin(), counted_.end(),
                       [&](const Counted& c) { return c.address == &object && c.object; });
}

void TrafficManager::Drop(std::size_t index) {
    int& count = counted_[index].vehicle ? VehiclesActive : HumansActive;
    // The counters are public fields and may be changed from outside; the floor keeps them from
    // going below 0 here even then.
    count = std::max(count - 1, 0);
    counted_.erase(counted_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Runs from the back because Drop erases the entry at i, which shifts only entries already
// visited.
void TrafficManager::PruneGone() {
    // A counted object destroyed by anything else (the police cleared, a wreck swapped in) leaves the
    // count as it goes.
    for (std::size_t i = counted_.size(); i-- > 0;)
        if (!counted_[i].object) Drop(i);
}

void TrafficManager::RegisterSpawner(SpawnTraffic& spawner) {
    // The latest spawner to register replaces the previous one. Placing it on the player at once
    // keeps a first search from starting where the scene put it; without a player yet, Update
    // moves it later.
    spawner_ = &spawner;
    if (player) spawner.transform().SetPosition(player->transform().position());
}

engine::GameObject* TrafficManager::SpawnerObject() const {
    return spawner_ ? &spawner_->gameObject() : nullptr;
}

// Counted from the list without dead entries, so just after a car is destroyed this can be lower
// than VehiclesActive until PruneGone runs.
int TrafficManager::CountedVehicles() const {
    return static_cast<int>(std::count_if(counted_.begin(), counted_.end(),
                                          [](const Counted& c) { return c.object && c.vehicle; }));
}

int TrafficManager::CountedHumans() const {
    return static_cast<int>(std::count_if(counted_.begin(), counted_.end(),
                                          [](const Counted& c) { return c.object && !c.vehicle; }));
}

// ---- the spawner ----

void SpawnTraffic::Awake() {
    AICScript = TrafficManager::manager;
    areaMask = engine::NavMesh::GetAreaMask("Walkable");
}

void SpawnTraffic::Start() {
    // Which of the scene's objects is created first is not defined: take the manager at the first frame.
    AICScript = TrafficManager::manager;
    if (TrafficManager* m = AICScript.get()) m->RegisterSpawner(*this);
}

TrafficManager* SpawnTraffic::Manager() {
    if (!AICScript) AICScript = TrafficManager::manager;
    return AICScript.get();
}

void SpawnTraffic::Update() {
    TrafficManager* m = Manager();
    if (!m) return;
    const float dt = engine::Time::deltaTime();
    if (createHumans && !m->NPCMould.empty()) {
        // MoveTowards ends exactly on 0, so the exact comparison works. The frame that reaches 0
        // only counts down; the attempt comes in the next one.
        if (humanTimer != 0.f) {
            humanTimer = traffic::MoveTowards(humanTimer, 0.f, dt);
        } else {
            const auto pick = static_cast<std::size_t>(engine::RandomNumbers::Range(0, static_cast<int>(m->NPCMould.size())));
            CeateAIHuman(m->NPCMould[pick]);
            // The pause starts after each attempt, also when CeateAIHuman created nobody.
            humanTimer = InstantiateTime;
        }
    }
    if (createVehicles) {
        if (vehicleTimer != 0.f)
            vehicleTimer = traffic::MoveTowards(vehicleTimer, 0.f, dt);
        else
            SpawnVehicles();
    }
}

// Tries a car on every waypoint that qualifies, not just the first; the limit in
// InstantiateVehicle ends the series. The pause starts once a waypoint was tried, whether or not a
// car came of it. With none tried, vehicleTimer stays 0 and the search runs again next frame.
void SpawnTraffic::SpawnVehicles() {
    TrafficManager* m = Manager();
    if (!m) return;
    const glm::vec3 centre = transform().position();
    // The main camera is looked up (a walk over the scene) only once a waypoint is in reach.
    const engine::Camera* camera = nullptr;
    bool cameraTaken = false;
    // The search reaches 250 m, but only waypoints under 100 m away are ever taken: the sphere that finds
    // those is enough, and the same waypoints come back in the same order.
    for (engine::Collider* collider :
         engine::Physics::OverlapSphere(centre, std::min(kNodeSearchRadius, kFarthestSpawn), nodeMask, true)) {
        const float d = glm::distance(collider->transform().position(), centre);
        if (d <= kNearestSpawn || d >= kFarthestSpawn) continue;
        Node* node = collider->gameObject().GetComponent<Node>();
        if (!node || m->TrafficMould.empty()) continue;
        if (!cameraTaken) {
            camera = engine::Camera::main();
            cameraTaken = true;
        }
        const engine::Bounds bounds = collider->bounds();
        // Waypoints in the camera's view are passed over, so cars do not pop up in sight. Without
        // a main camera this test is skipped.
        if (camera && camera->IsVisible(bounds.center(), bounds.extents())) continue;
        InstantiateVehicle(node);
        vehicleTimer = InstantiateTime;
    }
}

// Bypasses the distance and visibility tests of SpawnVehicles, but the free-space and limit tests
// of InstantiateVehicle still apply, so a valid path may give no car.
void SpawnTraffic::InstantiateVehicleAt(const std::string& path) {
    engine::GameObject* object = engine::Engine::Current().FindObject(path);
    Node* node = object ? object->GetComponent<Node>() : nullptr;
    if (!node) {
        engine::Log::Error("SpawnTraffic: no waypoint '{}'", path);
        return;
    }
    InstantiateVehicle(node);
}

void SpawnTraffic::InstantiateVehicle(Node* CurrentNode) {
    TrafficManager* m = Manager();
    if (!m || !CurrentNode || m->TrafficMould.empty()) return;
    const glm::vec3 at = CurrentNode->transform().position();
    bool taken = false;
    for (engine::Collider* near : engine::Physics::OverlapSphere(at, offsetDistance, engine::kAllLayers, true))
        if (near->gameObject().CompareTag("Vehicle")) {
            taken = true;
            break;
        }
    AIVehicle = m->TrafficMould[static_cast<std::size_t>(
        engine::RandomNumbers::Range(0, static_cast<int>(m->TrafficMould.size())))];
    if (taken || m->VehiclesActive >= m->AmountOFVehicles) return;
    engine::RaycastHit hit;
    // The car is placed slightly above whatever lies below the waypoint; with nothing below, none
    // is created.
    if (!engine::Physics::Raycast(at, {0.f, -1.f, 0.f}, hit)) return;
    engine::GameObject* car =
        engine::Instantiate(AIVehicle, hit.point + glm::vec3(0.f, kSpawnLift, 0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    if (!car) return;
    // Counted before the path handler is looked up, so a car without one still takes a place under
    // the limit.
    m->Count(*car, true);
    car->name = "AIVehicle";
    AiVehicleCreated = car;
    auto* follower = car->GetComponent<TrafficVehiclePathHandler>();
    if (!follower) return;
    // The follower brakes near this object. It is the spawner, which TrafficManager::Update keeps
    // on the player.
    follower->player = &gameObject();
    engine::Transform& t = car->transform();
    const Node& n = *CurrentNode;
    auto faceTowards = [&](const engine::Ref<engine::GameObject>& target) {
        if (target) t.SetRotation(FacingOnGround(t.position(), target->transform().position()));
    };
    if (n.mode == "TwoWay") {
        // The integer Range excludes its upper end, so this yields 1 or 2.
        randomWay = engine::RandomNumbers::Range(1, 3);
        if (randomWay == 1) {
            // Direction and label go together: Left with NextPoint, Right with PreviousPoint.
            // PathControl compares myStatue with a node's nodeState to decide whether a light
            // applies to this car.
            follower->wayMove = WayMove::Left;
            follower->myStatue = "NextPoint";
            faceTowards(n.previousNode);
            follower->nextNode = n.nextNode;
        } else {
            follower->wayMove = WayMove::Right;
            follower->myStatue = "PreviousPoint";
            faceTowards(n.nextNode);
            follower->nextNode = n.previousNode;
        }
        // Has to follow the turn, because right() depends on the rotation: cars of either
        // direction shift to their own right and so use opposite sides of the path.
        t.SetPosition(t.position() + t.right() * n.widthDistance);
    } else {
        follower->wayMove = WayMove::Right;
        follower->myStatue = "PreviousPoint";
        faceTowards(n.nextNode);
        follower->nextNode = n.nextNode;
        // With a widthDistance of 6 the shift lies between -3 and 3.
        t.SetPosition(t.position() + t.right() * (engine::RandomNumbers::Range(-n.widthDistance, n.widthDistance) * 0.5f));
    }
    follower->currentNode = &CurrentNode->gameObject();
}

// An attempt ends quietly without a navigation mesh, without walkable ground in reach, with a
// human or vehicle within 25 of the spot, or at the limit.
void SpawnTraffic::CeateAIHuman(const engine::PrefabRef& AIHuman) {
    TrafficManager* m = Manager();
    if (!m || !AIHuman) return;
    auto* navigation = engine::Engine::Current().FindService<engine::Navigation>();
    if (!navigation || !navigation->HasMesh()) return;
    const glm::vec3 point = transform().position() + engine::RandomNumbers::insideUnitSphere() * kHumanReach;
    const std::optional<engine::NavHit> walkable = navigation->mesh().SamplePosition(point, kHumanNavReach, areaMask);
    if (!walkable) return;
    for (engine::Collider* near : engine::Physics::OverlapSphere(walkable->position, kHumanClearance, engine::kAllLayers, true))
        if (near->gameObject().CompareTag("Human") || near->gameObject().CompareTag("Vehicle")) return;
    if (m->HumansActive >= m->AmountOfNPC) return;
    if (engine::GameObject* human = engine::Instantiate(AIHuman, walkable->position, glm::quat(1.f, 0.f, 0.f, 0.f)))
        m->Count(*human, false);
}

// ---- parked vehicles of an area ----

void TriggerEnvVehicles::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().layer == layers::kPlayer) ShowVehicles(true);
}

void TriggerEnvVehicles::OnTriggerExit(engine::Collider& other) {
    if (other.gameObject().layer == layers::kPlayer) ShowVehicles(false);
}

// The vehicle the player sits in is left alone, so driving it out of the area does not hide it.
// Objects with neither a VechicleManager nor a MotorBikeHandler keep their state.
void TriggerEnvVehicles::ShowVehicles(bool show) {
    for (const auto& vehicle : Vehicles) {
        if (!vehicle) continue;
        bool playerIn = false;
        if (const auto* car = vehicle->GetComponent<VechicleManager>())
            playerIn = car->PlayerIn;
        else if (const auto* bike = vehicle->GetComponent<MotorBikeHandler>())
            playerIn = bike->PlayerIn;
        else
            continue;
        if (!playerIn && vehicle->activeSelf() != show) vehicle->SetActive(show);
    }
    if (otherObj) otherObj->SetActive(show);
}

// ---- the driver figure ----

void TrafficVehicleComponents::Update() {
    engine::GameObject* figure = driver.get();
    if (!figure) return;
    engine::Transform& t = figure->transform();
    if (driving) {
        if (sitPoint && (t.position() != sitPoint->transform().position() || t.rotation() != sitPoint->transform().rotation()))
            t.SetPositionAndRotation(sitPoint->transform().position(), sitPoint->transform().rotation());
        return;
    }
    // The rest runs once per driver, because the reference is emptied at the end. The figure is
    // moved to the handle before its bodies are released to the physics, which moves them from
    // then on.
    if (handleTrigger) t.SetPositionAndRotation(handleTrigger->transform().position(), handleTrigger->transform().rotation());
    for (engine::Rigidbody* body : figure->GetComponentsInChildren<engine::Rigidbody>(true)) body->SetKinematic(false);
    for (engine::Collider* collider : figure->GetComponentsInChildren<engine::Collider>(true)) collider->SetEnabled(true);
    if (!deathSoundClips.empty()) {
        const std::string& clip = deathSoundClips[static_cast<std::size_t>(
            engine::RandomNumbers::Range(0, static_cast<int>(deathSoundClips.size())))];
        if (auto* voice = figure->GetComponent<engine::AudioSource>()) voice->PlayOneShot(clip);
    }
    // The delayed destruction leaves the figure alive for the next lines; detaching it stops it
    // from following the car.
    engine::Destroy(figure, kDriverLifetime);
    t.SetParent(nullptr);
    driver = nullptr;
}

}  // namespace game
