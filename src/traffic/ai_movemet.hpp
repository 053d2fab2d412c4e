#pragma once

#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "platform/game_object.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/reflect.hpp"

namespace game {

/// Makes a pedestrian wander: its AI walks to an invisible marker that is put on a random walkable point
/// 25 to 50 m away, and moved again every 30 s once the pedestrian has arrived.
class AiMovemet : public engine::Behaviour {
    GANGCITY_TYPE(AiMovemet)

    engine::Ref<engine::AICharacter> myAgent;
    int areaMask = 0;
    engine::Ref<engine::GameObject> positionObject;
    float lookAheadMinRange = 25.f;
    float lookAheadMaxRange = 50.f;
    glm::vec3 minBoundsPoint{-std::numeric_limits<float>::infinity()};
    glm::vec3 maxBoundsPoint{-std::numeric_limits<float>::infinity()};
    float boundsSize = -std::numeric_limits<float>::infinity();

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    void MuckAbout();
    /// Moves the marker to a new wander point; it stays where it is when no walkable point is in reach.
    void PickWanderPoint();

private:
    // Every activation makes a marker; all of them go with the pedestrian.
    std::vector<engine::Ref<engine::GameObject>> markers_;
};

}  // namespace game
