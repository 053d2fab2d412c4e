/*
 * Takes the player by car or on foot across the city. A car errand is a state machine advanced by
 * Tick: he walks to a chosen car, gets in, drives and brakes, with Plan called once on entry and
 * Drive on each later tick until it reports the end. The driving activity fills in those two hooks
 * by working through a queue of legs, each turned into a route of points. Two plain walking
 * activities share the same movement helpers, and the factory functions at the end are how other
 * code obtains them.
 */
#include "app/auto_player_car.hpp"

#include <fmt/format.h>

#include <string>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/random.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_entry.hpp"

namespace game::app {

namespace {

/// A traffic car on its way (one standing, a traffic car he left say, can be taken).
bool DrivenByTheTraffic(const engine::GameObject& car) {
    // A car without a path handler never counts as traffic. The speed test is strict, so a car
    // with AIActive set that creeps at 0.5 still counts as standing.
    const auto* path = car.GetComponent<TrafficVehiclePathHandler>();
    return path && path->AIActive && path->vehicleSpeed > 1.f;
}

/// His own car within 250 m, or else the nearest parked car within 300 m that nobody drives: not a
/// police car, not a wreck, not one the traffic drives.
engine::GameObject* CarToTake() {
    const GameManager* gm = moves::Controller();
    if (!gm) return nullptr;
    const glm::vec3 here = moves::PlayerPosition();
    // A car without a HealthController counts as intact.
    auto usable = [](const VechicleManager& car) {
        return car.gameObject().activeInHierarchy() && !car.IsDestroyRequested() && !car.PlayerIn && !car.PoliceCar &&
               !(car.HealthController && car.HealthController->IsDead()) &&
               !DrivenByTheTraffic(car.gameObject());
    };
    // His own car wins even over a nearer one: at 200 m it is chosen although another stands 10 m
    // away. At 250 m or more it loses that preference and competes by distance in the search
    // below.
    if (gm->PlayerCar) {
        const auto* own = gm->PlayerCar->GetComponent<VechicleManager>();
        if (own && usable(*own) && moves::Flat(here, gm->PlayerCar->transform().position()) < 250.f)
            return gm->PlayerCar.get();
    }
    engine::GameObject* best = nullptr;
    // Starts as the search radius and shrinks to the best distance so far, so one comparison
    // serves for both. A car at exactly 300 m is left out, and null comes back when none
    // qualifies.
    float nearest = 300.f;
    for (VechicleManager* car : engine::Engine::Current().FindObjectsOfType<VechicleManager>()) {
        if (!usable(*car)) continue;
        const float d = moves::Flat(here, car->transform().position());
        if (d < nearest) {
            nearest = d;
            best = &car->gameObject();
        }
    }
    return best;
}

}  // namespace

bool CarErrand::Ready(AutoPlayer&) {
    const GameManager* gm = moves::Controller();
    if (!gm) return false;
    // InCar alone is not enough here: the errand also needs a car that the driving helpers can
    // steer.
    if (gm->InCar) return moves::DrivenCar() != nullptr;
    return moves::OnFoot() && CarToTake() != nullptr;
}

void CarErrand::Begin(AutoPlayer&) {
    const GameManager* gm = moves::Controller();
    car_ = gm && gm->InCar ? gm->CurrentVehicle.get() : CarToTake();
    // Already at the wheel, he still starts in GetIn rather than Drive, because that phase calls
    // Plan on its way to Drive.
    phase_ = gm && gm->InCar ? Phase::GetIn : Phase::Walk;
    since_ = 0;
    // Lies far enough back that the first tap need not wait: at elapsed 0 the gap is 10 s, above
    // the 2 s between taps.
    tappedAt_ = -10;
}

Step CarErrand::Tick(AutoPlayer& player, double elapsed) {
    GameManager* gm = moves::Controller();
    engine::GameObject* car = car_.get();
    if (!gm) return Step::GiveUp;
    switch (phase_) {
        case Phase::Walk: {
            if (!car || !car->activeInHierarchy()) return Step::GiveUp;
            // Up to the car until its entry button would take this car.
            engine::GameObject* button = moves::Find(player, moves::kEnterVehicle);
            const auto* entry = button ? button->GetComponent<VehicleEntryButton>() : nullptr;
            // The button acts on the car it has in reach, so he walks on until that is the chosen
            // one. After 60 s he stops walking and tries the button anyway, with the 8 s of GetIn
            // left to succeed.
            if ((entry && entry->InReach() == car) || elapsed > 60) {
                moves::StandStill();
                phase_ = Phase::GetIn;
                since_ = elapsed;
                return Step::Going;
            }
            moves::WalkTo(player, car->transform().position(), 1.5f);
            return Step::Going;
        }
        case Phase::GetIn:
            if (gm->InCar) {
                phase_ = Phase::Drive;
                since_ = elapsed;
                Plan(player);
                return Step::Going;
            }
            // Only a tap that went through starts the 2 s pause; a refused one is tried again on
            // the next tick.
            if (elapsed - tappedAt_ > 2.0 && player.Tap(moves::kEnterVehicle, "stands by the " + (car ? car->name : std::string("car"))))
                tappedAt_ = elapsed;
            return elapsed - since_ > 8 ? Step::GiveUp : Step::Going;
        case Phase::Drive:
            if (!gm->InCar) return Step::GiveUp;
            // Drive gets seconds since he got in, not since Begin. The tally counts a drive that
            // ended by time as well as one that finished its legs.
            if (Drive(player, elapsed - since_)) {
                player.Tally("drove a car");
                phase_ = Phase::Stop;
            }
            return Step::Going;
        case Phase::Stop:
            if (!gm->InCar) return Step::Done;
            return moves::Brake(player) ? Step::Done : Step::Going;
    }
    return Step::GiveUp;
}

// Lets go of both driving and walking, since the errand can be stopped in any phase.
void CarErrand::End(AutoPlayer& player) {
    moves::ReleaseCarControls(player);
    moves::StandStill();
}

namespace {

/// Drives along its legs, one after the other.
class DriveTheCar : public CarErrand {
public:
    /// No legs: a random place a few hundred metres away, again on every round.
    DriveTheCar(std::string name, std::vector<DriveLeg> legs) : CarErrand(std::move(name)), legs_(std::move(legs)) {}

