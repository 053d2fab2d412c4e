/*
 * Answers the panels of the story missions, books the coins they pay, and plays a mission once it
 * is on screen. AnswerStoryPanels, StoryCoins::Attribute and StorySummary work from the panels
 * showing and from event counts gathered elsewhere. The activity reads the objective text in Begin
 * to settle the kind of mission, then Tick runs one phase per call: to the car, the drive, the
 * stop, the shooting, or the delivery of a stolen car. The phases share route_, which is planned
 * when empty and cleared when the destination changes. Success is not judged here: Tick ends when
 * the mission's display disappears.
 */
#include "app/auto_player_missions.hpp"

#include <fmt/format.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/ui.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "platform/game_object.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"

namespace game::app {

namespace {

bool Shown(engine::Engine& engine, const std::string& path) {
    const engine::GameObject* o = engine.FindObject(path);
    return o && o->activeInHierarchy();
}

// Adds up the counts of all names that begin with the prefix. With "Accpt_callLvl1" at 2 and
// "Accpt_callLvl2" at 1, the prefix "Accpt_callLvl" gives 3.
int CountWithPrefix(const std::map<std::string, int>& counts, const std::string& prefix) {
    int n = 0;
    for (const auto& [name, count] : counts)
        if (name.rfind(prefix, 0) == 0) n += count;
    return n;
}

}  // namespace

// Makes at most one tap per call, for the first panel found showing, and returns what that tap
// returned. False can therefore mean either that no panel shows or that the tap was refused.
bool AnswerStoryPanels(engine::Engine& engine, engine::Random& random, bool keen,
                       const std::function<bool(const std::string&, const std::string&)>& tap) {
    if (Shown(engine, "CallMissionhandler/callPanel")) {
        // Drawn before `keen` is looked at, so a call uses up one random number either way; moving
        // it into a branch would shift the later draws of a seeded run.
        const float choice = random.Range(0.f, 1.f);
        if (keen) return tap("CallMissionhandler/callPanel/acceptButton", "the phone rings; he answers");
        // When he is not keen, a draw of 0.5 puts the call off and a draw of 0.85 rejects it.
        if (!keen && choice < 0.7f)
            return tap("CallMissionhandler/callPanel/RejectWithoutAd", "the phone rings; later, he is busy");
        return tap("CallMissionhandler/callPanel/rejectButton", "the phone rings; he rejects it");
    }
    if (Shown(engine, "CallMissionhandler/MisObjPanel"))
        return tap("CallMissionhandler/MisObjPanel/StartMission", "the mission is briefed");
    if (Shown(engine, "CallMissionhandler/RewardPanel")) {
        // The number is drawn only while the doubling button shows. A draw below 0.3 asks for the
        // double, the rest continue with the plain reward.
        if (Shown(engine, "CallMissionhandler/RewardPanel/DoubleRewardbtn") && random.Range(0.f, 1.f) < 0.3f)
            return tap("CallMissionhandler/RewardPanel/DoubleRewardbtn", "he asks for the double reward");
        return tap("CallMissionhandler/RewardPanel/OnClickContinue", "the mission is won");
    }
    if (Shown(engine, "CallMissionhandler/FailPanel"))
        return tap("CallMissionhandler/FailPanel/ContinueOnMisEnd", "the mission is lost");
    if (Shown(engine, "EnemyKillMissionhandler/RewardPanel"))
        return tap("EnemyKillMissionhandler/RewardPanel/OnClickContinue", "a gang is cleared");
    return false;
}

// The coins are booked by the panel showing at the time of the call, so it has to be called while
// that panel is still up. Changes with neither panel showing are left out of both sums.
void StoryCoins::Attribute(engine::Engine& engine, int delta) {
    // Takes the level once, the first time the mission handler is found; a later reading could
    // already include missions won in this session.
    if (startLevel < 0 && engine.FindObject("CallMissionhandler"))
        startLevel = engine.store().GetInt(keys::kCurrentLevel, 0);
    if (Shown(engine, "CallMissionhandler/RewardPanel"))
        story += delta;
    else if (Shown(engine, "EnemyKillMissionhandler/RewardPanel"))
        roaming += delta;
}

Figures StorySummary(engine::Engine& engine, const std::map<std::string, int>& events,
                         const std::map<std::string, int>& panelOpens, const StoryCoins& coins) {
    // The map is const, so a path that was never opened has to be looked up with find and read as
    // 0.
    const auto opened = [&panelOpens](const std::string& path) {
        const auto it = panelOpens.find(path);
        return it == panelOpens.end() ? 0 : it->second;
    };
    const int endLevel = engine.store().GetInt(keys::kCurrentLevel, 0);
    // Every accepted mission not won and not still on screen was lost: failure panel, leaving or death.
    const int accepted = CountWithPrefix(events, "Accpt_callLvl");
    const int completed = CountWithPrefix(events, "Cmplt_callLvl");
    // A mission still on screen is neither won nor lost and is taken out of the failures: 5
    // accepted, 3 completed and 1 running leave 1 failed. The floor of zero below covers a mission
    // that counts as both completed and running.
    const int running = Shown(engine, "CallMissionhandler/LevelLoading") || Shown(engine, "CallMissionhandler/MisObjPanel") ||
                                Shown(engine, "CallMissionhandler/OnScreenObj") || Shown(engine, "CallMissionhandler/RewardPanel")
                            ? 1
                            : 0;
    return Figures{{"offered", std::int64_t{opened("CallMissionhandler/callPanel")}},
                   {"accepted", std::int64_t{accepted}},
                   {"rejected or later", std::int64_t{CountWithPrefix(events, "Rjct_callLvl")}},
                   {"completed", std::int64_t{completed}},
                   {"failed", std::int64_t{std::max(0, accepted - completed - running)}},
                   {"coins from story", std::int64_t{coins.story}},
                   {"coins from roaming gangs", std::int64_t{coins.roaming}},
                   {"CurrentLevel at start", std::int64_t{coins.startLevel < 0 ? 0 : coins.startLevel}},
                   {"CurrentLevel at end", std::int64_t{endLevel}}};
}

}  // namespace game::app

