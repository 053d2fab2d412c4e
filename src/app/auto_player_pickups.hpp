#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/auto_player_activity.hpp"
#include "app/auto_player_report.hpp"

namespace game::app {

/// Gets on the motorbike in the player's garage with the entry button, rides it towards the nearest
/// cash pickup for a while and gets off with the exit button.
[[nodiscard]] std::unique_ptr<Activity> RideTheMotorbikeActivity();
/// Walks into the nearest gold bar (its panel is answered like every other panel).
[[nodiscard]] std::unique_ptr<Activity> GoldBarActivity();
/// Drives a car (the one he sits in, or one he walks to) into the nearest ramp challenge's start, accepts
/// it and follows its route to the end point.
[[nodiscard]] std::unique_ptr<Activity> RampChallengeActivity();

/// A panel of the money flows and the button the player answers it with.
struct MoneyAnswer {
    const char* panel;
    const char* button;
};
/// Checked in order, like the session's own answers.
extern const MoneyAnswer kMoneyAnswers[];
extern const int kMoneyAnswerCount;

/// What the player sees of the money flows, watched every frame: the pickups that vanish by kind, the
/// speed camera's capture and too-slow panels, the ramp challenges started, won and timed out, and the
/// motorbike rides.
class MoneyWatch {
public:
    void Watch(AutoPlayer& player);
    /// The summary's figures of those flows.
    [[nodiscard]] Figures figures() const;

private:
    std::map<std::string, bool> shown_;
    std::map<std::string, int> counts_;
    bool inBike_ = false;
    bool playingRamp_ = false;
};

}  // namespace game::app
