#pragma once

#include "platform/reflect.hpp"

namespace game {

/// A water volume's trigger: throws the player out of the car, motorbike, helicopter, tank or parachute
/// that has come into the water (the vehicle is lost, the player is put down at its exit point), and
/// hands the on-foot camera back to the player outside the tutorial.
class FallInWater : public engine::Behaviour {
    GANGCITY_TYPE(FallInWater)

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
