#include "core/game_manager.hpp"

namespace game {

void GameManager::DescribePoliceFlows(engine::TypeBuilder<GameManager>& t) {
    t.Op("HideAllStars", &GameManager::HideAllStars);
}

void GameManager::HideAllStars() {
    for (const auto& star : Stars)
        if (star) star->gameObject().SetActive(false);
    hasSpawnedPolice = false;
}

}  // namespace game
