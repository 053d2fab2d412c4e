#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// A flat picture drawn in the UI plane. Sprites are drawn in rising `sortingOrder`; sprites of equal
/// order in the order they were made, so a later one covers an earlier one.
class SpriteRenderer : public Behaviour {
    GANGCITY_TYPE(SpriteRenderer)
    std::string sprite;
    glm::vec4 color{1.f};
    int sortingOrder = 0;

    /// `sprites` in drawing order (first drawn first); null entries are dropped.
    [[nodiscard]] static std::vector<SpriteRenderer*> InDrawOrder(std::vector<SpriteRenderer*> sprites);
    /// The running sprites of the loaded scenes in drawing order.
    [[nodiscard]] static std::vector<SpriteRenderer*> SceneDrawOrder();
};

}  // namespace engine
