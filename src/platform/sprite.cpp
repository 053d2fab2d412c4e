#include "platform/sprite.hpp"

#include <algorithm>

#include "platform/engine.hpp"

namespace engine {

GANGCITY_DESCRIBE(SpriteRenderer, Behaviour) {
    t.Field("sprite", &SpriteRenderer::sprite).Field("sortingOrder", &SpriteRenderer::sortingOrder);
}

std::vector<SpriteRenderer*> SpriteRenderer::InDrawOrder(std::vector<SpriteRenderer*> sprites) {
    std::erase(sprites, nullptr);
    // The input comes in creation order; a stable sort keeps it among sprites of equal order.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
    return sprites;
}

std::vector<SpriteRenderer*> SpriteRenderer::SceneDrawOrder() {
    return InDrawOrder(Engine::Current().FindObjectsOfType<SpriteRenderer>());
}

}  // namespace engine
