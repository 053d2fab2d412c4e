/*
 * Fills a level's target slots whenever its group is enabled. Slots are matched by index across
 * spots, templates and targets, and one that still holds a target is left untouched.
 */
#include "missions/level_targets.hpp"

#include <algorithm>

namespace game {

GANGCITY_DESCRIBE(LevelTargets, engine::Behaviour) {
    t.Field("NamePrefix", &LevelTargets::NamePrefix).Op("LiveTargets", &LevelTargets::LiveTargets);
}

void LevelTargets::OnEnable() {
    // Existing entries survive the resize, so only gaps are filled. A spot without a template
    // keeps an empty slot, which LiveTargets does not count.
    Targets.resize(Spots.size());
    for (std::size_t i = 0; i < Spots.size() && i < Templates.size(); ++i) {
        // A target that died or was wrecked on an earlier attempt is made again.
        if (Targets[i] || !Spots[i] || !Templates[i]) continue;
        const engine::Transform& spot = Spots[i]->transform();
        engine::GameObject* target = engine::Instantiate(Templates[i], spot.position(), spot.rotation(), &transform());
        if (!target) continue;
        target->name = NamePrefix + std::to_string(i);
        Targets[i] = target;
    }
}

int LevelTargets::LiveTargets() const {
    return static_cast<int>(std::count_if(Targets.begin(), Targets.end(), [](const auto& t) { return t.get(); }));
}

}  // namespace game
