/*
 * Cycles the signals of a junction and shows them on light posts. WaysControl resolves its ways to
 * Node components once in Start, then counts down a green timer and an amber timer and writes the
 * resulting phase into those nodes. TrafficLight has no link to the junction itself: it reads the
 * phase back from the node it points at and switches its lamps to match. Both depend on the
 * player's distance, unless their reach is infinite.
 */
#include "traffic/ways_control.hpp"

#include <glm/glm.hpp>

#include "platform/engine.hpp"
#include "traffic/node.hpp"
#include "traffic/traffic_manager.hpp"

namespace game {

namespace {

// Doubles as the resting value of TrafficWaitTimer: ApplyPhases takes any other value to mean that
// amber is running, so Start and the phase change must assign exactly this constant.
constexpr float kAmberTime = 3.f;

// Leaves a lamp alone when it is already in the wanted state, because TrafficLight::Update asks
// for all three every frame.
void SetLamp(const engine::Ref<engine::GameObject>& lamp, bool on) {
    if (lamp && lamp->activeSelf() != on) lamp->SetActive(on);
}

}  // namespace

GANGCITY_DESCRIBE(WaysControl, engine::Behaviour) {
    using T = WaysControl;
    t.Field("ways", &T::ways)
        .Field("way1", &T::way1)
        .Field("way2", &T::way2)
        .Field("way3", &T::way3)
        .Field("way4", &T::way4)
        .Field("way1Mode", &T::way1Mode)
        .Field("way2Mode", &T::way2Mode)
        .Field("way3Mode", &T::way3Mode)
        .Field("way4Mode", &T::way4Mode)
        .Field("TCActive", &T::TCActive)
        .Field("TrafficNumber", &T::TrafficNumber)
        .Field("TrafficWays", &T::TrafficWays)
        .Field("TrafficTime", &T::TrafficTime)
        .Field("TrafficTimer", &T::TrafficTimer)
        .Field("TrafficWaitTimer", &T::TrafficWaitTimer)
        .Field("cycleReach", &T::cycleReach)
        .Op("ApplyPhases", &T::ApplyPhases);
}

GANGCITY_DESCRIBE(TrafficLight, engine::Behaviour) {
    using T = TrafficLight;
    t.Field("currentNode", &T::currentNode)
        .Field("redLight", &T::redLight)
        .Field("yellowLight", &T::yellowLight)
        .Field("greenLight", &T::greenLight)
        .Field("nodeComponent", &T::nodeComponent)
        .Field("lampReach", &T::lampReach);
}

// Does not write `at` when it returns false, so callers must test the result before reading the
// position.
bool TrafficPlayerPosition(glm::vec3& at) {
    const TrafficManager* manager = TrafficManager::manager.get();
    if (!manager || !manager->player) return false;
    at = manager->player->transform().position();
    return true;
}

engine::GameObject* WaysControl::Way(int k) const {
    switch (k) {
        case 1: return way1.get();
        case 2: return way2.get();
        case 3: return way3.get();
        case 4: return way4.get();
        default: return nullptr;
    }
}

int WaysControl::WayMode(int k) const {
    switch (k) {
        case 1: return way1Mode;
        case 2: return way2Mode;
        case 3: return way3Mode;
        case 4: return way4Mode;
        default: return 0;
    }
}

void WaysControl::Awake() {
    for (int k = 1; k <= 4; ++k) {
        engine::GameObject* way = Way(k);
        // Ways numbered above `ways` are skipped even when assigned, and their nodes keep the mode
        // they had.
        if (!way || ways < k) continue;
        if (Node* node = way->GetComponent<Node>()) node->mode = WayMode(k) == 1 ? "TwoWay" : "OnWay";
    }
}

void WaysControl::Start() {
    // Slot k - 1 holds way k, so bit 0 of a phase mask stands for way1 and bit 3 for way4.
    for (int k = 1; k <= 4; ++k)
        if (engine::GameObject* way = Way(k)) waysConnected[static_cast<std::size_t>(k - 1)] = way->GetComponent<Node>();
    TrafficWaitTimer = kAmberTime;
    if (TCActive) {
        TrafficTimer = TrafficTime;
        ApplyPhases();
    }
}

void WaysControl::Update() {
    if (!TCActive) return;
    glm::vec3 player;
    // Infinite reach is tested first, so the phases then run without a player. Otherwise a missing
    // or distant player freezes both timers, and the cycle later resumes where it stopped.
    const bool inReach = std::isinf(cycleReach) ||
                         (TrafficPlayerPosition(player) && glm::distance(player, transform().position()) <= cycleReach);
    if (!inReach) return;
    const float dt = engine::Time::deltaTime();
    TrafficTimer = traffic::MoveTowards(TrafficTimer, 0.f, dt);
    if (TrafficTimer != 0.f) {
        ApplyPhases();
        return;
    }
    // Counts only once green has run out. With TrafficTime at 20, a phase lasts 20 seconds of
    // green and then 3 of amber.
    TrafficWaitTimer = traffic::MoveTowards(TrafficWaitTimer, 0.f, dt);
    if (TrafficWaitTimer != 0.f) {
        ApplyPhases();
        return;
    }
    // Wraps before the increment to keep the number counted from 1: with TrafficWays at 2 it runs
    // 1, 2, then 0 raised to 1.
    if (TrafficNumber >= TrafficWays) TrafficNumber = 0;
    ++TrafficNumber;
    TrafficTimer = TrafficTime;
    TrafficWaitTimer = kAmberTime;
    ApplyPhases();
}

void WaysControl::ApplyPhases() {
    const int bits = static_cast<int>(trafficMode.size());
    for (int i = 0; i < static_cast<int>(trafficNumbers.size()); ++i) {
        for (int j = 0; j < bits && j < static_cast<int>(waysConnected.size()); ++j) {
            // A mask of 5 (binary 0101) lists slots 0 and 2, so way1 and way3 belong to that
            // phase. A node listed in no mask is not written at all.
            if ((trafficNumbers[static_cast<std::size_t>(i)] & (1 << j)) == 0) continue;
            Node* node = waysConnected[static_cast<std::size_t>(j)].get();
            if (!node) continue;
            // Amber applies to every listed way, including those that were stopped, so no way has
            // Go between two phases.
            if (TrafficWaitTimer != kAmberTime)
                node->trafficMode = TrafficMode::Wait;
            else
                node->trafficMode = i == TrafficNumber - 1 ? TrafficMode::Go : TrafficMode::Stop;
            node->trafficNode = true;
        }
    }
}

void TrafficLight::Start() {
    if (currentNode) nodeComponent = currentNode->GetComponent<Node>();
}

void TrafficLight::Update() {
    glm::vec3 player;
    // The distance is taken from the way node, not from the post, so posts sharing a node and a
    // reach switch off together.
    const bool near = std::isinf(lampReach) ||
                      (currentNode && TrafficPlayerPosition(player) &&
                       glm::distance(player, currentNode->transform().position()) <= lampReach);
    const Node* node = nodeComponent.get();
    if (!near || !node) {
        SetLamp(redLight, false);
        SetLamp(yellowLight, false);
        SetLamp(greenLight, false);
        return;
    }
    SetLamp(greenLight, node->trafficMode == TrafficMode::Go);
    SetLamp(yellowLight, node->trafficMode == TrafficMode::Wait);
    SetLamp(redLight, node->trafficMode == TrafficMode::Stop);
}

}  // namespace game