// ---- playing the mission ----

namespace game::app {

namespace {

constexpr float kDriveKmh = 60.f;

enum class Kind { Gangsters, Steal, Speed, Civilians, Cars, Tank };

// Matches the text shown on screen, so a change of wording there changes the kind chosen here.
// Both texts of the theft mission give Steal, because the objective changes halfway through. Text
// that matches nothing, the empty string included, falls to Gangsters.
Kind KindOf(const std::string& objective) {
    if (objective == "STEAL A VEHICLE" || objective == "DELIVER THIS VEHICLE TO THE MARKED POINT") return Kind::Steal;
    if (objective.rfind("ACHIEVE", 0) == 0) return Kind::Speed;
    if (objective == "KILL 5 CIVILIANS.") return Kind::Civilians;
    if (objective.find("CIVILIAN VEHICLES") != std::string::npos) return Kind::Cars;
    if (objective.rfind("USE TANK", 0) == 0) return Kind::Tank;
    return Kind::Gangsters;
}

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Gangsters: return "gangsters";
        case Kind::Steal: return "steal and deliver";
        case Kind::Speed: return "full throttle";
        case Kind::Civilians: return "civilians";
        case Kind::Cars: return "civilian cars";
        case Kind::Tank: return "tank";
    }
    return "";
}

// Gives an empty string when the text object or its component is missing, which KindOf turns into
// Gangsters.
std::string Objective(AutoPlayer& player) {
    engine::GameObject* o = moves::Find(player, "CallMissionhandler/OnScreenObj/OnScreenObjtxt");
    const auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string();
}

/// The first shown object named `name` (the HUD shows one destination and one delivery point at a time).
engine::GameObject* ShownNamed(const char* name) {
    // Compares the object's own name, not its path, and takes the first match in scene order;
    // hidden objects of the same name are passed over.
    for (engine::GameObject* o : engine::Engine::Current().activeScene().Objects())
        if (o->name == name && o->activeInHierarchy()) return o;
    return nullptr;
}

