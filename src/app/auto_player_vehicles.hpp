#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "app/auto_player_activity.hpp"

namespace game::app {

/// Walks to the nearest helicopter, flies it to `goal` and lands there.
[[nodiscard]] std::unique_ptr<Activity> FlyTheHelicopterActivity(std::string name, glm::vec3 goal);
/// Gets into the tank and drives it into the river at `river`; the water puts him out.
[[nodiscard]] std::unique_ptr<Activity> DriveTheTankIntoTheRiverActivity(glm::vec3 river);
/// Takes the nearest boat out on the water and back.
[[nodiscard]] std::unique_ptr<Activity> BoatTripActivity();

}  // namespace game::app
