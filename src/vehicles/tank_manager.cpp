/*
 * Puts the player into and out of a tank and hurts what the driven tank touches. Entertank reaches
 * EnterAfterAd directly or through the interstitial's callback, and from then on GameManager's
 * InTank and CurrentTank tell which tank is driven. ExitTank does not move the tank, whereas
 * OnEnterWaterExit places the character at ExitPstn and later has OffTank freeze the tank at its
 * start point. The next entry undoes that freeze and clears OneTime.
 */
#include "vehicles/tank_manager.hpp"

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "services/admob_handler.hpp"

namespace game {

namespace {

constexpr float kResetDelay = 3.f;

}  // namespace

GANGCITY_DESCRIBE(TankManager, engine::Behaviour) {
    using T = TankManager;
    t.Field("Parent", &T::Parent)
        .Field("myBody", &T::myBody)
        .Field("Joystick", &T::Joystick)
        .Field("ExitPstn", &T::ExitPstn)
        .Op("Entertank", &T::Entertank)
        .Op("EnterAfterAd", &T::EnterAfterAd)
        .Op("ExitTank", &T::ExitTank)
        .Op("OnEnterWaterExit", &T::OnEnterWaterExit)
        .Op("OnOut", &T::OnOut)
        .Op("OffTank", &T::OffTank)
        .Op("ChangeLayer", &T::ChangeLayer)
        .Op("RevertLayer", &T::RevertLayer)
        .Op("WasPutOut", &T::WasPutOut);
}

engine::Rigidbody* TankManager::Body() const { return gameObject().GetComponent<engine::Rigidbody>(); }

bool TankManager::DrivenByPlayer() const {
    const GameManager* gm = GameManager::Instance.get();
    // Both tests are needed: InTank says the player drives some tank, and CurrentTank says which
    // one.
    return gm && gm->InTank && gm->CurrentTank == &gameObject();
}

void TankManager::Entertank() {
    if (entryPending_) return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->admobHandler) {
        EnterAfterAd();
        return;
    }
    // Set before the interstitial is requested: were the callback to run inside ShowInt, setting
    // it afterwards would leave it true and block later entries.
    entryPending_ = true;
    gm->admobHandler->ShowInt(engine::Delegate::Bind(this, &TankManager::EnterAfterAd), false);
}

void TankManager::EnterAfterAd() {
    entryPending_ = false;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // OffTank leaves the body kinematic after a water exit, and forces do not move a kinematic
    // body.
    if (engine::Rigidbody* body = Body()) body->SetKinematic(false);
    gm->EnterTank(&gameObject());
    vehicle::MinimapToVehicle(gameObject());
    gm->InTank = true;
    // Every trip may end in the water again: the next water exit must place the character once more.
    OneTime = false;
    if (gm->ZYTCam)
        if (auto* camera = gm->ZYTCam->GetComponent<engine::TankCamera>()) camera->SetTarget(&gameObject());
    ChangeLayer();
}

void TankManager::ChangeLayer() {
    vehicle::SetLayers(Parent.get(), myBody.get(), layers::kPlayer, layers::kPlayer, "Player");
}

void TankManager::RevertLayer() {
    // The two layers differ here, unlike in ChangeLayer, so their order matters.
    vehicle::SetLayers(Parent.get(), myBody.get(), layers::kTriggers, layers::kVehicle, "Vehicle");
}

void TankManager::LeaveTank() {
    vehicle::MinimapToCharacter(gameObject());
    if (GameManager* gm = GameManager::Instance.get()) gm->InTank = false;
    RevertLayer();
}

void TankManager::ExitTank() {
    vehicle::UprightCharacter();
    LeaveTank();
}

void TankManager::OnEnterWaterExit() {
    // While OneTime is set, another water contact does not place the character again, but it still
    // schedules the reset.
    if (!OneTime) OnOut();
    Invoke(&TankManager::OffTank, kResetDelay);
}

void TankManager::OnOut() {
    OneTime = true;
    vehicle::MinimapToCharacter(gameObject());
    if (GameManager* gm = GameManager::Instance.get()) gm->InTank = false;
    vehicle::PlaceCharacter(ExitPstn.get());
    RevertLayer();
}

void TankManager::OffTank() {
    // Being kinematic holds the tank still at its start point until the next entry. Without a
    // tnkPstn it is frozen where it is.
    if (engine::Rigidbody* body = Body()) body->SetKinematic(true);
    const GameManager* gm = GameManager::Instance.get();
    if (gm && gm->tnkPstn)
        transform().SetPositionAndRotation(gm->tnkPstn->transform().position(), gm->tnkPstn->transform().rotation());
    // Passing true includes inactive children, so the stick is released even when its controls are
    // already hidden.
    if (Joystick)
        if (auto* stick = Joystick->GetComponentInChildren<engine::TouchJoystick>(true)) stick->Release();
}

void TankManager::OnTriggerEnter(engine::Collider& other) {
    if (!DrivenByPlayer()) return;
    // The tank's own colliders are skipped, or it would damage itself.
    if (other.transform().IsChildOf(transform())) return;
    engine::GameObject& touched = other.gameObject();
    auto* health = touched.GetComponent<engine::CharacterHealth>();
    if (health) health->Damage(damage.damageValue);
    // An AI of the template is its own health holder: it is not hurt twice by one touch.
    auto* ai = touched.GetComponent<engine::AICharacter>();
    if (ai && ai != health) ai->Damage(damage.damageValue);
}

}  // namespace game
