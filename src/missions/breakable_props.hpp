#pragma once

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace game {

/// A street prop that breaks when a vehicle runs into it: the player's car, tank or helicopter earns
/// bounty for it once; every hit hides the prop a moment later, for good.
class BreakableProps : public engine::Behaviour {
    GANGCITY_TYPE(BreakableProps)
    /// The prop has been hit.
    bool Onetime = false;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void AddBountyPoint();
    void Reset();
};

}  // namespace game