/// The nearest live character of `faction` within `range` of the player, or null.
engine::GameObject* NearestAlive(engine::AIFaction faction, float range) {
    const glm::vec3 here = moves::PlayerPosition();
    engine::GameObject* best = nullptr;
    for (engine::AICharacter* ai : engine::Engine::Current().FindObjectsOfType<engine::AICharacter>()) {
        if (ai->faction != faction || ai->IsDead() || !ai->gameObject().activeInHierarchy()) continue;
        const float d = moves::Flat(here, ai->transform().position());
        // `range` doubles as the best distance so far. Starting at 80, a character at 50 m lowers
        // it to 50, and one at 60 m is then refused. One exactly at the limit does not count.
        if (d < range) {
            range = d;
            best = &ai->gameObject();
        }
    }
    return best;
}

/// The nearest car of the civilian-car level that still stands, or null.
engine::GameObject* NearestTargetCar() {
    // The brackets are part of the object's name, not an index. Only its direct children are
    // searched for cars.
    engine::GameObject* level = ShownNamed("levels[6]");
    if (!level) return nullptr;
    const glm::vec3 here = moves::PlayerPosition();
    engine::GameObject* best = nullptr;
    float range = 1e9f;
    for (engine::Transform* child : level->transform().children()) {
        auto* car = child->gameObject().GetComponent<VechicleManager>();
        if (!car || !car->gameObject().activeInHierarchy()) continue;
        // A car without a health controller counts as still standing.
        if (car->HealthController && car->HealthController->IsDead()) continue;
        const float d = moves::Flat(here, car->transform().position());
        if (d < range) {
            range = d;
            best = &car->gameObject();
        }
    }
    return best;
}

/// The car whose name is `name`, nearest first, or null.
engine::GameObject* CarNamed(const std::string& name) {
    const glm::vec3 here = moves::PlayerPosition();
    engine::GameObject* best = nullptr;
    float range = 1e9f;
    for (VechicleManager* car : engine::Engine::Current().FindObjectsOfType<VechicleManager>()) {
        // Tests only the beginning of the name, so "MisVehicles[" finds a mission car whatever its
        // index.
        if (car->gameObject().name.rfind(name, 0) != 0 || !car->gameObject().activeInHierarchy()) continue;
        const float d = moves::Flat(here, car->transform().position());
        if (d < range) {
            range = d;
            best = &car->gameObject();
        }
    }
    return best;
}

/// Aims the gun in hand at `target` and presses the fire button.
void FireAt(AutoPlayer& player, const engine::GameObject& target, float height) {
    engine::ThirdPersonController* character = moves::Character();
    auto* hands = character ? character->gameObject().GetComponent<engine::ItemManager>() : nullptr;
    if (!hands) return;
    // The height lifts the aim above the target's origin; Task passes 1.1 for people and 0.8 for
    // cars.
    const glm::vec3 aim = target.transform().position() + glm::vec3(0.f, height, 0.f);
    // He stops and turns before the aim point is set and the button pressed, so a walk begun by
    // Task does not carry on while he shoots.
    character->StopMoving();
    character->FaceTowards(aim);
    hands->SetAimPoint(aim);
    // Only a press that went through is tallied.
    if (player.Press(moves::kFire)) player.Tally("mission shots");
}

// A small state machine over the mission's phases. It keeps two clocks: tappedAt_ and leaveAt_ are
// compared with the activity's elapsed time, while the stuck and report times use the engine's
// time, so the two must not be mixed.
class PlayStoryMission : public Activity {
public:
    PlayStoryMission() : Activity("plays the phone-call mission") {}

    bool Ready(AutoPlayer& player) override { return StoryMissionOnScreen(player); }

