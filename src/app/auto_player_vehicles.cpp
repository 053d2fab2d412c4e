/*
 * Has the automatic player take a helicopter, a tank or a boat for one ride each, using the
 * walking, buttons, stick and control flags. The three activities share a pattern: Ready checks he
 * is on foot with a vehicle near, Begin resets the boarding state, and Tick first calls WalkInto
 * until the GameManager reports him seated, then steers from the vehicle's current position and
 * heading. Nothing blocks: a tick does one small step and returns Going, so whatever must last
 * until the next tick lives in members. End lets go of the controls, because a ride may be cut off
 * at any point.
 */
#include "app/auto_player_vehicles.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/vehicle_entry.hpp"

namespace game::app {

namespace {

// The ends of the harbour's pier and of the island's jetty, where the boats are boarded.
constexpr glm::vec3 kPierEnd{371.5f, 0.f, 296.5f};
// The two ends lie 43 m apart (414.5 less 371.5) at the same z, which is the whole length of a
// crossing.
constexpr glm::vec3 kJettyEnd{414.5f, 0.f, 296.5f};

/// The nearest live object carrying a behaviour of type T, or null.
template <typename T>
engine::GameObject* Nearest(glm::vec3 from, float range) {
    // `range` doubles as the best distance so far: it shrinks with each closer find, so a later
    // object must be strictly nearer to replace it. An object exactly at the limit is not taken.
    engine::GameObject* best = nullptr;
    for (T* handler : engine::Engine::Current().FindObjectsOfType<T>()) {
        // Objects that are inactive or already waiting for destruction may still be listed, and he
        // must not walk to one of those.
        if (!handler->gameObject().activeInHierarchy() || handler->IsDestroyRequested()) continue;
        const float d = moves::Flat(from, handler->transform().position());
        if (d < range) {
            range = d;
            best = &handler->gameObject();
        }
    }
    return best;
}

/// Height of the ground (or a roof) below `at`; `at.y` less 100 m when nothing is there.
float GroundBelow(glm::vec3 at, const engine::GameObject* ignore) {
    // The ray starts 2 m above the point, so a point lying level with the ground or slightly in it
    // still finds that ground. The first hit that is not part of `ignore` decides, which relies on
    // the hits coming nearest first.
    for (const engine::RaycastHit& hit :
         engine::Physics::RaycastAll(at + glm::vec3(0.f, 2.f, 0.f), {0.f, -1.f, 0.f}, 300.f)) {
        if (ignore && hit.collider && hit.collider->transform().IsChildOf(ignore->transform())) continue;
        return hit.point.y;
    }
    // Gives a finite height of 100 m over nothing, so callers need no special case: a helicopter
    // there counts as too high and comes down, and a boat's exit point does not count as being
    // over a pier.
    return at.y - 100.f;
}

/// Walks to the nearest vehicle of type T and gets in with the entry button `button`; true once
/// `seated()` holds. `phase` counts the tries.
template <typename T, typename Seated>
Step WalkInto(AutoPlayer& player, const char* button, float range, Seated seated, double& tappedAt, double elapsed,
              std::optional<glm::vec3> approach = std::nullopt) {
    // Tested before the search, so once he is aboard it no longer matters whether the vehicle can
    // still be found.
    if (seated()) return Step::Done;
    // With an approach point the search is centred there and not on the player, so the choice of
    // vehicle does not change as he walks.
    engine::GameObject* vehicle = Nearest<T>(approach ? *approach : moves::PlayerPosition(), range);
    if (!vehicle) return Step::GiveUp;
    moves::WalkTo(player, approach ? *approach : vehicle->transform().position(), 1.f);
    // The entry button can be pressed once this vehicle is the one within reach.
    engine::GameObject* b = moves::Find(player, button);
    const auto* entry = b ? b->GetComponent<VehicleEntryButton>() : nullptr;
    // The button must refer to this very vehicle; with another one in reach he walks on instead of
    // boarding the wrong one.
    if (!entry || entry->InReach() != vehicle) return Step::Going;
    moves::StandStill();
    // Boarding may take a moment after the press, so presses are more than 2 s apart. The caller
    // keeps `tappedAt` between ticks and starts it at -10, which lets the first press through at
    // once (0 less -10 is 10). A tap that fails leaves the time alone and is tried again on the
    // next tick.
    if (elapsed - tappedAt > 2.0 && player.Tap(button, "stands by the " + vehicle->name)) tappedAt = elapsed;
    return Step::Going;
}

/// Walks to the nearest helicopter, flies it to `goal` and lands there.
class FlyTheHelicopter : public Activity {
public:
    FlyTheHelicopter(std::string name, glm::vec3 goal) : Activity(std::move(name)), goal_(goal) {}

