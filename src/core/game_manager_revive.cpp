#include "core/game_manager.hpp"

namespace game {

void GameManager::DescribeReviveFlows(engine::TypeBuilder<GameManager>& t) { (void)t; }

}  // namespace game
