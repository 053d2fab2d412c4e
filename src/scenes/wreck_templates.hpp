#pragma once

#include <string>

#include "platform/game_object.hpp"

namespace game::scenes {

/// The wreck a destroyed car leaves (a car handler's `DestroyedBody`): a burnt shell with two wheels on
/// each side that fly off when it appears; it is gone 4.5 s later.
[[nodiscard]] engine::PrefabRef CarWreckTemplate(const std::string& name = "CarWreck");
/// The wreck of a motorbike: a frame with one wheel at each end.
[[nodiscard]] engine::PrefabRef BikeWreckTemplate(const std::string& name = "BikeWreck");

}  // namespace game::scenes
