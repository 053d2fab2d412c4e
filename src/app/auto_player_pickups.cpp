/*
 * Gives the automatic player three activities that run once (a motorbike ride, a ramp challenge
 * and a walk to a gold bar), the buttons that answer the money panels, and a watcher that counts
 * what happened. An activity tells through Ready whether it can start, chooses its goal in Begin,
 * Plan or on the way, and is then advanced in small steps that give inputs and return at once, so
 * its progress lives in its members. MoneyWatch gives no input: it compares what is visible now
 * with what its previous call saw and counts the changes. Its counts therefore do not depend on
 * which activity, if any, caused them.
 */
#include "app/auto_player_pickups.hpp"

#include <fmt/format.h>

#include <limits>
#include <string>
#include <vector>

#include "app/auto_player_car.hpp"
#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "vehicles/vehicle_entry.hpp"

namespace game::app {

namespace {

constexpr const char* kBike = "PlayerGarage/Bike";

/// The nearest shown object among `paths` to `from`, or null.
engine::GameObject* Nearest(AutoPlayer& player, const std::vector<std::string>& paths, glm::vec3 from) {
    engine::GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const std::string& path : paths) {
        engine::GameObject* o = moves::Find(player, path);
        // Hidden objects are passed over because a pickup that has been taken vanishes but may
        // still be found by its path.
        if (!o || !o->activeInHierarchy()) continue;
        const float d = moves::Flat(from, o->transform().position());
        // At equal distances the earlier path wins, so the result does not vary between calls.
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    return best;
}

// Both ends are included: from 0 to 5 with the prefix "Gold/Gold[" and the suffix "]" gives six
// paths, Gold/Gold[0] to Gold/Gold[5]. A start above the end gives an empty list.
std::vector<std::string> Numbered(const std::string& prefix, int from, int to, const std::string& suffix = "") {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(prefix + std::to_string(i) + suffix);
    return out;
}

/// The motorbike kit's input operation `op` of the riding camera, with `value` (a finger on the
/// throttle or the steering).
void BikeInput(AutoPlayer& player, void (engine::BikeCamera::*op)(float), float value) {
    // Taking the operation as a member pointer lets one null test serve throttle, brake and
    // steering; without a riding camera the input is dropped.
    if (engine::BikeCamera* inputs = moves::BikeInputs(player)) (inputs->*op)(value);
}

// Does nothing without a riding camera, so End can call it in whatever phase the ride stopped.
void ReleaseBike(AutoPlayer& player) {
    if (engine::BikeCamera* inputs = moves::BikeInputs(player)) {
        inputs->BikeAccelStop();
        inputs->BikeTurnStop();
    }
}

/// Rides the motorbike towards `goal` at about `kmh` with the throttle and the steering inputs.
void RideTowards(AutoPlayer& player, glm::vec3 goal, float kmh) {
    // The current vehicle may be missing or not a motorbike; in both cases no input is given.
    const GameManager* gm = moves::Controller();
    engine::GameObject* bike = gm ? gm->CurrentVehicle.get() : nullptr;
    auto* control = bike ? bike->GetComponent<engine::BikeControl>() : nullptr;
    if (!control) return;
    const float turn = moves::TurnTowards(bike->transform().position(), bike->transform().forward(), goal);
    // Steering grows with the angle and is full from 30 degrees: 15 gives 0.5, while 30 and 90
    // both give 1.
    const float steer = std::min(std::abs(turn) / 30.f, 1.f);
    // A sharp turn is taken at walking pace, so that it stays on the road.
    if (std::abs(turn) > 45.f) kmh = std::min(kmh, 8.f);
    // Within 3 degrees either way the steering is let go, which keeps the bike from weaving about
    // its line.
    if (turn > 3.f)
        BikeInput(player, &engine::BikeCamera::BikeTurnRight, steer);
    else if (turn < -3.f)
        BikeInput(player, &engine::BikeCamera::BikeTurnLeft, steer);
    else if (engine::BikeCamera* inputs = moves::BikeInputs(player))
        inputs->BikeTurnStop();
    // The margin of 8 separates braking from throttle. At a target of 35 he brakes above 43,
    // coasts from 35 to 43 and accelerates below 35. In each branch the opposite input is zeroed
    // first, so the two are not held together.
    if (control->speed() > kmh + 8.f) {
        BikeInput(player, &engine::BikeCamera::BikeAccelForward, 0.f);
        BikeInput(player, &engine::BikeCamera::BikeAccelBack, 1.f);
        return;
    }
    BikeInput(player, &engine::BikeCamera::BikeAccelBack, 0.f);
    BikeInput(player, &engine::BikeCamera::BikeAccelForward, control->speed() < kmh ? 1.f : 0.f);
}

// ---- the motorbike ride ----

class RideTheMotorbike : public Activity {
public:
    RideTheMotorbike() : Activity("rides the motorbike from his garage") {}

