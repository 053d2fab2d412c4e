#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>

namespace engine {
class Engine;
class Random;
}  // namespace engine

namespace game::app {

/// The automatic player's daily rewards: in the menu he claims the waiting bonus day (and sometimes
/// asks to double it), spins the fortune wheel whenever a spin is free and answers the name prompt that
/// follows; in play he opens the daily missions when their badges light and claims what waits. He acts
/// only by taps and typing; the summary is read from the store and from the coins seen to arrive.
class DailyPlay {
public:
    using Note = std::function<void(const std::string& what)>;
    using Tap = std::function<bool(const std::string& path, const std::string& why)>;

    DailyPlay(Note note, Tap tap) : note_(std::move(note)), tap_(std::move(tap)) {}

    /// One decision in the menu or in play; true when it tapped or typed something.
    bool Act(engine::Engine& engine, engine::Random& random);
    /// After each frame: attributes coins that arrived with a prize panel to that reward.
    void Watch(engine::Engine& engine);
    /// Writes the summary lines.
    void Summarize(engine::Engine& engine, std::ostream& out) const;

private:
    bool InMenu(engine::Engine& engine, engine::Random& random);
    bool InPlay(engine::Engine& engine);
    /// Taps `path` and credits the coins the tap paid at once to `reward`.
    bool TapFor(engine::Engine& engine, const std::string& path, const std::string& why, const std::string& reward);
    [[nodiscard]] static bool Shown(engine::Engine& engine, const std::string& path);

    Note note_;
    Tap tap_;
    std::map<std::string, int> paid_;  // coins per reward
    std::map<std::string, int> counts_;
    std::map<std::string, bool> wasShown_;
    int coins_ = -1;
    bool askedDouble_ = false;
    bool closedBonus_ = false;
    bool wheelVisited_ = false;
};

}  // namespace game::app
