/*
 * Sets up the side-mission manager with its panels, then turns the city's side-mission entries
 * into scene objects. BuildGameplaySideMissions picks a builder by the entry's kind; the builder
 * places the objects, fills the shared fields through Common and, except for the artifact kind,
 * hands the mission back for the manager's list. Components on the gangsters, the witness and the
 * target car hold pointers to both the manager and their mission, so what happens to those objects
 * can be reported to either. The panels come first, so the manager has them even when the scene
 * has no city.
 */
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

#include "core/game_manager.hpp"
#include "missions/enemy_carhealth.hpp"
#include "missions/mission.hpp"
#include "missions/mission_manager.hpp"
#include "missions/side_mission_events.hpp"
#include "platform/audio.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/text_reveal.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_geometry.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;

constexpr float kGangsterHealth = 100.f;
constexpr float kGangsterShootRange = 30.f;
constexpr float kCarHealth = 100.f;
constexpr float kWitnessFollowRange = 15.f;
constexpr float kLettersPerSecond = 50.f;

// The parent is attached before the pose is written, and callers pass city coordinates even for
// children. The pose is therefore meant as a world one: "Location" gets the same point as its
// mission root and ends up on it, not at twice the distance.
GameObject& PlacedAt(const std::string& name, GameObject* parent, const CityPoint& p, bool active = true) {
    GameObject& o = Object(name, parent, active);
    o.transform().SetPosition(p.position);
    o.transform().SetEulerAngles({0.f, p.yaw, 0.f});
    return o;
}

/// The manager's three panels: the incoming call, the description, the countdown.
void BuildPanels(MissionManager& manager) {
    GameObject& call = Panel("PhoneCall");
    manager.PhoneCall = &call;
    auto button = [&call](const char* name) -> engine::Button& {
        return Object(name, &call).AddComponent<engine::Button>();
    };
    manager.pickUpButton = &button("pickUpButton");
    manager.cancelButton = &button("cancelButton");

    GameObject& details = Panel("MissionPanel");
    manager.MissionPanel = &details;
    // The manager is given the reveal component, not the label, so the description is typed out
    // into the label. At 50 letters per second a text of 200 letters needs 4 seconds.
    engine::Text& detailText = Label("MissionDetail", &details);
    auto& reveal = detailText.gameObject().AddComponent<engine::TextReveal>();
    reveal.target = &detailText;
    reveal.lettersPerSecond = kLettersPerSecond;
    manager.MissionDetail = &reveal;
    manager.MissionStart = &Object("MissionStart", &details).AddComponent<engine::Button>();

    GameObject& timer = Panel("Timer");
    manager.Timer = &timer;
    manager.TimerTXT = &Label("TimerTXT", &timer, "TIMER");
    manager.Timer_txt = &Label("Timer_txt", &timer, "00:00");
}

/// A gangster of the kill mission: an AI shooter with a pistol, 100 health, attacking within 30 m.
void BuildGangster(GameObject& root, MissionManager& manager, KillGangsterMission& mission) {
    // The distances nest: the gangster detects at 60, shoots from 30, and the pistol reaches 30 +
    // 10 = 40. The extra 10 keeps a target within the gun's reach when it steps back just past the
    // shooting range.
    engine::AICharacter& ai = BuildGangShooter(root, {.detectionRange = 60.f,
                                                      .shootRange = kGangsterShootRange,
                                                      .health = kGangsterHealth,
                                                      .gunName = "Pistol",
                                                      .gunKind = engine::gun_kind::kPistol,
                                                      .gunRange = kGangsterShootRange + 10.f});
    auto& relay = root.AddComponent<SideMissionGangster>();
    relay.manager = &manager;
    relay.mission = &mission;
    relay.AI = &ai;
    ai.onDead.Add(engine::Delegate::Bind(&relay, &SideMissionGangster::OnGangsterDied));
}

// The time is copied here but IsTimeBased is not; the builders set that flag themselves, so a new
// builder has to do so too.
void Common(Mission& mission, const CitySideMission& data, GameObject& location) {
    mission.MissionDetails = data.details;
    mission.time = data.time;
    mission.TotalEnemiesToKill = data.enemiesToKill;
    mission.Location = &location;
}

// Gangsters and progress text are built up front under an inactive group, so they stay out of play
// until MissionObject is switched on. The root carrying the mission stays active.
Mission& BuildKill(MissionManager& manager, const CitySideMission& data) {
    GameObject& root = PlacedAt(data.name, nullptr, data.location);
    auto& mission = root.AddComponent<KillGangsterMission>();
    Common(mission, data, PlacedAt("Location", &root, data.location));
    mission.IsTimeBased = data.timed;
    GameObject& group = Object("MissionObject", &root, false);
    mission.MissionObject = &group;
    // The gangsters come from the enemies list, the target count from enemiesToKill. Nothing here
    // compares the two, so the data has to list at least as many gangsters as it asks for.
    for (std::size_t i = 0; i < data.enemies.size(); ++i) {
        GameObject& gangster = PlacedAt(Indexed("Enimes", i), &group, data.enemies[i]);
        BuildGangster(gangster, manager, mission);
        mission.Enimes.push_back(&gangster);
    }
    // Inactive inside an inactive group, so the progress text needs its own activation besides the
    // group's. With enemiesToKill 5 the second label starts as "0/5".
    GameObject& progress = Object("MissionTXT", &group, false);
    mission.MissionTXT = &progress;
    mission.a = &Label("a", &progress, "TOTAL ");
    mission.b = &Label("b", &progress, "0/" + std::to_string(data.enemiesToKill));
    return mission;
}

