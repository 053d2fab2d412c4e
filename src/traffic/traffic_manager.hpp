#pragma once

#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

class Node;
class SpawnTraffic;

/// The city traffic's hub: the limits of traffic cars and pedestrians (set from the device's memory),
/// their templates, the player they gather around and the live counts. Every counted object is counted
/// once and uncounted once, so the counts never drift and never go below 0.
class TrafficManager : public engine::Behaviour {
    GANGCITY_TYPE(TrafficManager)
    using GO = engine::Ref<engine::GameObject>;

    int AmountOFVehicles = 4;
    int AmountOfNPC = 4;
    std::vector<engine::PrefabRef> TrafficMould;
    std::vector<engine::PrefabRef> NPCMould;
    GO player;
    int VehiclesActive = 0;
    int HumansActive = 0;

    /// The scene's manager; empty once its scene is gone.
    static engine::Ref<TrafficManager> manager;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Counts `object` as a traffic or police car (`vehicle`) or a pedestrian; a second call for the same
    /// object changes nothing.
    void Count(engine::GameObject& object, bool vehicle);
    /// Takes `object` off its count; nothing happens for an object that is not counted.
    void Uncount(const engine::GameObject& object);
    [[nodiscard]] bool IsCounted(const engine::GameObject& object) const;

    /// The spawner registered with this manager, and the object it stands on.
    void RegisterSpawner(SpawnTraffic& spawner);
    [[nodiscard]] engine::GameObject* SpawnerObject() const;

    /// The counts as lines for tools: live counted cars and pedestrians.
    [[nodiscard]] int CountedVehicles() const;
    [[nodiscard]] int CountedHumans() const;

private:
    struct Counted {
        engine::Ref<engine::GameObject> object;
        const engine::GameObject* address = nullptr;
        bool vehicle = false;
    };
    void Drop(std::size_t index);
    void PruneGone();

    std::vector<Counted> counted_;
    engine::Ref<SpawnTraffic> spawner_;
};

/// Keeps traffic cars and pedestrians coming around the player: cars on unseen waypoints 25 to 100 m
/// away, pedestrians on the walkable area within about 100 m, each kind after its own pause.
class SpawnTraffic : public engine::Behaviour {
    GANGCITY_TYPE(SpawnTraffic)

    std::uint32_t nodeMask = 0xFFFFFFFFu;
    float InstantiateTime = 2.f;
    float vehicleTimer = 0.f;
    float humanTimer = 0.f;
    bool createVehicles = true;
    bool createHumans = true;
    engine::Ref<TrafficManager> AICScript;
    engine::Ref<engine::GameObject> AiVehicleCreated;
    engine::PrefabRef AIVehicle;
    float offsetDistance = 25.f;
    int randomWay = 0;
    int areaMask = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    void InstantiateVehicle(Node* CurrentNode);
    void CeateAIHuman(const engine::PrefabRef& AIHuman);
    /// Scripts: tries a car on the waypoint object named `path`.
    void InstantiateVehicleAt(const std::string& path);

private:
    [[nodiscard]] TrafficManager* Manager();
    void SpawnVehicles();
};

/// A volume around an area of parked vehicles: they are in the scene only while the player is inside.
class TriggerEnvVehicles : public engine::Behaviour {
    GANGCITY_TYPE(TriggerEnvVehicles)
    std::vector<engine::Ref<engine::GameObject>> Vehicles;
    engine::Ref<engine::GameObject> otherObj;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void ShowVehicles(bool show);
};

/// The camera set-up record a traffic car model carries (not read by the game).
struct CameraViewSetting {
    float distance = 5.f;
    float height = 1.f;
    float angle = 20.f;
    std::vector<engine::Ref<engine::GameObject>> cameraViews;
};

/// The driver figure of a traffic car: seated while `driving`, thrown out as a rag doll once it is not.
class TrafficVehicleComponents : public engine::Behaviour {
    GANGCITY_TYPE(TrafficVehicleComponents)
    using GO = engine::Ref<engine::GameObject>;
    GO handleTrigger;
    GO door;
    GO sitPoint;
    GO driver;
    std::vector<std::string> deathSoundClips;
    CameraViewSetting cameraViewSetting;
    bool driving = true;

    void Update() override;
};

}  // namespace game
