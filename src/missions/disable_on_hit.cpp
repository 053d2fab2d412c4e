/*
 * Reacts once to an object tagged "Player": shows the next step, hides the combat controls, logs
 * the tutorial event, starts traffic and switches itself off. Each scene reference is optional and
 * skipped when unset.
 */
#include "missions/disable_on_hit.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/ui.hpp"
#include "services/log_event.hpp"

namespace game {

GANGCITY_DESCRIBE(DisableOnHit, engine::Behaviour) {
    t.Field("Next", &DisableOnHit::Next).Field("MovePoint", &DisableOnHit::MovePoint).Field("vThird", &DisableOnHit::vThird);
}

void DisableOnHit::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    if (Next) Next->SetActive(true);
    GameManager* gm = GameManager::Instance.get();
    if (gm && gm->CombatBtns) {
        if (auto* group = gm->CombatBtns->GetComponent<engine::CanvasGroup>()) {
            // Alpha alone would leave invisible buttons that still take touches, so input is
            // turned off as well.
            group->alpha = 0.f;
            group->interactable = false;
            group->blocksRaycasts = false;
        } else {
            engine::Log::Error("CombatBtns has no canvas group to hide");
        }
    }
    LogEvent::LogGAEvent(std::string(events::kTutorial1Completed));
    if (gm && gm->TrafficTransform) gm->TrafficTransform->SetActive(true);
    gameObject().SetActive(false);
    // MovePoint acts purely as a switch; its position is not read.
    if (MovePoint && vThird) vThird->Roll();
}

}  // namespace game
