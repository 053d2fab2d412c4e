#include "core/hide_after_seconds.hpp"

#include "platform/game_object.hpp"

namespace game {

GANGCITY_DESCRIBE(HideAfterSeconds, engine::Behaviour) {
    t.Field("seconds", &HideAfterSeconds::seconds).Op("Hide", &HideAfterSeconds::Hide);
}

void HideAfterSeconds::OnEnable() {
    // Each showing counts from its own start.
    CancelInvoke(&HideAfterSeconds::Hide);
    Invoke(&HideAfterSeconds::Hide, seconds);
}

void HideAfterSeconds::Hide() { gameObject().SetActive(false); }

}  // namespace game
