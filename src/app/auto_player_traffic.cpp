/*
 * Takes the player through stealing a traffic car, running a pedestrian over and wrecking another
 * car, and keeps the session's traffic counts. TakeATrafficCar is a chain of phases that moves on
 * when TrafficWatch reports more kills or wrecks than it did in Begin. The two therefore depend on
 * each other: Watch has to run every frame during the activity, or the hitting phases end by their
 * time limits alone. Watch finds cars and pedestrians in the scene by itself, keeps one record for
 * each object's life, and also counts events the player did not cause.
 */
#include "app/auto_player_traffic.hpp"

#include <fmt/format.h>

#include <glm/glm.hpp>

#include <cmath>
#include <vector>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "vehicles/vehicle_common.hpp"
#include "vehicles/vehicle_entry.hpp"

namespace game::app {

namespace {

// Seconds between two traffic lines in the notes.
constexpr double kLineEvery = 30.0;
// Metres ahead of a traffic car, along its forward direction, where he places himself to make it
// stop.
constexpr float kInFront = 9.f;

// Both tests want the exact name and an object without a parent, so a child object of the same
// name is not counted.
bool IsTrafficCar(const engine::GameObject& o) { return o.name == "AIVehicle" && !o.transform().parent(); }
bool IsPedestrian(const engine::GameObject& o) { return o.name == "Pedestrian(Clone)" && !o.transform().parent(); }

// A person without an AI character counts as dead, so it is not chosen as a target.
bool Dead(const engine::GameObject& person) {
    const auto* ai = person.GetComponent<engine::AICharacter>();
    return !ai || ai->IsDead();
}

/// The nearest live object `pick` accepts, within `reach` metres of `from`.
template <typename Pick>
engine::GameObject* Nearest(glm::vec3 from, float reach, Pick pick) {
    engine::GameObject* best = nullptr;
    // Starting from the reach makes it the limit as well: an object exactly that far away is not
    // taken, and with nothing nearer the result is null.
    float bestDistance = reach;
    for (engine::GameObject* o : engine::Engine::Current().activeScene().Objects()) {
        if (o->IsDestroyRequested() || !o->activeInHierarchy() || !pick(*o)) continue;
        const float d = moves::Flat(o->transform().position(), from);
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    return best;
}

// The usual path is StepInFront, GetIn, RunOver, Ram, GetOut; Shoot comes between the last two
// when 30 seconds of ramming wreck nothing. Losing the car before he is in it, or finding himself
// out of it while driving, gives the activity up.
class TakeATrafficCar : public Activity {
public:
    explicit TakeATrafficCar(TrafficWatch& watch)
        : Activity("takes a traffic car, runs a pedestrian over and rams a car"), watch_(watch) {}

    // The scene search stands last, so it is made only when the two cheap tests have passed.
    bool Ready(AutoPlayer& player) override { return player.PlayTime() > 15 && moves::OnFoot() && Moving() != nullptr; }

    void Begin(AutoPlayer& player) override {
        // Ready keeps no result, so the car is searched for again. If it has gone by now, car_ is
        // empty and the first Tick gives up.
        car_ = Moving();
        target_.reset();
        // These starting counts are what later phases compare with: with 3 kills noted here, the
        // fourth one ends RunOver.
        kills_ = watch_.pedestriansKilled();
        wrecks_ = watch_.carsWrecked();
        SetPhase(player, Phase::StepInFront, "a traffic car comes along");
    }

    Step Tick(AutoPlayer& player, double) override {
        const GameManager* gm = moves::Controller();
        if (!gm) return Step::GiveUp;
        // Time in the current phase, starting from 0 at each SetPhase; the limits below are all
        // per phase.
        const double inPhase = engine::Engine::Current().time() - since_;
        switch (phase_) {
            case Phase::StepInFront: {
                engine::GameObject* car = car_.get();
                const auto* path = car ? car->GetComponent<TrafficVehiclePathHandler>() : nullptr;
                if (!path || inPhase > 60) return Step::GiveUp;
                const glm::vec3 here = moves::PlayerPosition();
                // The point is worked out again each tick, so it moves along with the car until
                // the car slows down for him.
                moves::WalkTo(player, car->transform().position() + car->transform().forward() * kInFront, 1.f);
                // Standing within 1 m of a point 9 m ahead leaves him at most about 10 m from the
                // car, inside the 12 m asked for here.
                if (path->vehicleSpeed < 2.f && moves::Flat(here, car->transform().position()) < 12.f) {
                    moves::StandStill();
                    SetPhase(player, Phase::GetIn,
                             fmt::format("it stops {:.1f} m from him", moves::Flat(here, car->transform().position())));
                }
                return Step::Going;
            }
            case Phase::GetIn: {
                engine::GameObject* car = car_.get();
                if (!car || inPhase > 12) return Step::GiveUp;
                // Being seated is not enough: it has to be the chosen car, or another vehicle
                // would be counted as the stolen one.
                if (gm->InCar && gm->CurrentVehicle.get() == car) {
                    watch_.CountTaken();
                    player.Tally("traffic cars taken");
                    player.Note("traffic: the player takes a traffic car");
                    SetPhase(player, Phase::RunOver, "seated");
                    return Step::Going;
                }
                if (gm->InCar) return Step::Going;
                engine::GameObject* button = moves::Find(player, moves::kEnterVehicle);
                const auto* entry = button ? button->GetComponent<VehicleEntryButton>() : nullptr;
                // The entry button serves whichever vehicle is in reach, so he walks closer until
                // that is the chosen car.
                if (!entry || entry->InReach() != car) {
                    moves::WalkTo(player, car->transform().position(), 1.5f);
                    return Step::Going;
                }
                moves::StandStill();
                // tappedAt_ is in phase time and starts at -10, so the first tap may come at once
                // (0 + 10 > 2). It moves on only when Tap succeeds; a failed tap is tried again in
                // the next tick.
                if (inPhase - tappedAt_ > 2.0 && player.Tap(moves::kEnterVehicle, "stands by the traffic car")) tappedAt_ = inPhase;
                return Step::Going;
            }
            case Phase::RunOver: {
                if (!gm->InCar) return Step::GiveUp;
                // The count covers the whole scene since Begin, so a death in an earlier phase
                // also ends this one. After 60 seconds he goes on without a kill.
                if (watch_.pedestriansKilled() > kills_ || inPhase > 60) {
                    SetPhase(player, Phase::Ram,
                             watch_.pedestriansKilled() > kills_ ? "a pedestrian is dead" : "nobody in reach");
                    // Ram chases cars; without this it would start out after the pedestrian still
                    // held as the target.
                    target_.reset();
                    return Step::Going;
                }
                // Keeps to one pedestrian until that one is gone or dead, so he does not swerve
                // between people at similar distances.
                if (!target_ || Dead(*target_))
                    target_ = Nearest(moves::PlayerPosition(), 150.f,
                                      [](const engine::GameObject& o) { return IsPedestrian(o) && !Dead(o); });
                DriveAt(player, 45.f);
                return Step::Going;
            }
            case Phase::Ram: {
                if (!gm->InCar) return Step::GiveUp;
                if (watch_.carsWrecked() > wrecks_) {
                    SetPhase(player, Phase::GetOut, "a traffic car is wrecked");
                    return Step::Going;
                }
                if (inPhase > 30) {
                    SetPhase(player, Phase::Shoot, "the rams will not wreck one");
                    return Step::Going;
                }
                // Rams again and again: backs off after each run, so that the next one is a new blow, and goes
                // for the nearest traffic car each time.
                const double cycle = std::fmod(inPhase, 7.0);
                engine::GameObject* driven = gm->CurrentVehicle.get();
                if (!target_ || target_->IsDestroyRequested() || cycle < 0.02)
                    target_ = Nearest(moves::PlayerPosition(), 150.f, [driven](const engine::GameObject& o) {
                        // The stolen car still looks like traffic and is the nearest of all, so it
                        // has to be left out.
                        return IsTrafficCar(o) && &o != driven;
                    });
                if (cycle > 5.0) {
                    // The driving part may have left the gas or a steering button held, so these
                    // are released before braking.
                    moves::Hold(player, moves::kGasPedal, false);
                    moves::Hold(player, moves::kSteerLeft, false);
                    moves::Hold(player, moves::kSteerRight, false);
                    moves::Hold(player, moves::kBrakePedal, true);
                } else {
                    DriveAt(player, 60.f);
                }
                return Step::Going;
            }
            case Phase::Shoot: {
                // On foot with a gun in his hand, at the nearest traffic car.
                if (watch_.carsWrecked() > wrecks_) {
                    SetPhase(player, Phase::GetOut, "a traffic car is wrecked");
                    return Step::Going;
                }
                if (inPhase > 45) {
                    SetPhase(player, Phase::GetOut, "has had enough");
                    return Step::Going;
                }
                // Nothing below runs until he is out of the car, which may take several ticks.
                if (!moves::LeaveVehicle(player)) return Step::Going;
                auto* character = moves::Character();
                auto* hands = character ? character->gameObject().GetComponent<engine::ItemManager>() : nullptr;
                if (!hands) return Step::GiveUp;
                // Arming takes more than one tick: the first tap opens the weapon wheel, and a
                // later tick that finds it shown picks the pistol.
                if (hands->CurrentGunKind() == 0) {
                    if (!moves::Shown(player, "WeaponWheel"))
                        player.Tap(moves::kInventory, "wants a gun in his hand");
                    else
                        player.Tap(moves::kChoosePistol, "takes the pistol");
                    return Step::Going;
                }
                // Another traffic car, stopped by him standing in its way.
                engine::GameObject* taken = car_.get();
                // The target left from ramming is kept if it is still a traffic car and not the
                // stolen one. A new one must also be driven by the traffic AI.
                if (!target_ || target_->IsDestroyRequested() || !IsTrafficCar(*target_) || target_.get() == taken)
                    target_ = Nearest(moves::PlayerPosition(), 120.f, [taken](const engine::GameObject& o) {
                        const auto* path = o.GetComponent<TrafficVehiclePathHandler>();
                        return IsTrafficCar(o) && &o != taken && path && path->AIActive;
                    });
                if (!target_) return Step::Going;
                const glm::vec3 at = target_->transform().position();
                const auto* path = target_->GetComponent<TrafficVehiclePathHandler>();
                // A car still moving is first stopped the way the stolen one was, by standing
                // ahead of it; shooting begins at a speed of 2 or less.
                if (path && path->vehicleSpeed > 2.f) {
                    moves::WalkTo(player, at + target_->transform().forward() * kInFront, 1.f);
                    return Step::Going;
                }
                // Gun kind 1 fires from up to 9 m, other guns from up to 20 m. At 15 m he walks
                // nearer with kind 1 but shoots with another; the walk aims for 6 m, which is
                // inside both ranges.
                if (moves::Flat(moves::PlayerPosition(), at) > (hands->CurrentGunKind() == 1 ? 9.f : 20.f)) {
                    moves::WalkTo(player, at, 6.f);
                    return Step::Going;
                }
                const glm::vec3 aim = at + glm::vec3(0.f, 0.8f, 0.f);
                character->StopMoving();
                character->FaceTowards(aim);
                hands->SetAimPoint(aim);
                // The result of the press is not needed: success shows as a higher wreck count at
                // the top of this phase.
                player.Press(moves::kFire);
                return Step::Going;
            }
            case Phase::GetOut:
                return moves::LeaveVehicle(player) ? Step::Done : Step::Going;
        }
        return Step::GiveUp;
    }

    // Steering and pedals are held between ticks, so they must be let go however the activity
    // ends.
    void End(AutoPlayer& player) override {
        moves::ReleaseCarControls(player);
        moves::StandStill();
    }
    double Limit() const override { return 200; }
    bool Repeats() const override { return false; }

private:
    enum class Phase { StepInFront, GetIn, RunOver, Ram, Shoot, GetOut };

    static engine::GameObject* Moving() {
        return Nearest(moves::PlayerPosition(), 120.f, [](const engine::GameObject& o) {
            const auto* path = o.GetComponent<TrafficVehiclePathHandler>();
            return IsTrafficCar(o) && path && path->AIActive;
        });
    }

    // Begin also enters its first phase through here, so the phase clock and the tap timer start
    // fresh for every phase.
    void SetPhase(AutoPlayer& player, Phase phase, const std::string& why) {
        // Indexed by the Phase value, so a phase added or moved in the enum needs its name at the
        // same place here.
        static const char* const kNames[] = {"steps in front of a traffic car", "gets into it", "runs over a pedestrian",
                                             "rams a traffic car", "shoots at a traffic car", "gets out"};
        phase_ = phase;
        since_ = engine::Engine::Current().time();
        tappedAt_ = -10;
        player.Note(fmt::format("player {} ({})", kNames[static_cast<int>(phase)], why));
    }

    /// Drives straight at the target with the pedals and the steering.
    void DriveAt(AutoPlayer& player, float kmh) {
        if (!target_) {
            moves::Brake(player);
            return;
        }
        // A route of one point, rebuilt on each call, follows a target that moves.
        std::vector<glm::vec3> route{target_->transform().position()};
        moves::DriveRoute(player, route, kmh, 0.5f);
    }

    TrafficWatch& watch_;
    Phase phase_ = Phase::StepInFront;
    double since_ = 0;
    double tappedAt_ = -10;
    engine::Ref<engine::GameObject> car_;     // the traffic car being taken
    engine::Ref<engine::GameObject> target_;  // the pedestrian or car being hit
    int kills_ = 0, wrecks_ = 0;
};

}  // namespace

void TrafficWatch::Watch(AutoPlayer& player) {
    const double now = player.engine().time();
    // A negative value means no call has been made yet. With a first call at 5 seconds the lines
    // fall due at 35, 65 and so on.
    if (nextLine_ < 0) nextLine_ = now + kLineEvery;
    // A car shot or rammed to a wreck goes within a few frames: the cars already seen are looked at in
    // every frame, the scene for newcomers twice a second.
    for (auto& [life, seen] : seen_) {
        auto* o = static_cast<engine::GameObject*>(life->object);
        // Skips objects that are gone, pedestrians, and cars already counted as wrecked; the ended
        // flag is what keeps a wreck from being counted again in the next frame.
        if (!o || !seen.car || seen.ended) continue;
        const auto* health = o->GetComponent<VehicleHealth>();
        if (health && health->health <= 0.f) {
            seen.ended = true;
            ++carsWrecked_;
            player.Note("traffic: a traffic car is wrecked");
        }
    }
    if (now < nextScan_) return;
    nextScan_ = now + 0.5;
    for (engine::GameObject* o : player.engine().activeScene().Objects()) {
        const bool car = IsTrafficCar(*o);
        if (!car && !IsPedestrian(*o)) continue;
        // Keyed by the object's life, which can still be read after the object is gone; the
        // clean-up below relies on that. Only the first sighting is fresh, so each object counts
        // as spawned once.
        auto [it, fresh] = seen_.try_emplace(o->Life(), Seen{car, false});
        if (fresh) ++(car ? spawnedCars_ : spawnedPeople_);
        if (!car && !it->second.ended && Dead(*o)) {
            it->second.ended = true;
            ++pedestriansKilled_;
            player.Note(fmt::format("traffic: a pedestrian is killed at ({:.0f}, {:.0f})", o->transform().position().x,
                                    o->transform().position().z));
        }
        // Repeats the health test for cars first seen in this scan, since the loop above ran
        // before they had a record.
        if (car && !it->second.ended) {
            const auto* health = o->GetComponent<VehicleHealth>();
            if (health && health->health <= 0.f) {
                it->second.ended = true;
                ++carsWrecked_;
                player.Note("traffic: a traffic car is wrecked");
            }
        }
    }
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (it->first->object) {
            ++it;
            continue;
        }
        // Gone without having been killed or wrecked means recycled. With one car wrecked and four
        // others gone, recycled is 4.
        if (!it->second.ended) ++(it->second.car ? recycledCars_ : recycledPeople_);
        it = seen_.erase(it);
    }
    if (now >= nextLine_) {
        // Adding to the due time, not to the present, keeps the lines on their 30-second grid even
        // though a line waits for the next scan. Without a traffic manager the line is skipped but
        // its time still moves on.
        nextLine_ += kLineEvery;
        if (const TrafficManager* m = TrafficManager::manager.get())
            player.Note(fmt::format("traffic: {} cars and {} pedestrians alive (limits {} and {}), spawned {} and {}, "
                                    "recycled {} and {}",
                                    m->VehiclesActive, m->HumansActive, m->AmountOFVehicles, m->AmountOfNPC, spawnedCars_,
                                    spawnedPeople_, recycledCars_, recycledPeople_));
    }
}

// Objects still alive are in the spawned figures but in none of the recycled, wrecked or killed
// ones, so the totals need not match.
Figures TrafficWatch::figures() const {
    return {{"cars spawned", std::int64_t{spawnedCars_}},       {"cars recycled", std::int64_t{recycledCars_}},
            {"cars taken", std::int64_t{carsTaken_}},           {"cars wrecked", std::int64_t{carsWrecked_}},
            {"pedestrians spawned", std::int64_t{spawnedPeople_}}, {"pedestrians recycled", std::int64_t{recycledPeople_}},
            {"pedestrians killed", std::int64_t{pedestriansKilled_}}};
}

// The activity keeps a reference to the watch, so the watch must outlive it.
std::unique_ptr<Activity> TrafficActivity(TrafficWatch& watch) { return std::make_unique<TakeATrafficCar>(watch); }

}  // namespace game::app