    bool Ready(AutoPlayer& player) override {
        engine::GameObject* bike = moves::Find(player, kBike);
        return bike && bike->activeInHierarchy() && moves::OnFoot() &&
               moves::Flat(moves::PlayerPosition(), bike->transform().position()) < 400.f;
    }
    // Only these two need resetting; the route, the goal, the way home and the timer are each
    // written on entering the phase that reads them.
    void Begin(AutoPlayer&) override {
        phase_ = Phase::Walk;
        tapped_ = false;
    }

    // Each call handles one phase and returns. Time within a phase is `elapsed - since_`, so a
    // change to a timed phase has to renew `since_`. Losing the controller or the bike ends the
    // activity from any phase.
    Step Tick(AutoPlayer& player, double elapsed) override {
        GameManager* gm = moves::Controller();
        engine::GameObject* bike = moves::Find(player, kBike);
        if (!gm || !bike) return Step::GiveUp;
        switch (phase_) {
            case Phase::Walk: {
                // The entry button takes the nearest vehicle: he comes up on the side away from his car.
                glm::vec3 approach = bike->transform().position();
                // With the car within 10 units, the target moves 1.2 units beyond the bike on the
                // line from the car: car at x = 0 and bike at x = 4 give x = 5.2. Height is
                // removed so that a slope does not shorten the sidestep.
                if (gm->PlayerCar && moves::Flat(approach, gm->PlayerCar->transform().position()) < 10.f) {
                    glm::vec3 away = approach - gm->PlayerCar->transform().position();
                    away.y = 0.f;
                    // Normalizing a zero vector would give NaN coordinates, so with the car on the
                    // same spot he walks straight to the bike.
                    if (glm::length(away) > 0.1f) approach += glm::normalize(away) * 1.2f;
                }
                // After 60 seconds he moves on even if he has not arrived; the next phase keeps
                // walking him closer for its own 8 seconds.
                if (moves::WalkTo(player, approach, 0.5f) || elapsed > 60) {
                    moves::StandStill();
                    phase_ = Phase::GetOn;
                    since_ = elapsed;
                }
                return Step::Going;
            }
            case Phase::GetOn:
                // Tested before any tap, because mounting is confirmed by the game's flag and not
                // by the tap having worked.
                if (gm->InBike) {
                    phase_ = Phase::Ride;
                    since_ = elapsed;
                    // Kept for the return leg, which plans its route back to this point.
                    home_ = moves::PlayerPosition();
                    const std::vector<std::string> cash = Numbered("Pickups/Cash", 1, 24);
                    engine::GameObject* pickup = Nearest(player, cash, moves::PlayerPosition());
                    // With no cash left on the map he rides to a point 60 units along z instead.
                    goal_ = pickup ? pickup->transform().position() : moves::PlayerPosition() + glm::vec3(0, 0, 60);
                    route_ = moves::RoadRoute(moves::PlayerPosition(), goal_);
                    std::string turns;
                    for (const glm::vec3& p : route_) turns += fmt::format(" ({:.0f}, {:.0f})", p.x, p.z);
                    player.Note(fmt::format("player rides towards ({:.0f}, {:.0f}) by{}", goal_.x, goal_.z, turns));
                    return Step::Going;
                }
                // After a tap that worked he only waits to be mounted; a refused tap leaves the
                // flag unset and is tried again on the next call.
                if (elapsed - since_ > 0.3 && !tapped_) {
                    engine::GameObject* button = moves::Find(player, moves::kEnterVehicle);
                    const auto* entry = button ? button->GetComponent<VehicleEntryButton>() : nullptr;
                    // The button acts on whatever is in reach, possibly the car, so he keeps
                    // walking until it offers this very bike.
                    if (!entry || entry->InReach() != bike) {
                        moves::WalkTo(player, bike->transform().position(), 0.3f);
                        return elapsed - since_ > 8 ? Step::GiveUp : Step::Going;
                    }
                    moves::StandStill();
                    tapped_ = player.Tap(moves::kEnterVehicle, "stands by his motorbike");
                }
                // The 8 seconds run from the start of the phase and cover both the last steps and
                // the wait after the tap.
                return elapsed - since_ > 8 ? Step::GiveUp : Step::Going;
            case Phase::Ride:
                // Being off the bike during the ride or the return is a failure; in the last phase
                // the same condition means success.
                if (!gm->InBike) return Step::GiveUp;
                // After 40 seconds he turns back from wherever he is, so the way home is planned
                // from his present position.
                if (Follow(player) || elapsed - since_ > 40) {
                    // And back to where he got on.
                    phase_ = Phase::Return;
                    since_ = elapsed;
                    route_ = moves::RoadRoute(moves::PlayerPosition(), home_);
                    std::string turns;
                    for (const glm::vec3& p : route_) turns += fmt::format(" ({:.0f}, {:.0f})", p.x, p.z);
                    player.Note(fmt::format("player rides back towards ({:.0f}, {:.0f}) by{}", home_.x, home_.z, turns));
                }
                return Step::Going;
            case Phase::Return:
                if (!gm->InBike) return Step::GiveUp;
                // Here too time can replace arrival: he then stops and gets off away from the
                // starting point.
                if (Follow(player) || elapsed - since_ > 40) phase_ = Phase::Stop;
                return Step::Going;
            case Phase::Stop:
                if (!gm->InBike) return Step::Done;
                BikeInput(player, &engine::BikeCamera::BikeAccelForward, 0.f);
                BikeInput(player, &engine::BikeCamera::BikeAccelBack, 1.f);
                // He brakes on every call until the speed is below 3, then lets go of the inputs
                // before tapping the exit. The phase does not change, so a tap without effect is
                // repeated until the game reports him off the bike.
                if (auto* control = gm->CurrentVehicle ? gm->CurrentVehicle->GetComponent<engine::BikeControl>() : nullptr;
                    control && control->speed() < 3.f) {
                    ReleaseBike(player);
                    player.Tap(moves::kExitBike, "gets off");
                }
                return Step::Going;
        }
        return Step::GiveUp;
    }
    void End(AutoPlayer& player) override {
        ReleaseBike(player);
        moves::StandStill();
        // Cut short on the motorbike, he gets off.
        if (const GameManager* gm = moves::Controller(); gm && gm->InBike) player.Tap(moves::kExitBike, "gets off");
    }
    // The allowances of the timed phases add up to 60 + 8 + 40 + 40 = 148, more than this limit,
    // so a slow ride may be cut short while he is still mounted; End provides for that.
    double Limit() const override { return 110; }
    bool Repeats() const override { return false; }

private:
    /// Rides along the route, taking each reached turn off its front; true once its end is reached.
    bool Follow(AutoPlayer& player) {
        // Points within 6 units are dropped, several in one call if need be, but the last one is
        // kept, so the front stays valid. The end counts as reached within 4 units, and an empty
        // route counts as finished.
        const glm::vec3 here = moves::PlayerPosition();
        while (route_.size() > 1 && moves::Flat(here, route_.front()) < 6.f) route_.erase(route_.begin());
        if (route_.empty() || moves::Flat(here, route_.back()) < 4.f) return true;
        // He rides at 35 while turns remain and at 20 on the last stretch.
        RideTowards(player, route_.front(), route_.size() > 1 ? 35.f : 20.f);
        return false;
    }