    bool Ready(AutoPlayer&) override {
        // The goal must be more than 60 m off because Cruise starts the landing within 60 m; a
        // nearer goal would end the flight as soon as it had begun.
        return moves::OnFoot() && Nearest<HeliManager>(moves::PlayerPosition(), 200.f) &&
               moves::Flat(moves::PlayerPosition(), goal_) > 60.f;
    }
    void Begin(AutoPlayer&) override {
        phase_ = Phase::Board;
        tappedAt_ = -10;
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        GameManager* gm = moves::Controller();
        if (!gm) return Step::GiveUp;
        // Stays null unless he is seated, so losing the helicopter in any phase after Board ends
        // in GiveUp and no flag is set on a machine he has left.
        engine::HelicopterController* heli = gm->InHeli ? gm->Heli.get() : nullptr;
        switch (phase_) {
            case Phase::Board: {
                const Step s = WalkInto<HeliManager>(player, moves::kEnterVehicle, 200.f, [gm] { return gm->InHeli; },
                                                     tappedAt_, elapsed);
                if (s == Step::Done) {
                    phase_ = Phase::Climb;
                    player.Note(fmt::format("player takes off towards ({:.0f}, {:.0f})", goal_.x, goal_.z));
                    return Step::Going;
                }
                return s;
            }
            case Phase::Climb:
            case Phase::Cruise:
            case Phase::Land: {
                if (!heli) return Step::GiveUp;
                const engine::Transform& t = heli->transform();
                const glm::vec3 at = t.position();
                // The helicopter itself is left out, since the ray starts above its position and
                // could otherwise hit its own body and report a height near zero.
                const float height = at.y - GroundBelow(at, &heli->gameObject());
                const float turn = moves::TurnTowards(at, t.forward(), goal_);
                const float distance = moves::Flat(at, goal_);
                // Clears all the flags before the phase sets the ones it wants, so a button held
                // in the last tick or the last phase cannot stay pressed.
                Release(*heli);
                if (phase_ == Phase::Climb) {
                    heli->speedUpPressed = true;
                    // 35 m lies inside the 30 to 45 m band that Cruise keeps, so the change of
                    // phase needs no correction. In Cruise 28 m presses up, 50 m presses down and
                    // 37 m presses neither.
                    if (height > 35.f) phase_ = Phase::Cruise;
                } else if (phase_ == Phase::Cruise) {
                    heli->speedUpPressed = height < 30.f;
                    heli->speedDownPressed = height > 45.f;
                    // A negative turn is to the left. The 5 degrees on either side where neither
                    // button is pressed keep him from swinging to and fro around the heading.
                    heli->turnLeftPressed = turn < -5.f;
                    heli->turnRightPressed = turn > 5.f;
                    // Tilted back in time to stop over the goal (about 3 m/s² of braking).
                    const float v = heli->speed();
                    // The stopping distance plus 20 m in hand: at 10 m/s it is 100 / 5 + 20 = 40
                    // m, at 20 m/s it is 100 m. He presses forward only outside it and with the
                    // goal within 30 degrees of the nose; inside it he tilts back until he is down
                    // to 3 m/s.
                    const float braking = v * v / 5.f + 20.f;
                    heli->forwardPressed = std::abs(turn) < 30.f && distance > braking;
                    heli->backwardPressed = distance <= braking && v > 3.f;
                    if (elapsed - lastReport_ >= 10) {
                        lastReport_ = elapsed;
                        player.Note(fmt::format("player flies at ({:.0f}, {:.0f}), {:.0f} m up, {:.0f} km/h", at.x,
                                                at.z, height, v * 3.6f));
                    }
                    // Slow enough near the goal: down wherever he is.
                    if (distance < 60.f && v < 6.f) {
                        phase_ = Phase::Land;
                        // Land measures its half minute from here, not from the start of the
                        // activity.
                        landingSince_ = elapsed;
                        player.Note("player brings the helicopter down");
                    }
                } else {
                    heli->speedDownPressed = height > 1.5f;
                    // Down, or as low as it goes (a roof, a slope) after half a minute.
                    if ((height < 1.5f && std::abs(heli->speed()) < 3.f) || elapsed - landingSince_ > 30.0) {
                        Release(*heli);
                        player.Tally("helicopter flights");
                        player.Tap(moves::kExitHeli, "has landed");
                        return Step::Done;
                    }
                }
                return Step::Going;
            }
        }
        return Step::GiveUp;
    }
    void End(AutoPlayer& player) override {
        GameManager* gm = moves::Controller();
        // Goes by the helicopter and not by InHeli, so the flags are cleared even when he is
        // already out of it.
        if (gm && gm->Heli) Release(*gm->Heli);
        // A flight cut short ends on the ground all the same: the session brings it down before the next
        // activity (see moves::LeaveVehicle).
        moves::StandStill();
    }
    double Limit() const override { return 150; }
    bool Repeats() const override { return false; }

private:
    static void Release(engine::HelicopterController& heli) {
        heli.speedUpPressed = heli.speedDownPressed = heli.forwardPressed = heli.backwardPressed = false;
        heli.turnLeftPressed = heli.turnRightPressed = heli.tiltLeftPressed = heli.tiltRightPressed = false;
    }

