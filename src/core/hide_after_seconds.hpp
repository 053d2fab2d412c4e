#pragma once

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace game {

/// Hides its object `seconds` of game time after each showing: the floating amounts, the camera flash
/// and the short reward panels go away by themselves.
class HideAfterSeconds : public engine::Behaviour {
    GANGCITY_TYPE(HideAfterSeconds)
    float seconds = 1.f;

    void OnEnable() override;
    void Hide();
};

}  // namespace game