Mission& BuildEscort(MissionManager& manager, const CitySideMission& data, const CityData& city) {
    // The witness is the mission's own object.
    GameObject& witness = PlacedAt(data.name, nullptr, data.location);
    auto& character = witness.AddComponent<engine::ThirdPersonController>();
    character.immortal = true;
    character.isRunning = true;
    character.areaMask = 1 << kCityAreaWalkable;
    character.groundHeight = city.groundY;
    // The capsule copies the controller's size and is raised by half its height, so the lower end
    // sits at the feet: a height of 1.8 puts the centre at 0.9. As a trigger it detects contact
    // without blocking anyone.
    auto& body = witness.AddComponent<engine::CapsuleCollider>();
    body.radius = character.capsuleRadius;
    body.height = character.capsuleHeight;
    body.center = {0.f, character.capsuleHeight * 0.5f, 0.f};
    body.isTrigger = true;
    auto& mission = witness.AddComponent<EscortMission>();
    Common(mission, data, PlacedAt("Location", &witness, data.location));
    mission.IsTimeBased = data.timed;
    mission.minDistance = 3.f;
    // Without a target in the data, the witness's starting point becomes the target. The target
    // object has no parent, because a child of the witness would walk along with it and never come
    // closer.
    const CityPoint target = data.escortTarget.value_or(data.location);
    mission.escortTarget = &PlacedAt("escortTarget", nullptr, target);
    auto& follow = witness.AddComponent<EscortWitness>();
    follow.manager = &manager;
    follow.mission = &mission;
    follow.followRange = kWitnessFollowRange;
    return mission;
}

Mission& BuildDestroyCar(MissionManager& manager, const CitySideMission& data) {
    GameObject& root = PlacedAt(data.name, nullptr, data.location);
    auto& mission = root.AddComponent<DestroyCarMission>();
    Common(mission, data, PlacedAt("Location", &root, data.location));
    mission.IsTimeBased = data.timed;
    mission.health = static_cast<int>(kCarHealth);
    const CityPoint spot = data.startPosition.value_or(data.location);
    mission.startPostion = &PlacedAt("CarSp", &root, spot);
    GameObject& group = Object("MissionObject", &root, false);
    mission.MissionObject = &group;
    GameObject& car = PlacedAt("Car", &group, spot);
    car.tag = "EnemyCar";
    auto& rb = car.AddComponent<engine::Rigidbody>();
    rb.mass = 1400.f;
    rb.drag = 0.05f;
    rb.angularDrag = 0.5f;
    Box(car, {1.8f, 1.3f, 4.3f}, {0.f, 0.65f, 0.f});
    auto& health = car.AddComponent<EnemyCarhealth>();
    health.health = kCarHealth;
    health.Healthbar = &FillImage("Healthbar", &car, 1.f);
    health.Smoke = &Object("Smoke", &car, false);
    GameObject& wreck = Object("DestroyedBody", &car, false);
    wreck.tag = "Wreck";
    Box(wreck, {1.8f, 0.9f, 4.3f}, {0.f, 0.45f, 0.f});
    health.DestroyedBody = &wreck;
    auto& relay = car.AddComponent<SideMissionCar>();
    relay.manager = &manager;
    relay.mission = &mission;
    mission.Car = &car;
    return mission;
}

/// The artifact kind ends nothing and has no clock: built, never offered (listed, it would hold the
/// manager for the rest of the scene).
void BuildArtifact(const CitySideMission& data) {
    GameObject& root = PlacedAt(data.name, nullptr, data.location);
    auto& mission = root.AddComponent<CollectArtifactMission>();
    Common(mission, data, PlacedAt("Location", &root, data.location));
    mission.IsTimeBased = data.timed;
}

}  // namespace

void BuildGameplaySideMissions(GameplayContext& ctx) {
    GameObject& root = Object("MissionManager");
    auto& manager = root.AddComponent<MissionManager>();
    manager.callDelay = 5.f;
    manager.levelTimeLimit = 2.f;
    manager.phoneCallSound = "phone_ring";
    manager.audioSource = &root.AddComponent<engine::AudioSource>();
    BuildPanels(manager);
    if (!ctx.city) return;
    for (const CitySideMission& data : ctx.city->sideMissions) {
        // The list keeps the order of the city data, but artifact entries and unknown kinds add
        // nothing to it. For the kinds KillGangster, CollectArtifact, Escort the escort has list
        // index 1, so a list index is not an index into sideMissions.
        if (data.kind == "KillGangster")
            manager.allMissions.push_back(&BuildKill(manager, data));
        else if (data.kind == "Escort")
            manager.allMissions.push_back(&BuildEscort(manager, data, *ctx.city));
        else if (data.kind == "DestroyCar")
            manager.allMissions.push_back(&BuildDestroyCar(manager, data));
        else if (data.kind == "CollectArtifact")
            BuildArtifact(data);
        else
            engine::Log::Error("side mission '{}' has the unknown kind '{}'; it is left out", data.name, data.kind);
    }
}

}  // namespace game::scenes
