#include "missions/destroy_it.hpp"

#include "core/game_manager.hpp"
#include "platform/event.hpp"
#include "platform/log.hpp"

namespace game {

namespace {

constexpr float kRemoveDelay = 3.f;

}  // namespace

GANGCITY_DESCRIBE(DestroyIt, engine::Behaviour) {
    t.Field("tut", &DestroyIt::tut)
        .Field("AI", &DestroyIt::AI)
        .Op("RemoveIt", &DestroyIt::RemoveIt)
        .Op("RemoveAfterSomeTime", &DestroyIt::RemoveAfterSomeTime)
        .Op("updateTarget", &DestroyIt::updateTarget);
}

void DestroyIt::Awake() {
    if (!AI) AI = gameObject().GetComponent<engine::AICharacter>();
}

void DestroyIt::OnEnable() { GameManager::_PlayerStatus.Add(engine::Delegate::Bind(this, &DestroyIt::updateTarget)); }

void DestroyIt::OnDisable() {
    GameManager::_PlayerStatus.Remove(engine::Delegate::Bind(this, &DestroyIt::updateTarget));
}

void DestroyIt::updateTarget() {
    if (AI) AI->Retarget();
}

void DestroyIt::RemoveIt() {
    // The death notification may come more than once; the kill is counted only the first time.
    if (removed_) return;
    removed_ = true;
    GameManager* gm = GameManager::Instance.get();
    if (!tut && gm) {
        // The controller's cash effect is a scene object, not a template, so no copy of it is dropped.
        gm->onRemove(&gameObject());
        gm->OnKillpoliceOfficer();
    } else if (!tut) {
        engine::Log::Info("{}: the scene has no GameManager to report the police kill to", gameObject().name);
    }
    RemoveAfterSomeTime();
}

void DestroyIt::RemoveAfterSomeTime() { engine::Destroy(&gameObject(), kRemoveDelay); }

}  // namespace game