    // Resets what an earlier run may have left behind, then settles how he behaves in this one
    // from a single draw: 0.05 makes him leave after 10 to 40 s, 0.10 makes him do nothing, and
    // 0.5 makes him play.
    void Begin(AutoPlayer& player) override {
        kind_ = KindOf(Objective(player));
        phase_ = Phase::ToCar;
        tappedAt_ = -10;
        slowSince_ = engine::Engine::Current().time();
        reverseUntil_ = 0;
        backs_ = 0;
        // So far off that the first time he is stuck lies more than 30 m away, which starts the
        // count of tries afresh.
        backedAt_ = glm::vec3(1e6f);
        route_.clear();
        const float mood = player.random().Range(0.f, 1.f);
        leaveAt_ = mood < 0.08f ? player.random().Range(10.f, 40.f) : -1.f;
        idle_ = mood >= 0.08f && mood < 0.14f;
        player.Note(fmt::format("player takes on the {} mission{}", KindName(kind_),
                                leaveAt_ > 0 ? " (and will leave it)" : idle_ ? " (and lets its time run out)" : ""));
        player.Tally(std::string("story missions played: ") + KindName(kind_));
    }

    // The checks come in order of weight: a mission gone from the screen ends the activity before
    // anything else, and leaving or idling comes before the phases.
    Step Tick(AutoPlayer& player, double elapsed) override {
        if (!StoryMissionOnScreen(player)) return Step::Done;
        if (leaveAt_ > 0 && elapsed > leaveAt_) {
            moves::ReleaseCarControls(player);
            if (player.Tap(moves::kLeaveMission, "has had enough of the mission")) player.Tally("missions left");
            return Step::Done;
        }
        if (idle_) return Step::Going;
        // The switch to delivery hangs on the objective text, from whichever phase he is in. The
        // test of phase_ makes it happen once; without it the route would be thrown away on each
        // tick.
        if (kind_ == Kind::Steal && Objective(player).rfind("DELIVER", 0) == 0 && phase_ != Phase::Deliver) {
            moves::ReleaseCarControls(player);
            phase_ = Phase::Deliver;
            route_.clear();
        }
        switch (phase_) {
            case Phase::ToCar: return ToCar(player, elapsed);
            case Phase::Drive: return Drive(player);
            case Phase::Arrive: return Arrive(player);
            case Phase::Task: return Task(player);
            case Phase::Deliver: return Deliver(player, elapsed);
        }
        return Step::GiveUp;
    }

    // The phases leave pedals and walking as they were between ticks, so both are let go here
    // whichever phase came last.
    void End(AutoPlayer& player) override {
        moves::ReleaseCarControls(player);
        moves::StandStill();
    }

    double Limit() const override { return 330; }

private:
    // The usual path is ToCar, Drive, Arrive, Task. The civilian and car missions go from ToCar
    // straight to Task, the speed mission stays in Drive while he sits in the car, and Deliver is
    // entered only from Tick.
    enum class Phase { ToCar, Drive, Arrive, Task, Deliver };

    /// Gets into the level's vehicle: the mission car beside the start, or (the tank level) the tank the
    /// cover seated him in. The civilian and car levels start on foot next to their targets.
    Step ToCar(AutoPlayer& player, double elapsed) {
        const GameManager* gm = moves::Controller();
        if (!gm) return Step::GiveUp;
        if (kind_ == Kind::Civilians || kind_ == Kind::Cars) {
            phase_ = Phase::Task;
            return Step::Going;
        }
        // Already seated, in a car or a tank, there is nothing to walk to.
        if (gm->InCar || gm->InTank) {
            phase_ = Phase::Drive;
            return Step::Going;
        }
        // With no mission car to be found he goes on on foot instead of giving up.
        engine::GameObject* car = CarNamed("MisVehicles[");
        if (!car) {
            phase_ = Phase::Task;
            return Step::Going;
        }
        // Either being within reach or seeing the entry button is enough, so he need not get to
        // the exact spot when the car can already be entered.
        if (moves::WalkTo(player, car->transform().position(), 2.5f) || moves::Shown(player, moves::kEnterVehicle)) {
            // Leaves more than 2 s between taps, as getting in is not seen at once. The starting
            // value of -10 lets the first tap through at elapsed 0, and a refused tap does not
            // start the wait.
            if (elapsed - tappedAt_ > 2.0 && player.Tap(moves::kEnterVehicle, "stands by the mission car")) tappedAt_ = elapsed;
        }
        return Step::Going;
    }

