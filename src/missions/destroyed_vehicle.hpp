#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/routine.hpp"

namespace engine {
class Rigidbody;
}

namespace game {

/// Pushes `body` away from `origin` as an explosion of `force` newtons (for one physics tick) that
/// reaches `radius` metres and weakens linearly to nothing at its edge. The push direction is taken
/// from a point `upwardsModifier` metres below `origin`, which lifts what it throws.
void AddExplosionForce(engine::Rigidbody& body, float force, glm::vec3 origin, float radius, float upwardsModifier);

/// The wreck that replaces a destroyed car: on its first frame it plays its crash sound, throws its
/// wheels off and, 4.5 s later, removes itself and the wheels.
class Destroyedvehicle : public engine::Behaviour {
    GANGCITY_TYPE(Destroyedvehicle)
    using GO = engine::Ref<engine::GameObject>;

    std::vector<GO> Rightwheels;
    std::vector<GO> LeftWheels;
    float explosionForce = 500.f;
    float explosionRadius = 3.f;
    std::string soundDsrty;

    void Start() override;

private:
    engine::Routine RemoveWreck(std::vector<GO> thrown);
};

/// The wreck of a motorbike: the same as a car wreck with one wheel on each side.
class DestroyedBike : public engine::Behaviour {
    GANGCITY_TYPE(DestroyedBike)
    using GO = engine::Ref<engine::GameObject>;

    GO Rightwheels;
    GO LeftWheels;
    float explosionForce = 500.f;
    float explosionRadius = 3.f;
    std::string soundDsrty;

    void Start() override;

private:
    engine::Routine RemoveWreck(std::vector<GO> thrown);
};

}  // namespace game
