#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
class Random;
class ThirdPersonController;
}  // namespace engine

namespace game {
class GameManager;
}

namespace game::app {

/// What the automatic player's activities have at hand: the game as the player sees it (objects by
/// name, the controller's state, read only), the player's hands (button taps, touch controls, walking,
/// driving) and the session's timeline and tallies. Activities act only through those inputs; they never
/// call an operation of the game's rules.
class AutoPlayer {
public:
    virtual ~AutoPlayer() = default;

    [[nodiscard]] virtual engine::Engine& engine() = 0;
    [[nodiscard]] virtual engine::Random& random() = 0;
    /// Seconds of game time since the gameplay scene first loaded.
    [[nodiscard]] virtual double PlayTime() const = 0;

    /// Writes a line of the timeline.
    virtual void Note(const std::string& what) = 0;
    /// Adds `n` to the summary's tally of `flow` (one entry of the summary's "flows" line per name).
    virtual void Tally(const std::string& flow, int n = 1) = 0;
    [[nodiscard]] virtual int Tallied(const std::string& flow) const = 0;

    /// Clicks the button on the object at `path` when it is shown and clickable; false otherwise.
    virtual bool Tap(const std::string& path, const std::string& why) = 0;
    /// The same without a line of the timeline (for buttons pressed over and over, like the fire button).
    virtual bool Press(const std::string& path) = 0;
    /// Writes an error line in the timeline, once for each path, when the player reaches for a button or a
    /// control at `path` that the scene does not have: a misnamed path must not leave him pressing nothing.
    virtual void Missing(const std::string& path) = 0;
};

/// How an activity's step went.
enum class Step {
    Going,   // still at it
    Done,    // finished what it set out to do
    GiveUp,  // could not finish; the player moves on
};

/// One thing the automatic player does in the city (drive a car, fly the helicopter, fetch a gun...).
/// The session plays the activities of CityActivities() one after the other and starts the list again
/// when it reaches the end. An activity runs only while play runs: no panel stops it and the player is
/// alive. When the player dies the running activity ends (End is called) and, after the revival, the
/// next one starts.
class Activity {
public:
    explicit Activity(std::string name) : name_(std::move(name)) {}
    virtual ~Activity() = default;

    [[nodiscard]] const std::string& name() const { return name_; }

    /// Whether it can start now; when not, it is skipped on this round.
    [[nodiscard]] virtual bool Ready(AutoPlayer&) { return true; }
    /// Whether it is played next, ahead of the rest of the round, once the activity under way has ended (an
    /// errand kept for a time of the session).
    [[nodiscard]] virtual bool Due(AutoPlayer&) { return false; }
    /// Called once when it starts.
    virtual void Begin(AutoPlayer&) {}
    /// One moment of play; `elapsed` is the game time since Begin.
    virtual Step Tick(AutoPlayer& player, double elapsed) = 0;
    /// Called once when it stops for any reason; lets go of every control it held.
    virtual void End(AutoPlayer&) {}
    /// The longest it may run, in seconds of game time; then it ends as given up.
    [[nodiscard]] virtual double Limit() const { return 90; }
    /// Whether it is played again on the next rounds of the list.
    [[nodiscard]] virtual bool Repeats() const { return true; }
    /// Whether it can start with the player at the wheel of a car (it goes on in that car); the others start
    /// with him on foot, and the session gets him out of whatever he sits in first.
    [[nodiscard]] virtual bool GoesOnInACar() const { return false; }

private:
    std::string name_;
};

using ActivityList = std::vector<std::unique_ptr<Activity>>;

class TrafficWatch;

/// The activities of the automatic session in the order they are played (auto_player_activities.cpp;
/// each activity lives in its own auto_player_<area>.cpp and adds one line there). The traffic activity
/// reads what `traffic` has seen.
[[nodiscard]] ActivityList CityActivities(TrafficWatch& traffic);

}  // namespace game::app
