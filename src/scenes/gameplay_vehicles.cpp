#include "scenes/gameplay_parts.hpp"

namespace game::scenes {

void BuildGameplayVehicles(GameplayContext& ctx) { (void)ctx; }

}  // namespace game::scenes
