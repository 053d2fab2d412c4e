#include "scenes/gameplay_parts.hpp"

namespace game::scenes {

void BuildGameplayRevive(GameplayContext& ctx) { (void)ctx; }

}  // namespace game::scenes
