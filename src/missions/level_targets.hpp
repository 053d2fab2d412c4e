#pragma once

#include <string>
#include <vector>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The targets a story level's group holds for its mission (civilians to kill, cars to wreck): each
/// activation of the group recreates any that is gone at its spot, so a failed attempt never leaves the
/// level without enough of them.
class LevelTargets : public engine::Behaviour {
    GANGCITY_TYPE(LevelTargets)
    /// Target i is made from template i at spot i and named `NamePrefix` followed by i.
    std::vector<engine::PrefabRef> Templates;
    std::vector<engine::Ref<engine::GameObject>> Spots;
    std::string NamePrefix;
    std::vector<engine::Ref<engine::GameObject>> Targets;

    void OnEnable() override;

    /// Targets standing now.
    [[nodiscard]] int LiveTargets() const;
};

}  // namespace game
