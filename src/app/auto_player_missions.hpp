#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/auto_player_activity.hpp"
#include "app/auto_player_report.hpp"

namespace engine {
class Engine;
class Random;
}  // namespace engine

namespace game::app {

/// The automatic player's answers to the story missions' panels: a `keen` player accepts the call (now and
/// then he rejects it all the same), one who is busy with his own round of the city picks "later" or
/// rejects it; he starts the briefed mission, now and then asks for the double reward, and continues from
/// the reward and failure panels. It acts only by tapping the panels' buttons through `tap` (path,
/// reason). True when it tapped something.
bool AnswerStoryPanels(engine::Engine& engine, engine::Random& random, bool keen,
                       const std::function<bool(const std::string&, const std::string&)>& tap);

/// Plays the phone-call mission whose objective is on screen as a player would: to the mission car and
/// over the roads to the marked destination, then the level's task (shoot the gangsters, steal the
/// guarded car and deliver it, floor the throttle, shoot civilians or civilian cars, drive the tank to
/// the gang). Now and then it leaves the mission or lets its time run out.
[[nodiscard]] std::unique_ptr<Activity> PlayStoryMissionActivity();
/// True while a story mission's objective is on screen: the mission activity comes before any other.
[[nodiscard]] bool StoryMissionOnScreen(AutoPlayer& player);
/// True while the accepted mission's loading cover is up: the player waits for the briefing.
[[nodiscard]] bool StoryMissionLoading(AutoPlayer& player);

/// The story and roaming rewards' share of a coin change, read from which reward panel is up.
struct StoryCoins {
    int story = 0;
    int roaming = 0;
    int startLevel = -1;
    void Attribute(engine::Engine& engine, int delta);
};

/// The summary's figures of the story missions, from the analytics events counted, the panels opened and
/// the stored level.
[[nodiscard]] Figures StorySummary(engine::Engine& engine, const std::map<std::string, int>& events,
                                       const std::map<std::string, int>& panelOpens, const StoryCoins& coins);

}  // namespace game::app
