#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "platform/object.hpp"
#include "platform/random.hpp"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game::app {

/// The automatic player's part in the city traffic: it steps in front of a traffic car, waits for it to
/// stop and gets in, runs over a pedestrian and rams a traffic car until it is wrecked, all through the
/// player's walking, buttons and driving inputs. It writes a traffic line every 30 s of game time (alive,
/// limits, spawned, recycled) and a line per car taken and per pedestrian killed.
class TrafficActivity {
public:
    using Note = std::function<void(const std::string&)>;
    TrafficActivity(Note note, std::uint64_t seed) : note_(std::move(note)), random_(seed ^ 0x7aff1cULL) {}

    /// Every frame of the gameplay scene. True while the activity has the player's inputs.
    bool Step(engine::Engine& engine);
    /// The totals, for the session's summary.
    void Summary(std::ostream& out) const;

private:
    enum class Phase { Wait, StepInFront, GetIn, RunOver, Ram, GetOut, Done };
    void SetPhase(Phase phase, const std::string& why);
    void Watch(engine::Engine& engine);
    [[nodiscard]] bool Drive(engine::Engine& engine);

    Note note_;
    engine::Random random_;
    Phase phase_ = Phase::Wait;
    double phaseSince_ = 0;
    double now_ = 0;
    double start_ = -1;
    double nextLine_ = 30;
    double nextScan_ = 0;
    engine::Ref<engine::GameObject> car_;     // the traffic car being taken
    engine::Ref<engine::GameObject> target_;  // the pedestrian or car being hit
    struct Seen {
        bool car = false;
        bool ended = false;  // killed or wrecked: not a recycling
    };
    // Keyed by the objects' life blocks, which outlive them: a gone object reads null there.
    std::map<std::shared_ptr<engine::LifeBlock>, Seen> seen_;
    int spawnedCars_ = 0, spawnedPeople_ = 0, recycledCars_ = 0, recycledPeople_ = 0;
    int carsTaken_ = 0, pedestriansKilled_ = 0, carsWrecked_ = 0;
};

}  // namespace game::app
