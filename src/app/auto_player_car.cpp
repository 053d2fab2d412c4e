#include "app/auto_player_car.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/random.hpp"

namespace game::app {

namespace {

/// Walks to the player's own car, gets in with the entry button, drives it over the roads to `goal` (a
/// random place a few hundred metres away when it has none), stops and gets out with the exit button.
class DriveTheCar : public Activity {
public:
    DriveTheCar(std::string name, std::optional<glm::vec3> goal) : Activity(std::move(name)), goal_(goal) {}

    bool Ready(AutoPlayer& player) override {
        const GameManager* gm = moves::Controller();
        return gm && gm->PlayerCar && gm->PlayerCar->activeInHierarchy() && moves::OnFoot() &&
               moves::Flat(moves::PlayerPosition(), gm->PlayerCar->transform().position()) < 250.f &&
               moves::Shown(player, "EnterCarBtn");
    }

    void Begin(AutoPlayer&) override {
        phase_ = Phase::Walk;
        tapped_ = false;
        lastReport_ = 0;
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        GameManager* gm = moves::Controller();
        engine::GameObject* car = gm ? gm->PlayerCar.get() : nullptr;
        if (!car) return Step::GiveUp;
        switch (phase_) {
            case Phase::Walk:
                if (moves::WalkTo(player, car->transform().position(), 2.5f) || elapsed > 60) {
                    moves::StandStill();
                    phase_ = Phase::GetIn;
                    since_ = elapsed;
                }
                return Step::Going;
            case Phase::GetIn:
                if (gm->InCar) {
                    phase_ = Phase::Drive;
                    const glm::vec3 here = moves::PlayerPosition();
                    const glm::vec3 goal =
                        goal_ ? *goal_
                              : here + glm::vec3(player.random().Range(-300.f, 300.f), 0.f,
                                                 player.random().Range(-300.f, 300.f));
                    route_ = moves::RoadRoute(here, goal);
                    std::string first;
                    for (std::size_t i = 0; i < route_.size() && i < 3; ++i)
                        first += fmt::format(" ({:.0f}, {:.0f})", route_[i].x, route_[i].z);
                    player.Note(fmt::format("player drives towards ({:.0f}, {:.0f}) over {} turns, first{}", goal.x,
                                            goal.z, route_.size(), first));
                    since_ = elapsed;
                    return Step::Going;
                }
                if (!tapped_ && elapsed - since_ > 0.3) tapped_ = player.Tap("EnterCarBtn", "stands by his car");
                return elapsed - since_ > 8 ? Step::GiveUp : Step::Going;
            case Phase::Drive:
                if (!gm->InCar) return Step::GiveUp;
                if (elapsed - lastReport_ >= 10) {
                    lastReport_ = elapsed;
                    const glm::vec3 at = moves::PlayerPosition();
                    const engine::CarController* driven = moves::DrivenCar();
                    player.Note(fmt::format("player drives at ({:.0f}, {:.0f}), {:.0f} km/h, {} turns to go", at.x,
                                            at.z, driven ? driven->speed() : 0.f, route_.size()));
                }
                if (moves::DriveRoute(player, route_, 60.f, goal_ ? 25.f : 8.f) || elapsed - since_ > 75) {
                    player.Tally("drove a car");
                    phase_ = Phase::Stop;
                }
                return Step::Going;
            case Phase::Stop:
                if (!gm->InCar) return Step::Done;
                if (moves::Brake(player)) {
                    moves::ReleaseCarControls(player);
                    player.Tap("Vehicles_Canves/ExitFromCar", "has arrived");
                }
                return Step::Going;
        }
        return Step::GiveUp;
    }

    void End(AutoPlayer& player) override {
        moves::ReleaseCarControls(player);
        moves::StandStill();
    }

    double Limit() const override { return 110; }
    // An errand to a place is run once; driving about town goes on.
    bool Repeats() const override { return !goal_; }

private:
    enum class Phase { Walk, GetIn, Drive, Stop };
    Phase phase_ = Phase::Walk;
    double since_ = 0;
    double lastReport_ = 0;
    bool tapped_ = false;
    std::vector<glm::vec3> route_;
    std::optional<glm::vec3> goal_;
};

/// Walks to a place a little way off: what the player does when nothing else is at hand.
class WalkAbout : public Activity {
public:
    WalkAbout() : Activity("walks about") {}

    // Not while the scene is still settling (the other activities wait for their buttons then).
    bool Ready(AutoPlayer& player) override { return moves::OnFoot() && player.PlayTime() > 60; }
    void Begin(AutoPlayer& player) override {
        goal_ = moves::PlayerPosition() +
                glm::vec3(player.random().Range(-40.f, 40.f), 0.f, player.random().Range(-40.f, 40.f));
    }
    Step Tick(AutoPlayer& player, double) override {
        return moves::WalkTo(player, goal_, 2.f) ? Step::Done : Step::Going;
    }
    void End(AutoPlayer&) override { moves::StandStill(); }
    double Limit() const override { return 20; }

private:
    glm::vec3 goal_{0.f};
};

/// Runs over the walkable ground to a place of the city.
class WalkTo : public Activity {
public:
    WalkTo(std::string name, glm::vec3 goal) : Activity(std::move(name)), goal_(goal) {}
    bool Ready(AutoPlayer&) override { return moves::OnFoot() && moves::Flat(moves::PlayerPosition(), goal_) > 30.f; }
    Step Tick(AutoPlayer& player, double elapsed) override {
        if (elapsed - lastReport_ >= 20) {
            lastReport_ = elapsed;
            const glm::vec3 at = moves::PlayerPosition();
            player.Note(fmt::format("player runs at ({:.0f}, {:.0f}), {:.0f} m to go", at.x, at.z, moves::Flat(at, goal_)));
        }
        return moves::WalkTo(player, goal_, 25.f) ? Step::Done : Step::Going;
    }
    void Begin(AutoPlayer&) override { lastReport_ = 0; }
    void End(AutoPlayer&) override { moves::StandStill(); }
    double Limit() const override { return 150; }
    bool Repeats() const override { return false; }

private:
    glm::vec3 goal_;
    double lastReport_ = 0;
};

}  // namespace

std::unique_ptr<Activity> WalkToActivity(std::string name, glm::vec3 goal) {
    return std::make_unique<WalkTo>(std::move(name), goal);
}

std::unique_ptr<Activity> WalkAboutActivity() { return std::make_unique<WalkAbout>(); }

std::unique_ptr<Activity> DriveTheCarActivity() {
    return std::make_unique<DriveTheCar>("drives his car about town", std::nullopt);
}

std::unique_ptr<Activity> DriveTheCarToActivity(std::string name, glm::vec3 goal) {
    return std::make_unique<DriveTheCar>(std::move(name), goal);
}

}  // namespace game::app
