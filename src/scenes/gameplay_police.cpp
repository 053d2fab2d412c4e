#include "scenes/gameplay_parts.hpp"

namespace game::scenes {

void BuildGameplayPolice(GameplayContext& ctx) { (void)ctx; }

}  // namespace game::scenes
