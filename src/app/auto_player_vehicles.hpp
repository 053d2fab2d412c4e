#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/auto_player_activity.hpp"

namespace game::app {

/// Walks to the nearest helicopter, flies it to `goal` and lands there.
[[nodiscard]] std::unique_ptr<Activity> FlyTheHelicopterActivity(std::string name, glm::vec3 goal);
/// Gets into the tank and drives it along `way`, whose last point is in the river; the water puts him out.
[[nodiscard]] std::unique_ptr<Activity> DriveTheTankIntoTheRiverActivity(std::vector<glm::vec3> way);
/// Takes the nearest boat out on the water and back.
[[nodiscard]] std::unique_ptr<Activity> BoatTripActivity();

}  // namespace game::app
