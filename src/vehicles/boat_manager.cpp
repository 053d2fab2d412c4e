/*
 * Handles getting in and out of a boat, and the trigger zones of the boat trip. BoatManager
 * switches steering, minimap and character placement for its own boat, while GameManager holds
 * which boat is in use. The three trigger classes react to a tagged collider by swapping
 * boundaries or tutorial objects, then deactivate their own object so that the step is not
 * repeated.
 */
#include "vehicles/boat_manager.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/log_event.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game {

GANGCITY_DESCRIBE(BoatManager, engine::Behaviour) {
    t.Field("ExitPositon", &BoatManager::ExitPositon)
        .Field("BoatDriver", &BoatManager::BoatDriver)
        .Op("EnterBoat", &BoatManager::EnterBoat)
        .Op("ExitBoat", &BoatManager::ExitBoat);
}

GANGCITY_DESCRIBE(PickBoat, engine::Behaviour) {
    t.Field("Next", &PickBoat::Next)
        .Field("Dalogue", &PickBoat::Dalogue)
        .Field("entercarboundary", &PickBoat::entercarboundary)
        .Field("boundray", &PickBoat::boundray)
        .Field("entercar", &PickBoat::entercar);
}

GANGCITY_DESCRIBE(ExitBoatAndEnterCar, engine::Behaviour) {
    t.Field("boundary", &ExitBoatAndEnterCar::boundary).Field("enterCarboundary", &ExitBoatAndEnterCar::enterCarboundary);
}

GANGCITY_DESCRIBE(ActiveShipIslandBoundary, engine::Behaviour) {
    t.Field("ShipIslandBoundary", &ActiveShipIslandBoundary::ShipIslandBoundary)
        .Field("RecentBoundary", &ActiveShipIslandBoundary::RecentBoundary);
}

void BoatManager::EnterBoat() {
    GameManager* gm = GameManager::Instance.get();
    // Leaves before anything changes, so a boat cannot become steerable without a game manager to
    // record the entry.
    if (!gm) return;
    vehicle::MinimapToVehicle(gameObject());
    // Every boat reads the one set of boat controls; only the one being steered may answer them.
    SetSteered(true);
    gm->EnterBoat(&gameObject());
}

// Does nothing on an object that has no BoatController.
void BoatManager::SetSteered(bool steered) {
    if (auto* boat = gameObject().GetComponent<engine::BoatController>()) boat->canControl = steered;
}

// Takes the controls away first, then returns the minimap to the character and places it at the
// exit point. GameManager's boat state is not changed here.
void BoatManager::ExitBoat() {
    SetSteered(false);
    vehicle::MinimapToCharacter(gameObject());
    vehicle::PlaceCharacter(ExitPositon.get());
}

void PickBoat::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    vehicle::SetActive(Next.get(), true);
    vehicle::SetActive(Dalogue.get(), true);
    vehicle::SetActive(boundray.get(), false);
    // The same class serves two tutorial steps: with `entercar` set it logs the start of tutorial
    // 4 and also lowers the car boundary, otherwise it logs the start of tutorial 3.
    if (entercar) {
        LogEvent::LogGAEvent(std::string(events::kTutorial4Started));
        vehicle::SetActive(entercarboundary.get(), false);
    } else {
        LogEvent::LogGAEvent(std::string(events::kTutorial3Started));
    }
    gameObject().SetActive(false);
}

void ExitBoatAndEnterCar::OnTriggerEnter(engine::Collider& other) {
    // A player on foot has no boat to leave, so only the boundary and this trigger are switched
    // off.
    if (other.CompareTag("Player")) {
        vehicle::SetActive(boundary.get(), false);
        gameObject().SetActive(false);
        return;
    }
    if (!other.CompareTag("Vehicle")) return;
    // Only the boat the player steers lands here: any other vehicle drifting in changes nothing.
    GameManager* gm = GameManager::Instance.get();
    // Compares by hierarchy rather than by object, so a collider on a child of the current boat
    // counts as the boat.
    if (!gm || !gm->InBoat || !gm->CurrentBoat || !other.transform().IsChildOf(gm->CurrentBoat->transform())) return;
    // Goes through GameManager, which knows the current boat; this trigger holds no reference to a
    // BoatManager.
    gm->ExitBoat();
    vehicle::SetActive(boundary.get(), false);
    gameObject().SetActive(false);
}

void ActiveShipIslandBoundary::OnTriggerEnter(engine::Collider& other) {
    // A stored value of 1 turns the trigger into a no-op, and it then stays active because the
    // deactivation below is not reached.
    if (engine::Engine::Current().store().GetInt(keys::kTut) == 1 || !other.CompareTag("Player")) return;
    vehicle::SetActive(ShipIslandBoundary.get(), true);
    vehicle::SetActive(RecentBoundary.get(), false);
    gameObject().SetActive(false);
}

}  // namespace game
