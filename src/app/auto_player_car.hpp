#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/auto_player_activity.hpp"
#include "platform/game_object.hpp"

namespace game::app {

/// An errand by car. At the wheel already, he drives on in that car; on foot he walks to a car (his own
/// when it is near, else the nearest parked car nobody drives) and gets in with the entry button. Then he
/// drives as the errand plans and brakes to a stop. He stays at the wheel: the session gets him out unless
/// the next activity goes on in the car.
class CarErrand : public Activity {
public:
    using Activity::Activity;

    bool Ready(AutoPlayer& player) override;
    void Begin(AutoPlayer& player) override;
    Step Tick(AutoPlayer& player, double elapsed) override;
    void End(AutoPlayer& player) override;
    bool GoesOnInACar() const override { return true; }

protected:
    /// Chooses the route once the player sits in the car.
    virtual void Plan(AutoPlayer& player) = 0;
    /// One moment of the drive, `driving` seconds after it began; true once it is over.
    virtual bool Drive(AutoPlayer& player, double driving) = 0;

private:
    enum class Phase { Walk, GetIn, Drive, Stop };
    Phase phase_ = Phase::Walk;
    double since_ = 0;
    double tappedAt_ = -10;
    engine::Ref<engine::GameObject> car_;
};

/// One stretch of a drive: to `to` at about `kmh`, over the roads (or, `straight`, straight at it, for a
/// stretch along one road such as the run through a speed camera), until within `within` metres; with
/// `nos`, a tap of the NOS button as it begins.
struct DriveLeg {
    glm::vec3 to{0.f};
    float kmh = 60.f;
    float within = 8.f;
    bool straight = false;
    bool nos = false;
};

/// Drives a car about town, to a random place a few hundred metres away.
[[nodiscard]] std::unique_ptr<Activity> DriveTheCarActivity();
/// Walks to a place a little way off (when nothing else can be done).
[[nodiscard]] std::unique_ptr<Activity> WalkAboutActivity();
/// Runs over the walkable ground to `goal`, once.
[[nodiscard]] std::unique_ptr<Activity> WalkToActivity(std::string name, glm::vec3 goal);
/// Drives a car along `legs`, one after the other, once.
[[nodiscard]] std::unique_ptr<Activity> DriveTheCarToActivity(std::string name, std::vector<DriveLeg> legs);

}  // namespace game::app
