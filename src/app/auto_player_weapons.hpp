#pragma once

#include <memory>

#include "app/auto_player_activity.hpp"

namespace game::app {

/// Walks through the pistol stand and the rifle stand and comes away with both guns.
[[nodiscard]] std::unique_ptr<Activity> FetchGunsActivity();
// The next three are played while the player has died fewer than `deaths` times in the session.
/// Shoots a parked car to a wreck (a crime).
[[nodiscard]] std::unique_ptr<Activity> WreckACarActivity(int deaths);
/// Shoots the officers who come, each kill a star, until four stars.
[[nodiscard]] std::unique_ptr<Activity> FightThePoliceActivity(int deaths);
/// Stops fighting and lets the police bring him down.
[[nodiscard]] std::unique_ptr<Activity> FallToThePoliceActivity(int deaths);

}  // namespace game::app
