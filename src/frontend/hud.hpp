#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace game::frontend {

/// What the HUD shows, read from the gameplay scene's own objects each frame.
struct HudValues {
    /// False outside the gameplay scene: nothing of the rest is set.
    bool inPlay = false;
    /// The coin and bounty read-outs as the scene's counters show them.
    std::string coins;
    std::string bounty;
    /// The NOS count of the car's NOS button.
    std::string nos;
    /// 0 to 1: the health slider and the fuel gauge.
    float health = 0.f;
    float fuel = 0.f;
    bool inVehicle = false;
    /// km/h of the vehicle the player sits in (0 on foot).
    float speedKmh = 0.f;
    /// Wanted stars showing (0 to 5).
    int stars = 0;
    std::string weapon;
    int ammoInClip = 0;
    int ammoReserve = 0;
    /// The offer countdown: its text while it runs.
    bool countdown = false;
    std::string countdownText;
};

[[nodiscard]] HudValues ReadHud(engine::Engine& engine);

}  // namespace game::frontend