    // The phases run strictly forwards. Drifting out of the height band or away from the goal
    // never leads back to an earlier one.
    enum class Phase { Board, Climb, Cruise, Land };
    Phase phase_ = Phase::Board;
    glm::vec3 goal_;
    double tappedAt_ = -10;
    double landingSince_ = 0;
    double lastReport_ = 0;
};

/// Gets into the tank with the tank's entry button and drives it with its stick over the bank into the
/// river; the water puts him out at the tank's exit point.
class DriveTheTankIntoTheRiver : public Activity {
public:
    // `way` must hold at least one point, as its last one becomes the river. The river is read
    // from `way_`, not from the parameter, which has been moved from by then; this needs `way_` to
    // be declared before `river_`.
    DriveTheTankIntoTheRiver(std::vector<glm::vec3> way)
        : Activity("drives the tank into the river"), way_(std::move(way)), river_(way_.back()) {}

    bool Ready(AutoPlayer&) override {
        return moves::OnFoot() && Nearest<TankManager>(moves::PlayerPosition(), 300.f);
    }
    void Begin(AutoPlayer&) override {
        boarded_ = false;
        tappedAt_ = -10;
        lastReport_ = 0;
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        GameManager* gm = moves::Controller();
        if (!gm) return Step::GiveUp;
        if (!boarded_) {
            const Step s = WalkInto<TankManager>(player, moves::kEnterTank, 300.f, [gm] { return gm->InTank; },
                                                 tappedAt_, elapsed);
            if (s == Step::Done) {
                boarded_ = true;
                // Driving uses up the corners, so it works on a copy and leaves `way_` whole.
                route_ = way_;
                player.Note(fmt::format("player drives the tank towards the river at ({:.0f}, {:.0f})", river_.x,
                                        river_.z));
                return Step::Going;
            }
            return s;
        }
        auto* stick = Stick(player);
        // Once he has boarded, being out of the tank is the expected end, so this comes before the
        // check that gives up without a stick or tank. The drive is counted only when he is back
        // on foot; until then the tick just waits.
        if (!gm->InTank) {
            if (stick) stick->Release();
            if (moves::OnFoot()) {
                player.Tally("tank drives");
                player.Tally("falls into water");
                return Step::Done;
            }
            return Step::Going;
        }
        if (!stick || !gm->CurrentTank) return Step::GiveUp;
        const engine::Transform& t = gm->CurrentTank->transform();
        if (elapsed - lastReport_ >= 10) {
            lastReport_ = elapsed;
            player.Note(fmt::format("player drives the tank at ({:.0f}, {:.0f}), {} turns to go", t.position().x,
                                    t.position().z, route_.size()));
        }
        // A corner is passed once close, or close and off to the side (the tank turns in a wide arc).
        auto passed = [&](const glm::vec3& corner) {
            const float d = moves::Flat(t.position(), corner);
            // At 12 m a corner 70 degrees off the nose counts as passed, while one 20 degrees off
            // is still driven at. Without the second case the tank could circle a corner that lies
            // inside its turning arc.
            return d < 8.f || (d < 15.f && std::abs(moves::TurnTowards(t.position(), t.forward(), corner)) > 60.f);
        };
        while (route_.size() > 1 && passed(route_.front())) route_.erase(route_.begin());
        // The last point is never erased from the route, so the tank keeps heading for the river
        // until the water ends the drive.
        const glm::vec3 next = route_.empty() ? river_ : route_.front();
        const float turn = moves::TurnTowards(t.position(), t.forward(), next);
        // Steering grows with the angle and is full from 45 degrees: 22.5 degrees to the right
        // gives 0.5. From 30 degrees off he drops to 0.3 forward, so he turns more before covering
        // ground.
        stick->Move(std::clamp(turn / 45.f, -1.f, 1.f), std::abs(turn) < 30.f ? 1.f : 0.3f);
        return Step::Going;
    }
    void End(AutoPlayer& player) override {
        if (auto* stick = Stick(player)) stick->Release();
        GameManager* gm = moves::Controller();
        if (gm && gm->InTank) player.Tap(moves::kExitTank, "gets out");
    }
    double Limit() const override { return 120; }
    bool Repeats() const override { return false; }

private:
    static engine::TouchJoystick* Stick(AutoPlayer& player) { return moves::TankStick(player); }

