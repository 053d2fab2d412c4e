/*
 * Turns crimes into a wanted level, sends police to match it and clears both once the player gets
 * away. A kill raises the star count; SpawnPolice turns that count into a number of officers
 * through PoliceRate and into a kind of officer. From four stars the request can instead set a
 * flag, and the per-frame car spawner then places cars on traffic nodes out of the camera's view.
 * Officers and cars share spawnedPoliceObjects, which the distance check reads and the clearing
 * empties. Stars must be raised before SpawnPolice runs, because it takes its numbers from them.
 */
#include <glm/glm.hpp>

#include <algorithm>
#include <string>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/random.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_manager.hpp"
#include "vehicles/reflected_parts.hpp"

namespace game {

namespace {

constexpr int kMaxStars = 5;
// Checked only in CreatePoliceSimple. Cars and officers added through SpawnPoliceFromCar go into
// the same list without this check, yet they use up its places.
constexpr std::size_t kMaxOfficersFromSpawner = 6;
constexpr float kOfficerRadius = 70.f;
constexpr int kOfficerAreaMask = 1;
constexpr float kFarOfficerRadius = 120.f;
constexpr float kFarOfficerLift = 5.f;
constexpr int kFarOfficerAreaMask = 3;
// At four stars and above, fewer than two listed cars means a car is requested; from two on, a
// rifle officer on foot is placed instead.
constexpr int kPoliceCarsBeforeFarOfficers = 2;
constexpr int kMaxPoliceCars = 3;
constexpr float kDisappearDelay = 10.f;
constexpr float kDistanceCheckInterval = 3.f;
constexpr float kNodeScanRadius = 100.f;
constexpr float kNodeMinDistance = 50.f;
constexpr float kNodeMaxDistance = 80.f;
constexpr float kPoliceCarLift = 0.5f;

// A star without an Animator is skipped here, while StarsAnimating answers false as soon as it
// meets one.
void SetStarsAnimating(const std::vector<engine::Ref<engine::Image>>& stars, bool animate) {
    for (const auto& star : stars) {
        if (!star) continue;
        if (auto* animator = star->gameObject().GetComponent<engine::Animator>()) animator->SetBool("Animate", animate);
    }
}

bool CarriesTrafficNode(const engine::GameObject& object) { return object.GetComponent<Node>() != nullptr; }

// Null while no mesh is loaded. CreatePoliceSimple treats that like a failed sample: no officer
// appears, but the spawn still counts as done.
engine::NavMesh* PoliceNavMesh() {
    auto& navigation = engine::Engine::Current().Service<engine::Navigation>();
    if (!navigation.HasMesh()) return nullptr;
    return &navigation.mesh();
}

}  // namespace

// The names are plain strings that the compiler does not compare with the members, so renaming a
// member means checking its string by hand.
void GameManager::DescribePoliceFlows(engine::TypeBuilder<GameManager>& t) {
    using G = GameManager;
    t.Field("nodeMask", &G::nodeMask)
        .Field("PoliceCarCount", &G::PoliceCarCount)
        .Field("InstantiateTime", &G::InstantiateTime)
        .Field("NoOfPoliceToSpawn", &G::NoOfPoliceToSpawn)
        .Field("offsetDistance", &G::offsetDistance)
        .Field("vehicleTimer", &G::vehicleTimer)
        .Op("RegisterKill", &G::RegisterKill)
        .Op("OnKillpoliceOfficer", &G::OnKillpoliceOfficer)
        .Op("CheckStarIncrease", &G::CheckStarIncrease)
        .Op("UpdateStarDisplay", &G::UpdateStarDisplay)
        .Op("SpawnPolice", &G::SpawnPolice)
        .Op("CurrentPolice", &G::CurrentPolice)
        .Op("CreatePoliceSimple", &G::CreatePoliceSimple)
        .Op("SpawnPoliceFromCar", &G::SpawnPoliceFromCar)
        .Op("CheckDistanceToPlayer", &G::CheckDistanceToPlayer)
        .Op("StartAnimatingStarsBeforeDisappear", &G::StartAnimatingStarsBeforeDisappear)
        .Op("DisappearPolice", &G::DisappearPolice)
        .Op("DestroyAllPoliceMoulds", &G::DestroyAllPoliceMoulds)
        .Op("RemoveAllPolice", &G::RemoveAllPolice)
        .Op("HideAllStars", &G::HideAllStars)
        .Op("GetCurrentPoliceStars", &G::GetCurrentPoliceStars)
        .Op("InstantiateVehicle", &G::InstantiateVehicle)
        .Op("PoliceCount", &G::PoliceCount)
        .Op("PoliceCarsInList", &G::PoliceCarsInList)
        .Op("StarsAnimating", &G::StarsAnimating);
}

// ---- crimes and stars ----

void GameManager::RegisterKill() {
    // A tank rampage during a mission countdown is part of the mission, not a crime.
    if (InTank && CallMissionhandler::instance && CallMissionhandler::instance->StartMisTimer) return;
    currentKills += 1;
    DATASAVER& saver = DATASAVER::instance();
    saver.SetCivilianKilled(saver.CivilianKilled() + 1);
    CheckStarIncrease();
}

// The first crime of a chase earns a star at once; later stars need killsToIncreaseStar kills
// each. With a threshold of 3, kill one gives star one and kill four gives star two, since the
// counter restarts at zero after each raise. hasSpawnedPolice tells the two phases apart and is
// set in CreatePoliceSimple, so a PoliceRate entry of zero keeps the first phase going.
void GameManager::CheckStarIncrease() {
    if (hasSpawnedPolice) {
        if (currentKills < killsToIncreaseStar) return;
        // At five stars further civilian kills send nobody; OnKillpoliceOfficer still sends police
        // at that level.
        if (currentPoliceStars >= kMaxStars) return;
        currentPoliceStars += 1;
        SpawnPolice();
        UpdateStarDisplay();
        currentKills = 0;
        return;
    }
    if (currentKills >= 1 && currentPoliceStars < kMaxStars) currentPoliceStars += 1;
    UpdateStarDisplay();
    SpawnPolice();
    currentKills = 0;
}

// Killing an officer skips the kill threshold: it adds a star straight away, and reinforcements
// come even when the level is already at its maximum.
void GameManager::OnKillpoliceOfficer() {
    if (currentPoliceStars < kMaxStars) {
        currentPoliceStars += 1;
        UpdateStarDisplay();
    }
    DATASAVER& saver = DATASAVER::instance();
    saver.SetPoliceKilled(saver.PoliceKilled() + 1);
    SpawnPolice();
    currentKills = 0;
}

// Only switches stars on; HideAllStars is what switches them off. With three stars, entries 0 to 2
// light up. From the second star on, the traffic object is also off until DisappearPolice or
// RemoveAllPolice brings it back.
void GameManager::UpdateStarDisplay() {
    if (currentPoliceStars > 1 && TrafficTransform) TrafficTransform->SetActive(false);
    if (currentPoliceStars > kMaxStars) return;
    const int shown = std::min<int>(currentPoliceStars, static_cast<int>(Stars.size()));
    for (int i = 0; i < shown; ++i)
        if (Stars[i]) Stars[i]->gameObject().SetActive(true);
}

void GameManager::HideAllStars() {
    for (const auto& star : Stars)
        if (star) star->gameObject().SetActive(false);
    // Makes the next kill count as a first crime again in CheckStarIncrease.
    hasSpawnedPolice = false;
}

int GameManager::GetCurrentPoliceStars() const { return currentPoliceStars; }

// ---- sending police ----

int GameManager::CurrentPolice() {
    // The star count is the index itself, so entry 0 belongs to zero stars and a full five stars
    // needs six entries.
    if (currentPoliceStars < 0 || currentPoliceStars >= static_cast<int>(PoliceRate.size())) {
        engine::Log::Error("PoliceRate has no entry for {} stars; no police sent", currentPoliceStars);
        NoOfPoliceToSpawn = 0;
        return 0;
    }
    NoOfPoliceToSpawn = PoliceRate[currentPoliceStars];
    return NoOfPoliceToSpawn;
}

void GameManager::SpawnPolice() {
    // The kinds are 0 for the bat, 1 for the pistol, 3 for the rifle and 4 for cars or distant
    // rifle officers. Two stars give kind 1, three give kind 3, four and five give kind 4, and
    // fewer than two stay at 0.
    int kind = 0;
    if (currentPoliceStars == 2)
        kind = 1;
    else if (currentPoliceStars == 3)
        kind = 3;
    else if (currentPoliceStars >= 4)
        kind = 4;
    const int count = CurrentPolice();
    for (int i = 0; i < count; ++i) CreatePoliceSimple(kind);
}

// Places at most one officer, or asks for a car. Kinds 2 and 3 both use the rifle template, and a
// kind outside 0 to 4 creates nothing but still marks the chase as begun.
void GameManager::CreatePoliceSimple(int x) {
    if (spawnedPoliceObjects.size() >= kMaxOfficersFromSpawner) {
        hasSpawnedPolice = true;
        return;
    }
    const glm::vec3 player = Character ? Character->transform().position() : glm::vec3(0.f);
    if (x >= 0 && x <= 3) {
        const engine::PrefabRef& mould =
            x == 0 ? PoliceMouldWithBat : (x == 1 ? PoliceMouldWithPistol : PoliceMouldWithAR);
        // The random point lies anywhere in a ball around the player, also above or below the
        // ground, so it has to be moved onto the navigation mesh before use.
        const glm::vec3 sample = player + engine::RandomNumbers::insideUnitSphere() * kOfficerRadius;
        engine::NavMesh* mesh = PoliceNavMesh();
        const auto hit = mesh ? mesh->SamplePosition(sample, kOfficerRadius, kOfficerAreaMask) : std::nullopt;
        if (hit && mould) {
            if (engine::GameObject* officer = engine::Instantiate(mould, hit->position, glm::quat(1.f, 0.f, 0.f, 0.f)))
                spawnedPoliceObjects.push_back(officer);
        } else if (hit) {
            engine::Log::Error("The police officer template of kind {} is missing", x);
        }
    } else if (x == 4) {
        PoliceCarCount = PoliceCarsInList();
        if (PoliceCarCount < kPoliceCarsBeforeFarOfficers) {
            // Only a request: UpdatePoliceCarSpawner looks for a suitable node over the following
            // frames, and InstantiateVehicle withdraws the request once enough cars exist.
            createPoliceVehicles = true;
        } else {
            const glm::vec3 sample = player + engine::RandomNumbers::insideUnitSphere() * kFarOfficerRadius +
                                     glm::vec3(0.f, kFarOfficerLift, 0.f);
            engine::NavMesh* mesh = PoliceNavMesh();
            const auto hit = mesh ? mesh->SamplePosition(sample, kFarOfficerRadius, kFarOfficerAreaMask) : std::nullopt;
            if (hit && PoliceMouldWithAR) {
                if (engine::GameObject* officer =
                        engine::Instantiate(PoliceMouldWithAR, hit->position, glm::quat(1.f, 0.f, 0.f, 0.f)))
                    spawnedPoliceObjects.push_back(officer);
            } else if (hit) {
                engine::Log::Error("The assault-rifle police officer template is missing");
            }
        }
    }
    // Set even when no position or template was found, so later kills go by the threshold instead
    // of earning a star each.
    hasSpawnedPolice = true;
}

// Enters an officer created elsewhere into the shared list, so that the distance check and the
// clearing include it.
void GameManager::SpawnPoliceFromCar(GO Police) {
    if (Police) spawnedPoliceObjects.push_back(Police);
}

int GameManager::PoliceCount() const { return static_cast<int>(spawnedPoliceObjects.size()); }

int GameManager::PoliceCarsInList() const {
    if (!PoliceCarMoold) return 0;
    // Cars are recognised by name alone. A car renamed after creation would no longer be counted,
    // and the limit of three would not see it.
    const std::string cloneName = PoliceCarMoold->name + "(Clone)";
    return static_cast<int>(std::count_if(spawnedPoliceObjects.begin(), spawnedPoliceObjects.end(),
                                          [&](const GO& o) { return o && o->name == cloneName; }));
}

bool GameManager::StarsAnimating() const {
    // Without this an empty list would fall through the loop and report that all stars are
    // flashing.
    if (Stars.empty()) return false;
    for (const auto& star : Stars) {
        const auto* animator = star ? star->gameObject().GetComponent<engine::Animator>() : nullptr;
        if (!animator || !animator->GetBool("Animate")) return false;
    }
    return true;
}

// ---- police cars from traffic nodes ----

void GameManager::UpdatePoliceCarSpawner(float dt) {
    if (!createPoliceVehicles) return;
    if (vehicleTimer != 0.f) {
        // Moves the timer towards zero from either side and stops exactly there, which is what
        // makes the comparison above reliable. With 0.01 left and a step of 0.016 it becomes 0,
        // and the scan starts on the next call.
        vehicleTimer = vehicleTimer > 0.f ? std::max(0.f, vehicleTimer - dt) : std::min(0.f, vehicleTimer + dt);
        return;
    }
    if (!Character) return;
    const glm::vec3 centre = Character->transform().position();
    const engine::Camera* camera = engine::Camera::main();
    const auto colliders =
        engine::Physics::OverlapSphere(centre, kNodeScanRadius, static_cast<std::uint32_t>(nodeMask), true);
    for (engine::Collider* collider : colliders) {
        engine::GameObject& object = collider->gameObject();
        const float d = glm::distance(centre, object.transform().position());
        // Distance is measured to the object's position, not to its collider. A node 65 units away
        // qualifies; nodes at exactly 50 or 80 do not.
        if (d <= kNodeMinDistance || d >= kNodeMaxDistance) continue;
        if (!CarriesTrafficNode(object) || !TrafficTemplatesAvailable()) continue;
        const engine::Bounds bounds = collider->bounds();
        // Keeps a car from appearing in plain sight. Without a main camera the test is skipped and
        // the node is accepted.
        if (camera && camera->IsVisible(bounds.center(), bounds.extents())) continue;
        // One scan may offer several nodes. InstantiateVehicle recounts the cars on each call, so
        // the limit also holds within a single pass.
        InstantiateVehicle(&object);
        vehicleTimer = InstantiateTime;
    }
}

void GameManager::InstantiateVehicle(GO Node) {
    PoliceCarCount = PoliceCarsInList();
    if (PoliceCarCount >= kMaxPoliceCars) {
        // The request ends on the call that finds three cars, not on the one that creates the
        // third.
        createPoliceVehicles = false;
        return;
    }
    if (!Node) return;
    const glm::vec3 at = Node->transform().position();
    // Leaves the node alone if a vehicle already stands within offsetDistance, so that two cars do
    // not overlap.
    for (engine::Collider* near : engine::Physics::OverlapSphere(at, offsetDistance, engine::kAllLayers, true))
        if (near->CompareTag("Vehicle")) return;
    AIVehicle = PoliceCarMoold;
    if (!AIVehicle) {
        engine::Log::Error("The police car template is missing");
        return;
    }
    engine::RaycastHit hit;
    // The node may hang above the road, so the ground below it decides the height; with no ground
    // below, no car is made.
    if (!engine::Physics::Raycast(at, {0.f, -1.f, 0.f}, hit)) return;
    if (engine::GameObject* car = engine::Instantiate(AIVehicle, hit.point + glm::vec3(0.f, kPoliceCarLift, 0.f),
                                                      glm::quat(1.f, 0.f, 0.f, 0.f))) {
        // Adds the car to the traffic count; DestroyAllPoliceMoulds takes it off again before
        // destroying it.
        CountPoliceCarInTraffic(*car);
        spawnedPoliceObjects.push_back(car);
    }
}

bool GameManager::TrafficTemplatesAvailable() const {
    const TrafficManager* manager = TrafficManager::manager.get();
    return manager && !manager->TrafficMould.empty();
}

void GameManager::CountPoliceCarInTraffic(engine::GameObject& car) {
    if (TrafficManager* manager = TrafficManager::manager.get()) manager->Count(car, true);
}

// ---- distance check and clearing ----

void GameManager::UpdatePoliceDistanceCheck() {
    if (!hasSpawnedPolice || spawnedPoliceObjects.empty()) return;
    const float now = engine::Time::time();
    if (now - lastDistanceCheckTime < kDistanceCheckInterval) return;
    lastDistanceCheckTime = now;
    CheckDistanceToPlayer();
}

void GameManager::CheckDistanceToPlayer() {
    // Must come first: the distance test below dereferences each entry without checking it.
    std::erase_if(spawnedPoliceObjects, [](const GO& o) { return !o; });
    if (!playerTransform) return;
    const glm::vec3 player = playerTransform->transform().position();
    const bool anyNear = std::any_of(spawnedPoliceObjects.begin(), spawnedPoliceObjects.end(), [&](const GO& o) {
        return glm::distance(o->transform().position(), player) <= starDisappearDistance;
    });
    // One officer within range, the limit included, keeps the chase alive. If the erase above
    // emptied the list, nobody is near, so losing the last officer also starts the clearing.
    if (!anyNear) StartAnimatingStarsBeforeDisappear();
}

void GameManager::StartAnimatingStarsBeforeDisappear() {
    SetStarsAnimating(Stars, true);
    // Checks come about every 3 seconds and the delay is 10, so several calls can be pending at
    // once: checks at 0, 3, 6 and 9 schedule clearings for 10, 13, 16 and 19. The first one to run
    // cancels the others.
    Invoke(&GameManager::DisappearPolice, kDisappearDelay);
}

void GameManager::DisappearPolice() {
    // The calls scheduled by the later checks of the same chase would clear a wanted level earned after
    // this one.
    CancelInvoke(&GameManager::DisappearPolice);
    currentKills = 0;
    currentPoliceStars = 0;
    PoliceCarCount = 0;
    HideAllStars();
    DestroyAllPoliceMoulds();
    SetStarsAnimating(Stars, false);
    if (TrafficTransform) TrafficTransform->SetActive(true);
}

void GameManager::DestroyAllPoliceMoulds() {
    for (const GO& police : spawnedPoliceObjects)
        if (police) {
            // Has to happen while the object still exists, hence before Destroy.
            if (TrafficManager* manager = TrafficManager::manager.get()) manager->Uncount(*police);
            engine::Destroy(police.get());
        }
    spawnedPoliceObjects.clear();
}

// The immediate counterpart of DisappearPolice, used by the revive. Beyond clearing the chase it
// fills the health bar, puts weapons away and leaves the parachute; UnEquipWeapons also logs the
// hospital event, so each call here produces one.
void GameManager::RemoveAllPolice() {
    // A clearing still pending from the chase before would end the next chase early; the flashing it
    // was due to stop stops now.
    if (IsInvoking(&GameManager::DisappearPolice)) {
        CancelInvoke(&GameManager::DisappearPolice);
        SetStarsAnimating(Stars, false);
    }
    currentKills = 0;
    currentPoliceStars = 0;
    PoliceCarCount = 0;
    HideAllStars();
    DestroyAllPoliceMoulds();
    if (TrafficTransform) TrafficTransform->SetActive(true);
    if (FillableHealth) FillableHealth->SetValue(1.f);
    UnEquipWeapons();
    Exitparachute();
}

}  // namespace game
