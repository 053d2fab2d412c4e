/*
 * Shared steps for vehicles: health events, minimap and layer changes, putting the character back
 * on foot, the entry ad and the wreck. The handlers call these in their own order, and most
 * helpers reach the character, cameras and panels through the gameplay controller, doing nothing
 * to what is absent. VehicleHealth compares health between frames to raise its events, and
 * DelayedRestore holds the one flag that decides who lets a waiting character out.
 */
#include "vehicles/vehicle_common.hpp"

#include <glm/gtc/quaternion.hpp>

#include "core/game_manager.hpp"
#include "missions/triggershandler.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/physics/rigidbody.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"

namespace game {

GANGCITY_DESCRIBE(VehicleHealth, engine::CharacterHealth) {}

// Starts from the current health, so the first Update does not take the starting value for a loss.
void VehicleHealth::Awake() { lastHealth_ = health; }

void VehicleHealth::Update() {
    if (health < lastHealth_) {
        // Stored before the event, so a listener that kills the vehicle does not make OnDeath
        // report the same loss again.
        lastHealth_ = health;
        onDamaged.Raise();
    }
    // Follows healing upwards too. After 100, 85 raises the event, 95 raises nothing, and a later
    // 90 raises it again.
    lastHealth_ = health;
}

void VehicleHealth::OnDeath() {
    // The damage that killed the vehicle is told first, as the health holder of the template does.
    if (health < lastHealth_) {
        // Brings the record up to date, so an Update after the death does not report this damage a
        // second time.
        lastHealth_ = health;
        onDamaged.Raise();
    }
    onDead.Raise();
}

namespace vehicle {

namespace {

// Both sides are switched in one pass with opposite values, so the vehicle and the character do
// not both stay on the minimap. A missing camera or item is skipped.
void SwitchMinimap(engine::GameObject& vehicle, bool toVehicle) {
    GameManager* gm = GameManager::Instance.get();
    auto* vehicleCamera = vehicle.GetComponentInChildren<engine::MinimapCamera>(true);
    auto* vehicleItem = vehicle.GetComponentInChildren<engine::MinimapItem>(true);
    engine::MinimapCamera* characterCamera = nullptr;
    engine::MinimapItem* characterItem = nullptr;
    if (gm && gm->Character) {
        characterCamera = gm->Character->GetComponentInChildren<engine::MinimapCamera>(true);
        characterItem = gm->Character->GetComponentInChildren<engine::MinimapItem>(true);
    }
    if (vehicleCamera) vehicleCamera->SetEnabled(toVehicle);
    if (vehicleItem) vehicleItem->SetEnabled(toVehicle);
    if (characterCamera) characterCamera->SetEnabled(!toVehicle);
    if (characterItem) characterItem->SetEnabled(!toVehicle);
    // The renderer is given the camera just enabled, or null when that side has none.
    if (gm && gm->mapRenderer) gm->mapRenderer->ShowCamera(toVehicle ? vehicleCamera : characterCamera);
}

}  // namespace

void MinimapToVehicle(engine::GameObject& vehicle) { SwitchMinimap(vehicle, true); }

void MinimapToCharacter(engine::GameObject& vehicle) { SwitchMinimap(vehicle, false); }

void DetachCharacter(const engine::GameObject* vehicle) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Character) return;
    engine::Transform& character = gm->Character->transform();
    // With a vehicle given, a character that is on foot or carried by something else keeps its
    // parent.
    if (vehicle && !character.IsChildOf(vehicle->transform())) return;
    character.SetParent(nullptr);
}

void UprightCharacter() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Character) return;
    engine::Transform& t = gm->Character->transform();
    // The rotation is rebuilt from the heading alone: a character tipped over in a rolled car
    // facing 90 degrees stands upright, still facing 90.
    const float heading = engine::HeadingDegrees(t.forward());
    t.SetRotation(glm::angleAxis(glm::radians(heading), glm::vec3(0.f, 1.f, 0.f)));
}

void PlaceCharacter(const engine::GameObject* exitPoint) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Character) return;
    // Unparented before the move, so the vehicle's later motion or removal does not carry the
    // character along.
    DetachCharacter();
    if (exitPoint) gm->Character->transform().SetPosition(exitPoint->transform().position());
    UprightCharacter();
}

void SetLayers(engine::GameObject* top, engine::GameObject* body, int topLayer, int bodyLayer, std::string_view tag) {
    if (top) {
        top->layer = topLayer;
        top->tag = std::string(tag);
    }
    if (body) body->layer = bodyLayer;
}

void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) { SetActive(object.get(), active); }

void SetDrag(const engine::GameObject* object, float drag) {
    if (!object) return;
    if (auto* body = object->GetComponentInParent<engine::Rigidbody>()) body->SetDrag(drag);
}

bool ShowEntryAd(bool& pending, engine::Delegate enter) {
    GameManager* gm = GameManager::Instance.get();
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    if (!gm || !gm->admobHandler || !timer || !timer->canPlayAd) return false;
    // Set before the ad is shown: if the ad closes within the call, enter clears the flag, and
    // setting it afterwards would leave the entry blocked.
    pending = true;
    gm->admobHandler->ShowInt(std::move(enter), false);
    gm->AfterAdShow();
    return true;
}

void DelayedRestore::Start(engine::Behaviour& owner, engine::Routine routine) {
    pending_ = true;
    routine_ = owner.StartCoroutine(std::move(routine));
}

void DelayedRestore::Cancel(engine::Behaviour& owner) {
    // The handle is used only while a restore waits, so a routine that has ended is not stopped
    // again.
    if (!pending_) return;
    pending_ = false;
    owner.StopCoroutine(routine_);
}

bool DelayedRestore::Take() {
    if (!pending_) return false;
    // Clearing the flag while answering makes a second call return false, so the character is let
    // out once.
    pending_ = false;
    return true;
}

bool IsMissionVehicle(const engine::GameObject& vehicle) {
    const auto* handler = vehicle.GetComponent<Triggershandler>();
    // A vehicle without a trigger handler is an ordinary one.
    return handler && handler->lvl4vehicle;
}

void LeaveWreck(const engine::PrefabRef& wreck, const engine::GameObject* body) {
    if (wreck && body) engine::Instantiate(wreck, body->transform().position(), body->transform().rotation());
}

void Wreck(engine::GameObject* parent, const engine::PrefabRef& wreck, const engine::GameObject* body) {
    if (parent) engine::Destroy(parent);
    LeaveWreck(wreck, body);
}

void DieWithPlayer(engine::GameObject& vehicle, const engine::PrefabRef& wreck, const engine::GameObject* body) {
    if (GameManager* gm = GameManager::Instance.get()) gm->ONFallInWater();
    LeaveWreck(wreck, body);
    // Switched off last, once the body's pose has been read for the wreck; this also runs the
    // handler's OnDisable.
    vehicle.SetActive(false);
}

void ShowCharacterOnFoot(engine::GameObject& vehicle) {
    // Comes before the controller test, so the vehicle's own minimap parts are switched off even
    // without a controller.
    MinimapToCharacter(vehicle);
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    if (gm->CharacterCamera) gm->CharacterCamera->SetEnabled(true);
    SetActive(gm->Character, true);
}

void CloseFuelEndPanel() {
    const GameManager* gm = GameManager::Instance.get();
    if (gm && gm->FuelEndPanel && gm->FuelEndPanel->activeSelf()) gm->FuelEndPanel->SetActive(false);
}

}  // namespace vehicle

}  // namespace game