    std::vector<glm::vec3> way_;
    glm::vec3 river_;
    bool boarded_ = false;
    double tappedAt_ = -10;
    double lastReport_ = 0;
    std::vector<glm::vec3> route_;
};

/// Boards the nearest boat from the end of the pier he stands by (the island's jetty or the harbour's
/// pier), steers it across to the other one with the boat buttons and gets out once the boat's exit
/// point is above the far pier.
class BoatTrip : public Activity {
public:
    BoatTrip() : Activity("takes a boat across the water") {}

    bool Ready(AutoPlayer&) override {
        return moves::OnFoot() && Nearest<BoatManager>(From(), 250.f) &&
               moves::Flat(moves::PlayerPosition(), From()) < 150.f;
    }
    void Begin(AutoPlayer&) override {
        boarded_ = false;
        tappedAt_ = -10;
        lastReport_ = 0;
        // Fixed for the whole trip, because From() follows the player and would switch to the
        // other end halfway across.
        from_ = From();
        to_ = moves::Flat(from_, kPierEnd) < 1.f ? kJettyEnd : kPierEnd;
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        GameManager* gm = moves::Controller();
        if (!gm) return Step::GiveUp;
        if (!boarded_) {
            if (elapsed - lastReport_ >= 10) {
                lastReport_ = elapsed;
                const glm::vec3 at = moves::PlayerPosition();
                player.Note(fmt::format("player walks to the boats at ({:.0f}, {:.0f})", at.x, at.z));
            }
            // Passing `from_` sends him to the end of the pier and not to the boat's own position,
            // and picks the boat nearest to that end.
            const Step s = WalkInto<BoatManager>(player, moves::kEnterVehicle, 250.f, [gm] { return gm->InBoat; },
                                                 tappedAt_, elapsed, from_);
            if (s == Step::Done) {
                boarded_ = true;
                player.Note(fmt::format("player casts off for ({:.0f}, {:.0f})", to_.x, to_.z));
                return Step::Going;
            }
            return s;
        }
        // Out of the boat before reaching the far side: the trip ends without being counted, once
        // he is on foot.
        if (!gm->InBoat || !gm->CurrentBoat) {
            Release(player);
            return moves::OnFoot() ? Step::Done : Step::Going;
        }
        const engine::Transform& t = gm->CurrentBoat->transform();
        auto* handler = gm->CurrentBoat->GetComponent<BoatManager>();
        // Out over the far pier: the boat's exit point has ground below it.
        if (handler && handler->ExitPositon) {
            const glm::vec3 exit = handler->ExitPositon->transform().position();
            // Open water must give a ground height of -0.5 or lower for this to work. The boat is
            // ignored, or its own hull could pass for the pier.
            if (GroundBelow(exit, gm->CurrentBoat.get()) > -0.5f) {
                Release(player);
                player.Tally("boat trips");
                player.Tap(moves::kExitBoat, "is alongside the pier");
                return Step::Done;
            }
        }
        const float turn = moves::TurnTowards(t.position(), t.forward(), to_);
        const auto* boat = gm->CurrentBoat->GetComponent<engine::BoatController>();
        const float speed = boat ? boat->speed() : 0.f;
        const float distance = moves::Flat(t.position(), to_);
        // Slows from 25 to 8 over the last 25 m. He reverses only above 8 more than wanted, so at
        // 20 m from the end he speeds up below 8, coasts from 8 to 16 and brakes above that.
        const float wanted = distance < 25.f ? 8.f : 25.f;
        // Holds are set anew in every tick, true or false, so a button comes up as soon as its
        // condition fails. With the goal 100 degrees or more off the bow he only turns, since
        // going forward would take him away from it.
        moves::Hold(player, moves::kBoatForward, speed < wanted && std::abs(turn) < 100.f);
        moves::Hold(player, moves::kBoatBackward, speed > wanted + 8.f);
        moves::Hold(player, moves::kBoatLeft, turn < -6.f);
        moves::Hold(player, moves::kBoatRight, turn > 6.f);
        return Step::Going;
    }
    void End(AutoPlayer& player) override {
        Release(player);
        GameManager* gm = moves::Controller();
        // Covers a trip cut short on the water, where he would otherwise be left sitting in the
        // boat.
        if (gm && gm->InBoat) player.Tap(moves::kExitBoat, "gets out");
    }
    double Limit() const override { return 90; }
    bool Repeats() const override { return false; }

private:
    /// The pier end nearest to the player.
    static glm::vec3 From() {
        const glm::vec3 here = moves::PlayerPosition();
        // A tie goes to the harbour's pier. The constants are returned unchanged, which is what
        // lets Begin tell by distance which end it was given.
        return moves::Flat(here, kPierEnd) <= moves::Flat(here, kJettyEnd) ? kPierEnd : kJettyEnd;
    }
    static void Release(AutoPlayer& player) {
        for (const char* b : {moves::kBoatForward, moves::kBoatBackward, moves::kBoatLeft, moves::kBoatRight})
            moves::Hold(player, b, false);
    }

    bool boarded_ = false;
    double tappedAt_ = -10;
    double lastReport_ = 0;
    glm::vec3 from_{0.f}, to_{0.f};
};

}  // namespace

std::unique_ptr<Activity> FlyTheHelicopterActivity(std::string name, glm::vec3 goal) {
    return std::make_unique<FlyTheHelicopter>(std::move(name), goal);
}
std::unique_ptr<Activity> DriveTheTankIntoTheRiverActivity(std::vector<glm::vec3> way) {
    // The list is handed on without a check, so the caller must supply at least one point.
    return std::make_unique<DriveTheTankIntoTheRiver>(std::move(way));
}
std::unique_ptr<Activity> BoatTripActivity() { return std::make_unique<BoatTrip>(); }

}  // namespace game::app
