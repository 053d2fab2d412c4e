#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/auto_player_report.hpp"

#include "app/auto_player_activity.hpp"

namespace engine {
class Engine;
class Random;
}  // namespace engine

namespace game::app {

/// The automatic player's answers to the side missions' panels: while he is not `keen` (his own round of
/// activities is not played yet) he lets every side call go; then he answers most and lets some ring off
/// (by the session's seed), and starts the offered mission. True when it tapped something.
bool AnswerSidePanels(engine::Engine& engine, engine::Random& random, bool keen,
                      const std::function<bool(const std::string&, const std::string&)>& tap);
/// True while an answered side mission runs.
[[nodiscard]] bool SideMissionRunning(AutoPlayer& player);
/// Plays the running side mission as a player would: fights the gangsters, walks the witness over,
/// rams the rival's car with his own car.
[[nodiscard]] std::unique_ptr<Activity> PlaySideMissionActivity();
/// On foot, now and then: throws the dog's ball and waits for the dog to bring it back.
[[nodiscard]] std::unique_ptr<Activity> ThrowTheBallActivity();
/// The summary line of the side missions and the dog, read from the mission manager's panels and counts
/// and from the events logged.
[[nodiscard]] Figures SideSummary(engine::Engine& engine, const std::map<std::string, int>& events);

}  // namespace game::app