    /// Over the roads to the marked destination (the speed level: flat out along the road ahead).
    Step Drive(AutoPlayer& player) {
        GameManager* gm = moves::Controller();
        engine::GameObject* goal = ShownNamed("Destination");
        // Checked on each tick because he can lose the vehicle during the drive; Task then carries
        // on on foot.
        if (!gm || (!gm->InCar && !gm->InTank)) {
            player.Note("player is on foot and goes on on foot");
            phase_ = Phase::Task;
            return Step::Going;
        }
        if (gm->InTank) return DriveTank(player, goal);
        // Planned only when empty, so the route holds until it is driven. The speed mission aims
        // 800 m ahead of the car's nose: from z 50 facing along z, that is z 850. At the end of
        // that stretch the route is cleared, and the next tick plans another.
        if (route_.empty()) {
            const glm::vec3 here = moves::PlayerPosition();
            const glm::vec3 ahead = gm->CurrentVehicle ? gm->CurrentVehicle->transform().forward() : glm::vec3(0, 0, 1);
            const glm::vec3 to = kind_ == Kind::Speed || !goal ? here + ahead * 800.f : goal->transform().position();
            route_ = moves::RoadRoute(here, to);
            // When the roads give no route he heads straight for the goal, so there is still a
            // point to drive to.
            if (route_.empty()) route_.push_back(to);
            player.Note(fmt::format("player drives towards ({:.0f}, {:.0f}) over {} turns", to.x, to.z, route_.size()));
        }
        // Limits the progress note to one in 20 s; the starting value of -100 lets the first one
        // out at once.
        if (engine::Engine::Current().time() - lastReport_ > 20.0) {
            lastReport_ = engine::Engine::Current().time();
            const glm::vec3 at = moves::PlayerPosition();
            const engine::CarController* car = moves::DrivenCar();
            player.Note(fmt::format("player drives at ({:.0f}, {:.0f}), {:.0f} km/h, {} turns to go", at.x, at.z,
                                    car ? car->speed() : 0.f, route_.size()));
        }
        // Has to come before DriveRoute: while the car backs off this returns, so the normal
        // driving does not work against the reversing.
        if (Unstick(player)) {
            // A car that will not come free after a few tries: he leaves the mission rather than sit there.
            if (backs_ >= 4) {
                moves::ReleaseCarControls(player);
                if (player.Tap(moves::kLeaveMission, "the mission car is stuck fast")) player.Tally("missions left");
                return Step::Done;
            }
            return Step::Going;
        }
        const float kmh = kind_ == Kind::Speed ? 200.f : kDriveKmh;
        if (moves::DriveRoute(player, route_, kmh, kind_ == Kind::Speed ? 20.f : 25.f)) {
            route_.clear();
            // The speed mission has no place to stop at, so it keeps driving until its display
            // goes away.
            if (kind_ != Kind::Speed) phase_ = Phase::Arrive;
        }
        return Step::Going;
    }

    /// Stops the car at the destination and gets out.
    Step Arrive(AutoPlayer& player) {
        const GameManager* gm = moves::Controller();
        if (!gm || !gm->InCar) {
            phase_ = Phase::Task;
            return Step::Going;
        }
        // He gets out only once Brake reports the stop. The phase does not change here but at the
        // top, on the tick that finds him out of the car.
        if (moves::Brake(player)) {
            moves::ReleaseCarControls(player);
            player.Tap(moves::kExitCar, "has reached the marked place");
        }
        return Step::Going;
    }