    // The phases are passed in this order and none is returned to.
    enum class Phase { Walk, GetOn, Ride, Return, Stop };
    std::vector<glm::vec3> route_;
    Phase phase_ = Phase::Walk;
    // Elapsed time at which the latest timed phase began; the stopping phase does not renew it.
    double since_ = 0;
    bool tapped_ = false;
    glm::vec3 goal_{0.f};
    glm::vec3 home_{0.f};
};

// ---- by car ----

/// Drives into the nearest ramp challenge's start, accepts it (the session answers its panel) and follows
/// its route to the end point.
class RampChallenge : public CarErrand {
public:
    RampChallenge() : CarErrand("rides a ramp challenge") {}
    bool Ready(AutoPlayer& player) override {
        return CarErrand::Ready(player) &&
               Nearest(player, Numbered("RamplevelStartPoints[", 0, 2, "]"), moves::PlayerPosition()) != nullptr;
    }
    double Limit() const override { return 200; }
    bool Repeats() const override { return false; }

protected:
    void Plan(AutoPlayer& player) override {
        started_ = false;
        const glm::vec3 here = moves::PlayerPosition();
        engine::GameObject* start = Nearest(player, Numbered("RamplevelStartPoints[", 0, 2, "]"), here);
        if (!start) return;
        // Takes the digit before the closing bracket, so "RamplevelStartPoints[2]" gives 2. This
        // works for single digits only, which the range 0 to 2 keeps to; a name without a bracket
        // gives 0.
        index_ = start->name.back() == ']' ? start->name[start->name.size() - 2] - '0' : 0;
        toStart_ = moves::RoadRoute(here, start->transform().position());
        player.Note(fmt::format("player heads for ramp challenge {}", index_));
    }
    // True ends the errand. It has two stages: reaching the start and waiting for the challenge to
    // be accepted, then following the markers.
    bool Drive(AutoPlayer& player, double driving) override {
        const GameManager* gm = moves::Controller();
        if (!gm || driving > 240) return true;
        if (!started_) {
            // The game's flag, not the arrival, marks the start. The markers are then read once,
            // and their order as children is the order of the route; without markers the errand
            // ends here.
            if (gm->PlayingRampLvl) {
                started_ = true;
                route_.clear();
                if (engine::GameObject* markers = moves::Find(player, fmt::format("Ramplevelparticles[{}]", index_)))
                    for (const engine::Transform* t : markers->transform().children()) route_.push_back(t->position());
                return route_.empty();
            }
            // Up to the start volume; the panel it opens is answered with the start button.
            if (toStart_.empty() || moves::DriveRoute(player, toStart_, 40.f, 3.f)) moves::Brake(player);
            // He stands braking at the start until the challenge begins, and gives up when 150
            // seconds of driving have passed.
            return driving > 150;
        }
        // The flag down without the winning panel means that the challenge ended some other way,
        // so there is no route left to follow.
        if (!gm->PlayingRampLvl && !moves::Shown(player, "CompleteRampLevel")) return true;
        // Passing the last marker is not enough; the game must also have ended the challenge. The
        // route call comes first so that he keeps driving until then.
        return moves::DriveRoute(player, route_, 70.f, 5.f) && !gm->PlayingRampLvl;
    }

private:
    bool started_ = false;
    int index_ = 0;
    std::vector<glm::vec3> toStart_;
    std::vector<glm::vec3> route_;
};

class GoldBar : public Activity {
public:
    GoldBar() : Activity("walks into a gold bar") {}
    bool Ready(AutoPlayer& player) override {
        return moves::OnFoot() && Nearest(player, Numbered("Gold/Gold[", 0, 5, "]"), moves::PlayerPosition()) != nullptr;
    }
    void Begin(AutoPlayer& player) override {
        engine::GameObject* bar = Nearest(player, Numbered("Gold/Gold[", 0, 5, "]"), moves::PlayerPosition());
        // The goal is fixed here, so he walks to the same spot even if the bar disappears on the
        // way. If no bar is left, his own position serves and the walk is over almost at once.
        goal_ = bar ? bar->transform().position() : moves::PlayerPosition();
        player.Note(fmt::format("player walks to the gold bar at ({:.0f}, {:.0f})", goal_.x, goal_.z));
    }
    Step Tick(AutoPlayer& player, double) override {
        if (!moves::OnFoot()) return Step::GiveUp;
        // Done means only that he reached the spot; whether the bar was taken is counted by
        // MoneyWatch.
        return moves::WalkTo(player, goal_, 0.5f) ? Step::Done : Step::Going;
    }
    void End(AutoPlayer&) override { moves::StandStill(); }
    double Limit() const override { return 120; }
    bool Repeats() const override { return false; }

private:
    glm::vec3 goal_{0.f};
};

}  // namespace

// The activity classes are local to this source, so other code gets them through these three
// functions and sees only the base type.
std::unique_ptr<Activity> RideTheMotorbikeActivity() { return std::make_unique<RideTheMotorbike>(); }
std::unique_ptr<Activity> GoldBarActivity() { return std::make_unique<GoldBar>(); }
std::unique_ptr<Activity> RampChallengeActivity() { return std::make_unique<RampChallenge>(); }

// Each row pairs a panel with a button inside it. GoldPickPanel and FuelEndPanel have two rows
// each, so a panel path alone does not identify an answer.
const MoneyAnswer kMoneyAnswers[] = {
    {"SpedCaptureImage", "SpedCaptureImage/OffCapturedSpeedDialogue"},
    {"GoldPickPanel", "GoldPickPanel/OnClickGoldOk"},
    {"GoldPickPanel", "GoldPickPanel/PlayAdOnGoldDecline"},
    {"FuelRefilledPanel", "FuelRefilledPanel/OnCLickBackFromRefillPanel"},
    {"FuelEndPanel", "FuelEndPanel/RefillFuelByCash"},
    {"FuelEndPanel", "FuelEndPanel/OnCLickBackFromRefillPanel"},
    {"StartRampLevelPanel", "StartRampLevelPanel/ONStartRampLevel"},
    {"CompleteRampLevel", "CompleteRampLevel/claimReward"},
    {"EndRampleve", "EndRampleve/ok"},
};
// Computed from the array, so an added row is counted without another edit.
const int kMoneyAnswerCount = static_cast<int>(sizeof(kMoneyAnswers) / sizeof(kMoneyAnswers[0]));

// ---- what the player sees of the money flows ----

void MoneyWatch::Watch(AutoPlayer& player) {
    const GameManager* gm = moves::Controller();
    // Without a controller nothing is compared and the remembered states stay as they were.
    if (!gm) return;
    // A pickup taken vanishes; it counts by its kind, whoever took it.
    auto vanished = [&](const std::string& path, const std::string& kind) {
        engine::GameObject* o = moves::Find(player, path);
        const bool shown = o && o->activeInHierarchy();
        // The first call for a path only records its state, so a pickup hidden from the start is
        // not counted as taken. Shown, shown, hidden adds one; if it reappears and vanishes again,
        // that adds another. A missing object counts as hidden.
        auto [it, fresh] = shown_.try_emplace(path, shown);
        if (!fresh && it->second && !shown) ++counts_["pickups " + kind];
        it->second = shown;
    };
    // The kind given here becomes part of the count's name, which figures() looks up by exact
    // text.
    for (const std::string& p : Numbered("Pickups/Cash", 1, 24)) vanished(p, "Cash");
    for (const std::string& p : Numbered("Pickups/BigCash", 1, 5)) vanished(p, "Cash2");
    for (const std::string& p : Numbered("Pickups/Fuel", 1, 8)) vanished(p, "Fuel");
    for (const std::string& p : Numbered("Pickups/Nos", 1, 8)) vanished(p, "Nos");
    for (const std::string& p : Numbered("Gold/Gold[", 0, 5, "]")) vanished(p, "Gold");
    // Panels opening.
    auto opened = [&](const std::string& panel, const std::string& what) {
        const bool shown = moves::Shown(player, panel);
        // The opposite change is counted here: hidden to shown. A panel that stays open for a
        // hundred calls counts once, and one already open at the first call does not count.
        auto [it, fresh] = shown_.try_emplace(panel, shown);
        if (!fresh && !it->second && shown) {
            ++counts_[what];
            player.Note(what);
        }
        it->second = shown;
    };
    opened("SpedCaptureImage", "speed captures");
    opened("speedTooLowPnl", "too-slow passes");
    opened("CompleteRampLevel", "ramp challenges won");
    opened("EndRampleve", "ramp challenges timed out");
    // Counted when the flag turns from false to true; the old value may be overwritten only after
    // the comparison. The motorbike below follows the same rule.
    if (gm->PlayingRampLvl && !playingRamp_) ++counts_["ramp challenges started"];
    playingRamp_ = gm->PlayingRampLvl;
    if (gm->InBike && !inBike_) ++counts_["motorbike rides"];
    inBike_ = gm->InBike;
}

// The fixed list gives the same rows in the same order in every session, with zero for what never
// happened. A new count has to be added here as well, spelled as in Watch, or it is not reported.
Figures MoneyWatch::figures() const {
    Figures out;
    for (const char* what : {"pickups Cash", "pickups Cash2", "pickups Fuel", "pickups Nos", "pickups Gold",
                             "speed captures", "too-slow passes", "ramp challenges started", "ramp challenges won",
                             "ramp challenges timed out", "motorbike rides"}) {
        const auto it = counts_.find(what);
        out.emplace_back(what, std::int64_t{it == counts_.end() ? 0 : it->second});
    }
    return out;
}

}  // namespace game::app
