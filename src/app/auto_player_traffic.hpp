#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/auto_player_activity.hpp"
#include "app/auto_player_report.hpp"
#include "platform/object.hpp"

namespace engine {
class Engine;
}  // namespace engine

namespace game::app {

/// What the player sees of the city traffic, watched every frame of play: traffic cars and pedestrians
/// that come (spawned) and go without being killed or wrecked (recycled), pedestrians killed and traffic
/// cars wrecked. It writes a traffic line every 30 s of game time and a line per pedestrian killed and per
/// traffic car wrecked.
class TrafficWatch {
public:
    void Watch(AutoPlayer& player);
    /// The summary's figures of the traffic.
    [[nodiscard]] Figures figures() const;
    [[nodiscard]] int pedestriansKilled() const { return pedestriansKilled_; }
    [[nodiscard]] int carsWrecked() const { return carsWrecked_; }
    /// Counted by the activity when the player sits in a traffic car he took.
    void CountTaken() { ++carsTaken_; }

private:
    struct Seen {
        bool car = false;
        bool ended = false;  // killed or wrecked: not a recycling
    };
    double nextScan_ = 0;
    double nextLine_ = -1;
    // Keyed by the objects' life blocks, which outlive them: a gone object reads null there.
    std::map<std::shared_ptr<engine::LifeBlock>, Seen> seen_;
    int spawnedCars_ = 0, spawnedPeople_ = 0, recycledCars_ = 0, recycledPeople_ = 0;
    int carsTaken_ = 0, pedestriansKilled_ = 0, carsWrecked_ = 0;
};

/// The automatic player's part in the city traffic: he steps in front of a traffic car, waits for it to
/// stop and gets in with the entry button, runs a pedestrian over and rams a traffic car until it is
/// wrecked, with the car's pedals and steering, and gets out with the exit button. The crimes come from
/// the game noticing the person run over and the wreck.
[[nodiscard]] std::unique_ptr<Activity> TrafficActivity(TrafficWatch& watch);

}  // namespace game::app