    /// A car that has stood still for 4 s with the throttle down backs off for 2.5 s, steering the other
    /// way, before it drives on. True while it backs off.
    bool Unstick(AutoPlayer& player) {
        // Runs on three times: slowSince_ is when the car last moved fast enough, reverseUntil_ is
        // when the backing off ends, and now is compared with both. Slow since 100, it backs off
        // at 104 until 106.5.
        const double now = engine::Engine::Current().time();
        const engine::CarController* car = moves::DrivenCar();
        if (now < reverseUntil_) {
            // Backing off, the wheels turn the other way, so the nose comes round towards the route.
            float turn = 0.f;
            if (car && !route_.empty())
                turn = moves::TurnTowards(car->transform().position(), car->transform().forward(), route_.front());
            moves::Hold(player, moves::kGasPedal, false);
            moves::Hold(player, moves::kHandBrake, false);
            moves::Hold(player, moves::kBrakePedal, true);
            moves::Steer(player, turn > 0.f ? -1 : 1);
            return true;
        }
        // Below 3 counts as standing. Without a driven car the clock is set to now as well, so
        // time out of the car does not count as being stuck.
        if (!car || car->speed() >= 3.f) {
            slowSince_ = now;
            return false;
        }
        if (now - slowSince_ < 4.0) return false;
        player.Note("player is stuck and backs off");
        player.Tally("mission car backed off an obstacle");
        // Tries count while he stays in one place; getting on 30 m starts the count again.
        if (const glm::vec3 here = moves::PlayerPosition(); moves::Flat(here, backedAt_) > 30.f) {
            backs_ = 0;
            backedAt_ = here;
        }
        // Drive looks at this count right after the call and leaves the mission when it reaches 4,
        // so three tries in one place are driven out and the fourth ends it.
        ++backs_;
        moves::ReleaseCarControls(player);
        reverseUntil_ = now + 2.5;
        // Set ahead to the end of the backing off, so the reversing itself does not count as
        // standing and he gets a full 4 s to pull away: after 106.5 the next try comes at 110.5 at
        // the earliest.
        slowSince_ = now + 2.5;
        return true;
    }

    Step DriveTank(AutoPlayer& player, engine::GameObject* goal) {
        GameManager* gm = moves::Controller();
        engine::TouchJoystick* stick = moves::TankStick(player);
        // Without the stick or the tank there is no way to steer, so the activity ends rather than
        // wait.
        if (!stick || !gm->CurrentTank) return Step::GiveUp;
        const engine::Transform& t = gm->CurrentTank->transform();
        // Near the gang he fires at the nearest gangster and runs it down with the tracks.
        engine::GameObject* gangster = NearestAlive(engine::AIFaction::Gangster, 120.f);
        if (gangster) {
            // The aim point sits 1 m above the gangster's origin and is set before the fire button
            // is pressed.
            if (auto* gun = gm->CurrentTank->GetComponent<engine::TankTurret>())
                gun->SetAimPoint(gangster->transform().position() + glm::vec3(0.f, 1.f, 0.f));
            player.Press(moves::kTankFire);
        }
        // A gangster in range comes before the destination. `goal` may be null, and with neither
        // he waits for the next tick.
        const engine::GameObject* aim = gangster ? gangster : goal;
        if (!aim) return Step::Going;
        if (engine::Engine::Current().time() - lastReport_ > 20.0) {
            lastReport_ = engine::Engine::Current().time();
            player.Note(fmt::format("player drives the tank at ({:.0f}, {:.0f}), {:.0f} m from {}", t.position().x,
                                    t.position().z, moves::Flat(t.position(), aim->transform().position()), aim->name));
        }
        const float turn = moves::TurnTowards(t.position(), t.forward(), aim->transform().position());
        // Steering grows with the angle up to 45 degrees: 22.5 gives half deflection at full
        // throttle, while 90 gives full deflection at 0.2 throttle, so the tank turns mostly on
        // the spot before it drives off.
        stick->Move(std::clamp(turn / 45.f, -1.f, 1.f), std::abs(turn) < 60.f ? 1.f : 0.2f);
        return Step::Going;
    }

