#pragma once

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The trigger that ends the first tutorial step when the player walks into it: the next step shows,
/// the combat buttons fade away, the city traffic starts and the trigger goes.
class DisableOnHit : public engine::Behaviour {
    GANGCITY_TYPE(DisableOnHit)
    using GO = engine::Ref<engine::GameObject>;

    GO Next;
    /// When set, the character rolls as it passes.
    GO MovePoint;
    engine::Ref<engine::ThirdPersonController> vThird;

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
