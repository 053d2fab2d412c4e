#pragma once

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {
class Collider;
}

namespace game {

/// The trigger reactions of the player character and of every car and motorbike: the character picks up
/// cash, a vehicle with the player in it picks up cash, NOS bottles and fuel cans, and the level-3 car
/// to steal completes its mission when it reaches the delivery point.
class Triggershandler : public engine::Behaviour {
    GANGCITY_TYPE(Triggershandler)
    /// This is the player character.
    bool Player = false;
    /// This is a car or a motorbike.
    bool Vehicle = false;
    /// This is the level-3 car to steal.
    bool lvl4vehicle = false;

    void OnTriggerEnter(engine::Collider& other) override;

private:
    /// The vehicle this handler sits on is driven or ridden by the player.
    [[nodiscard]] bool CarriesPlayer() const;
};

}  // namespace game