    /// On foot at the destination: shoots what the level asks for, walking up to it.
    Step Task(AutoPlayer& player) {
        engine::GameObject* target = nullptr;
        float height = 1.1f;
        if (kind_ == Kind::Civilians) {
            target = NearestAlive(engine::AIFaction::Civilian, 200.f);
        } else if (kind_ == Kind::Cars) {
            target = NearestTargetCar();
            height = 0.8f;
        } else {
            // The remaining kinds end up here on foot, looking for gangsters within 80 m. With
            // none near he walks to the marked destination, if one shows, and looks again on the
            // next tick.
            target = NearestAlive(engine::AIFaction::Gangster, 80.f);
            if (!target) {
                if (engine::GameObject* goal = ShownNamed("Destination")) moves::WalkTo(player, goal->transform().position(), 3.f);
                return Step::Going;
            }
        }
        // Having no target is not the end of the mission; he waits, and Tick notices when the
        // display goes.
        if (!target) return Step::Going;
        // The walk aims for 12 m, well inside the 16 m at which he starts to shoot, so he does not
        // stop just short of firing range. At 20 m he walks, at 15 m he fires.
        if (moves::Flat(moves::PlayerPosition(), target->transform().position()) > 16.f) {
            moves::WalkTo(player, target->transform().position(), 12.f);
            return Step::Going;
        }
        // The note is written only when the target changes, not with each shot.
        if (target != lastTarget_.get()) {
            player.Note("player opens fire on " + target->name);
            lastTarget_ = target;
        }
        FireAt(player, *target, height);
        return Step::Going;
    }

    /// Level 3 after the fifth kill: to the guarded car, in, and over the roads into the delivery point.
    Step Deliver(AutoPlayer& player, double elapsed) {
        const GameManager* gm = moves::Controller();
        if (!gm) return Step::GiveUp;
        engine::GameObject* car = CarNamed("Lvl4SpecialCar");
        if (!car) return Step::GiveUp;
        // It has to be this very car. In another one he gets out first and walks over on later
        // ticks; the entry taps are spaced as in ToCar.
        if (!gm->InCar || gm->CurrentVehicle.get() != car) {
            if (gm->InCar) {
                player.Tap(moves::kExitCar, "wants the guarded car");
                return Step::Going;
            }
            if (moves::WalkTo(player, car->transform().position(), 2.5f) || moves::Shown(player, moves::kEnterVehicle))
                if (elapsed - tappedAt_ > 2.0 && player.Tap(moves::kEnterVehicle, "stands by the car to steal")) tappedAt_ = elapsed;
            return Step::Going;
        }
        engine::GameObject* point = ShownNamed("Lvl4EndP");
        // The delivery point may not show yet; he sits in the car until it does.
        if (!point) return Step::Going;
        // Tick cleared the route on entering this phase, so the way to the earlier destination is
        // not driven again.
        if (route_.empty()) {
            route_ = moves::RoadRoute(moves::PlayerPosition(), point->transform().position());
            if (route_.empty()) route_.push_back(point->transform().position());
        }
        // The result is not needed: the delivery counts as over when the mission's display
        // disappears, which Tick checks first.
        moves::DriveRoute(player, route_, kDriveKmh, 2.f);
        return Step::Going;
    }

    // Settled once in Begin, so a theft stays Steal after its objective text has changed to the
    // delivery.
    Kind kind_ = Kind::Gangsters;
    Phase phase_ = Phase::ToCar;
    double tappedAt_ = -10;
    float leaveAt_ = -1.f;
    bool idle_ = false;
    // Points still to be driven; empty means that Drive or Deliver must plan anew.
    std::vector<glm::vec3> route_;
    engine::Ref<engine::GameObject> lastTarget_;
    double lastReport_ = -100;
    double slowSince_ = 0;
    double reverseUntil_ = 0;
    int backs_ = 0;
    glm::vec3 backedAt_{1e6f};
};

}  // namespace

// The one test for a mission in progress: Ready uses it to start the activity and Tick to end it.
bool StoryMissionOnScreen(AutoPlayer& player) { return moves::Shown(player, "CallMissionhandler/OnScreenObj"); }

bool StoryMissionLoading(AutoPlayer& player) { return moves::Shown(player, "CallMissionhandler/LevelLoading"); }

std::unique_ptr<Activity> PlayStoryMissionActivity() { return std::make_unique<PlayStoryMission>(); }

}  // namespace game::app
