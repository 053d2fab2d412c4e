/*
 * Each frame this code decides whether the player could board a vehicle from where they stand, and
 * makes the HUD button pressable to match. InReach does the choosing: it rules out a player who is
 * absent, dead or already riding, asks physics for colliders around the character, and measures
 * the vehicles they belong to. Refresh only tests the result for null, while a click makes the
 * same choice again in EnterNearest and hands control to the chosen vehicle's handler. No result
 * is stored between calls, so both paths work from the current scene.
 */
#include "vehicles/vehicle_entry.hpp"

#include <glm/glm.hpp>

#include <algorithm>
#include <limits>
#include <vector>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/ui.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

GANGCITY_DESCRIBE(VehicleEntryButton, engine::Behaviour) {
    t.Field("tanks", &VehicleEntryButton::tanks)
        .Field("reach", &VehicleEntryButton::reach)
        .Field("boatReach", &VehicleEntryButton::boatReach)
        .Op("EnterNearest", &VehicleEntryButton::EnterNearest);
}

namespace {

/// Flat distance from `point` to the nearest solid collider of `vehicle` (infinite without one).
float DistanceToBody(const engine::GameObject& vehicle, glm::vec3 point) {
    float best = std::numeric_limits<float>::infinity();
    for (const engine::Collider* c : vehicle.GetComponentsInChildren<engine::Collider>()) {
        if (c->isTrigger || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        const engine::Bounds b = c->bounds();
        // Clamping the point into the box gives the closest spot on it, so a point inside or above
        // the footprint measures 0. With a box spanning x from 0 to 3, a point at x = 5 whose z
        // lies within the box is 2 away.
        const glm::vec2 nearest(std::clamp(point.x, b.min.x, b.max.x), std::clamp(point.z, b.min.z, b.max.z));
        best = std::min(best, glm::length(glm::vec2(point.x, point.z) - nearest));
    }
    return best;
}

// A handler that is switched off, hidden or marked for destruction must not be offered, even if a
// look-up returns it.
bool Usable(const engine::Behaviour& handler) {
    return handler.enabled() && handler.gameObject().activeInHierarchy() && !handler.IsDestroyRequested();
}

}  // namespace

void VehicleEntryButton::Awake() {
    auto* button = gameObject().GetComponent<engine::Button>();
    if (!button) button = &gameObject().AddComponent<engine::Button>();
    // The binding holds a Ref and tests it, so a click arriving after this behaviour is gone does
    // nothing.
    button->onClick.AddSceneBinding([self = engine::Ref<VehicleEntryButton>(this)] {
        if (self) self->EnterNearest();
    });
    Refresh();
}

void VehicleEntryButton::Update() { Refresh(); }

void VehicleEntryButton::Refresh() {
    if (auto* button = gameObject().GetComponent<engine::Button>()) button->interactable = InReach() != nullptr;
}

engine::GameObject* VehicleEntryButton::InReach() const {
    const GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Character || !gm->Character->activeInHierarchy()) return nullptr;
    if (gm->InCar || gm->InBike || gm->InHeli || gm->InTank || gm->InBoat) return nullptr;
    if (gm->PlayerController && gm->PlayerController->IsDead()) return nullptr;
    const glm::vec3 at = gm->Character->transform().position();
    engine::Engine& engine = engine::Engine::Current();
    engine::GameObject* nearest = nullptr;
    // The larger limit makes the query wide enough for boats; `consider` applies the tighter one
    // to other vehicles. With the defaults 3 and 10 the search starts at 10.
    float best = std::max(reach, boatReach);
    // One reach query: only vehicles with a solid collider whose bounds come within `best` of the
    // character across the ground (at any height) are measured; the handlers are still taken in the
    // order of their look-ups, so the nearest one and its ties come out as from a walk over them all.
    std::vector<const engine::GameObject*> near;
    if (best >= 0.f) {
        constexpr float kAnyHeight = 1e6f;
        // A collider may sit on a child object while the handler sits higher up, so each ancestor
        // of a hit is recorded too.
        for (const engine::Collider* c : engine::Physics::CollidersInBounds(
                 {at.x - best, -kAnyHeight, at.z - best}, {at.x + best, kAnyHeight, at.z + best}))
            for (const engine::Transform* t = &c->transform(); t; t = t->parent()) near.push_back(&t->gameObject());
    }
    if (near.empty()) return nullptr;
    // Binary search needs sorted input, and several colliders under one vehicle add the same
    // ancestors repeatedly.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    const auto IsNear = [&near](const engine::Behaviour& handler) {
        return std::binary_search(near.begin(), near.end(), &handler.gameObject());
    };
    auto consider = [&](engine::Behaviour& handler, float within) {
        if (!IsNear(handler) || !Usable(handler)) return;
        const float d = DistanceToBody(handler.gameObject(), at);
        // `best` shrinks with each accepted vehicle. A car at 5 m fails its 3 m limit and leaves a
        // boat at 8 m to be chosen; a car at 2 m lowers `best` to 2 and rules that boat out. On a
        // tie the later candidate wins, so the order of the loops below matters.
        if (d <= within && d <= best) {
            best = d;
            nearest = &handler.gameObject();
        }
    };
    if (tanks) {
        for (TankManager* tank : engine.FindObjectsOfType<TankManager>()) consider(*tank, reach);
        return nearest;
    }
    // Wrecks are passed over, while a car without a health controller counts as intact.
    for (VechicleManager* car : engine.FindObjectsOfType<VechicleManager>())
        if (IsNear(*car) && (!car->HealthController || !car->HealthController->IsDead())) consider(*car, reach);
    for (MotorBikeHandler* bike : engine.FindObjectsOfType<MotorBikeHandler>())
        if (IsNear(*bike) && (!bike->HealthController || !bike->HealthController->IsDead())) consider(*bike, reach);
    for (HeliManager* heli : engine.FindObjectsOfType<HeliManager>()) consider(*heli, reach);
    for (BoatManager* boat : engine.FindObjectsOfType<BoatManager>()) consider(*boat, boatReach);
    return nearest;
}

void VehicleEntryButton::EnterNearest() {
    // Chosen afresh, since the player or the vehicle may have moved or died since the last
    // Refresh.
    engine::GameObject* vehicle = InReach();
    if (!vehicle) return;
    if (tanks) {
        if (auto* tank = vehicle->GetComponent<TankManager>()) tank->Entertank();
        return;
    }
    if (auto* car = vehicle->GetComponent<VechicleManager>())
        car->EnterCar();
    else if (auto* bike = vehicle->GetComponent<MotorBikeHandler>())
        bike->EnterBike();
    else if (auto* heli = vehicle->GetComponent<HeliManager>())
        heli->OnEnter();
    else if (auto* boat = vehicle->GetComponent<BoatManager>())
        boat->EnterBoat();
}

}  // namespace game