    // Counts from Begin, so the walk to the car uses up part of it.
    double Limit() const override { return legs_.size() > 2 ? 200 : 150; }
    bool Repeats() const override { return legs_.empty(); }

protected:
    void Plan(AutoPlayer& player) override {
        // Works on a copy: the legs are erased as they are driven, while Limit and Repeats go on
        // reading legs_.
        todo_ = legs_;
        if (todo_.empty()) {
            const glm::vec3 here = moves::PlayerPosition();
            todo_.push_back({here + glm::vec3(player.random().Range(-300.f, 300.f), 0.f, player.random().Range(-300.f, 300.f)),
                             60.f, 8.f, false});
        }
        lastReport_ = -100;
        // Must be reset before Route, which takes it as the start of the first leg.
        lastDriving_ = 0;
        Route(player);
    }

    bool Drive(AutoPlayer& player, double driving) override {
        lastDriving_ = driving;
        // Ends the drive 10 s short of the limit, at 140 s or 190 s of driving, which leaves time
        // to brake when he began at the wheel.
        if (todo_.empty() || driving > Limit() - 10) return true;
        if (driving - lastReport_ >= 10) {
            lastReport_ = driving;
            const glm::vec3 at = moves::PlayerPosition();
            const engine::CarController* driven = moves::DrivenCar();
            player.Note(fmt::format("player drives at ({:.0f}, {:.0f}), {:.0f} km/h, {} turns to go", at.x, at.z,
                                    driven ? driven->speed() : 0.f, route_.size()));
        }
        const DriveLeg& leg = todo_.front();
        // One successful tap per leg, tried from 0.2 s into it and repeated each tick until it is
        // accepted.
        if (leg.nos && !nosTapped_ && driving - legSince_ > 0.2)
            nosTapped_ = player.Tap(moves::kNos, "wants more speed");
        const glm::vec3* then = todo_.size() > 1 ? &todo_[1].to : nullptr;
        if (!moves::DriveRoute(player, route_, leg.kmh, leg.within, then)) return false;
        todo_.erase(todo_.begin());
        if (todo_.empty()) return true;
        Route(player);
        return false;
    }

private:
    void Route(AutoPlayer& player) {
        const DriveLeg& leg = todo_.front();
        nosTapped_ = false;
        legSince_ = lastDriving_;
        const glm::vec3 here = moves::PlayerPosition();
        // A straight leg is a route of one point, its goal; others follow the roads.
        route_ = leg.straight ? std::vector<glm::vec3>{leg.to} : moves::RoadRoute(here, leg.to);
        std::string first;
        for (std::size_t i = 0; i < route_.size() && i < 3; ++i) first += fmt::format(" ({:.0f}, {:.0f})", route_[i].x, route_[i].z);
        player.Note(fmt::format("player drives towards ({:.0f}, {:.0f}) at {:.0f} km/h over {} turns, first{}", leg.to.x,
                                leg.to.z, leg.kmh, route_.size(), first));
    }

    std::vector<DriveLeg> legs_;
    std::vector<DriveLeg> todo_;
    std::vector<glm::vec3> route_;
    double lastReport_ = -100;
    double lastDriving_ = 0;  // seconds into the drive, as of the last moment
    double legSince_ = 0;     // when the leg in front began
    bool nosTapped_ = false;
};

/// Walks to a place a little way off: what the player does when nothing else is at hand.
class WalkAbout : public Activity {
public:
    WalkAbout() : Activity("walks about") {}

    // Not while the scene is still settling (the other activities wait for their buttons then).
    bool Ready(AutoPlayer& player) override { return moves::OnFoot() && player.PlayTime() > 60; }
    // The goal lies up to 40 m off along each axis, so at most about 57 m away.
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
    // The 30 m threshold lies above the 25 m passed to moves::WalkTo, so he does not set out for a
    // place he has practically reached.
    bool Ready(AutoPlayer&) override { return moves::OnFoot() && moves::Flat(moves::PlayerPosition(), goal_) > 30.f; }
    Step Tick(AutoPlayer& player, double elapsed) override {
        if (elapsed - lastReport_ >= 20) {
            lastReport_ = elapsed;
            const glm::vec3 at = moves::PlayerPosition();
            player.Note(fmt::format("player runs at ({:.0f}, {:.0f}), {:.0f} m to go", at.x, at.z, moves::Flat(at, goal_)));
        }
        return moves::WalkTo(player, goal_, 25.f) ? Step::Done : Step::Going;
    }
    // Elapsed time restarts with each Begin, so the report clock must too; the first note then
    // comes after 20 s.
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
    // The empty list selects the random destination and makes the activity repeat.
    return std::make_unique<DriveTheCar>("drives a car about town", std::vector<DriveLeg>{});
}

std::unique_ptr<Activity> DriveTheCarToActivity(std::string name, std::vector<DriveLeg> legs) {
    return std::make_unique<DriveTheCar>(std::move(name), std::move(legs));
}

}  // namespace game::app
