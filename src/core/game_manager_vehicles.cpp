#include "core/game_manager.hpp"

namespace game {

void GameManager::DescribeVehicleFlows(engine::TypeBuilder<GameManager>& t) { (void)t; }

}  // namespace game
