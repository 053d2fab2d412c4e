#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "app/auto_player_activity.hpp"

namespace game::app {

/// Walks to his own car, drives it across town and gets out again.
[[nodiscard]] std::unique_ptr<Activity> DriveTheCarActivity();
/// Walks to a place a little way off (when nothing else can be done).
[[nodiscard]] std::unique_ptr<Activity> WalkAboutActivity();
/// Runs over the walkable ground to `goal`, once.
[[nodiscard]] std::unique_ptr<Activity> WalkToActivity(std::string name, glm::vec3 goal);
/// Drives his car to a given place.
[[nodiscard]] std::unique_ptr<Activity> DriveTheCarToActivity(std::string name, glm::vec3 goal);

}  // namespace game::app
