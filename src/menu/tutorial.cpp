/*
 * Hides tutorial markers the player touches, freezes scaled time while a panel object is enabled,
 * and stages the one-time parachute prompt. The prompt holds the character still, swaps the
 * walking controls for the parachute button and subscribes RestoreControls to the parachute's
 * onClosed event. RestoreControls reverses the swap and drops the subscription; OnDestroy drops it
 * too if it is still held, and listening_ tells both whether there is one.
 */
#include "menu/tutorial.hpp"

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/parachute_controller.hpp"
#include "platform/kit/character/third_person_camera.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/physics/collider.hpp"

namespace game {

GANGCITY_DESCRIBE(TutCmplt, engine::Behaviour) {}
GANGCITY_DESCRIBE(handleTime, engine::Behaviour) {}
GANGCITY_DESCRIBE(StopTimePlease, engine::Behaviour) {
    t.Op("RestoreControls", &StopTimePlease::RestoreControls).Op("Fired", &StopTimePlease::Fired);
}

namespace {

constexpr float kPromptPitchBackDrag = 8.75f;

void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void TutCmplt::OnTriggerEnter(engine::Collider& other) {
    if (other.CompareTag("Player")) gameObject().SetActive(false);
}

void handleTime::OnEnable() { engine::Time::SetTimeScale(0.f); }
void handleTime::OnDisable() { engine::Time::SetTimeScale(1.f); }

void StopTimePlease::OnTriggerEnter(engine::Collider& other) {
    // Nothing clears Onetime, so showing the object again does not replay the prompt.
    if (Onetime || !other.CompareTag("Player")) return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    engine::GameObject* character = gm->Character.get();
    auto* controller = character ? character->GetComponent<engine::ThirdPersonController>() : nullptr;
    if (controller) {
        controller->SetKinematic(true);
        if (controller->cameraRig) controller->cameraRig->autoBehind = true;
    }
    SetActive(gm->LockOn, false);
    SetActive(gm->ParachuteBtn, true);
    SetActive(gm->Joystick, false);
    SetActive(gm->LookView, false);
    SetActive(gm->ParachuteOnDialogue, true);
    if (gm->parachuteCntrl) {
        gm->parachuteCntrl->SetPitchBackDrag(kPromptPitchBackDrag);
        // The subscription has to outlast the SetActive(false) below: this object is already
        // hidden when the parachute closes, and RestoreControls must still run then.
        gm->parachuteCntrl->onClosed.Add(engine::Delegate::Bind(this, &StopTimePlease::RestoreControls));
        listening_ = true;
    }
    Onetime = true;
    gameObject().SetActive(false);
}

void StopTimePlease::RestoreControls() {
    GameManager* gm = GameManager::Instance.get();
    if (listening_ && gm && gm->parachuteCntrl)
        gm->parachuteCntrl->onClosed.Remove(engine::Delegate::Bind(this, &StopTimePlease::RestoreControls));
    // Cleared even without a GameManager, so a later OnDestroy does not try to remove the delegate
    // a second time.
    listening_ = false;
    if (!gm) return;
    engine::GameObject* character = gm->Character.get();
    if (auto* controller = character ? character->GetComponent<engine::ThirdPersonController>() : nullptr)
        controller->SetKinematic(false);
    SetActive(gm->LockOn, true);
    SetActive(gm->Joystick, true);
    SetActive(gm->LookView, true);
    SetActive(gm->ParachuteBtn, false);
    SetActive(gm->ParachuteOnDialogue, false);
}

void StopTimePlease::OnDestroy() {
    GameManager* gm = GameManager::Instance.get();
    if (listening_ && gm && gm->parachuteCntrl)
        gm->parachuteCntrl->onClosed.Remove(engine::Delegate::Bind(this, &StopTimePlease::RestoreControls));
}

}  // namespace game
