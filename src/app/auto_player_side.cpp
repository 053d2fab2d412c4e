/*
 * Answers the side-call and mission panels, plays the running side mission, throws the dog's ball
 * and gathers the summary figures for both. The mission manager holds the state of the mission:
 * PlaySideMission looks it up anew in every Tick and chooses fighting, escorting or ramming by the
 * mission's class. The activity itself keeps just its timers, the last ram flag and a road route,
 * and these are reset in Begin. Walking, driving and button presses go through the shared moves
 * helpers and the AutoPlayer.
 */
#include "app/auto_player_side.hpp"

#include <fmt/format.h>

#include <limits>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "missions/enemy_carhealth.hpp"
#include "missions/mission.hpp"
#include "missions/mission_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/random.hpp"
#include "world/dog_controller.hpp"

namespace game::app {

namespace {

MissionManager* Manager(engine::Engine& engine) { return engine.FindObjectOfType<MissionManager>(); }

// An object that exists under an inactive parent counts as not shown, because the whole hierarchy
// must be active.
bool Shown(engine::Engine& engine, const char* path) {
    engine::GameObject* o = engine.FindObject(path);
    return o && o->activeInHierarchy();
}

/// Aims the gun in hand (or the fists) at `target` and presses the fire button.
void FireAt(AutoPlayer& player, const engine::GameObject& target) {
    engine::ThirdPersonController* character = moves::Character();
    auto* hands = character ? character->gameObject().GetComponent<engine::ItemManager>() : nullptr;
    // Without an item manager he leaves before anything is stopped, turned or pressed.
    if (!hands) return;
    const glm::vec3 aim = target.transform().position() + glm::vec3(0.f, 1.2f, 0.f);
    character->StopMoving();
    character->FaceTowards(aim);
    hands->SetAimPoint(aim);
    // The tally counts presses that Press reported as done, not hits on the target.
    if (player.Press(moves::kFire)) player.Tally("side mission shots");
}

class PlaySideMission : public Activity {
public:
    PlaySideMission() : Activity("plays the side mission") {}

    bool Ready(AutoPlayer& player) override { return SideMissionRunning(player); }

    // The start values make each timer harmless: -1 and -100 lie before any engine time, so he
    // neither reverses nor trusts an old route. With since_ at 0, the first tap to enter the car
    // waits until more than a second of the activity has passed.
    void Begin(AutoPlayer&) override {
        since_ = 0;
        reverseUntil_ = -1;
        routedAt_ = -100;
        rammed_ = false;
        route_.clear();
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        MissionManager* manager = Manager(player.engine());
        Mission* mission = manager && manager->MissionRunning() ? manager->currentMission.get() : nullptr;
        // A mission that was won, lost or removed since the last tick ends the activity here; the
        // handlers below therefore don't report Done themselves.
        if (!mission) return Step::Done;
        if (auto* kill = dynamic_cast<KillGangsterMission*>(mission)) return Fight(player, *kill);
        if (auto* escort = dynamic_cast<EscortMission*>(mission)) return Escort(player, *escort);
        if (auto* car = dynamic_cast<DestroyCarMission*>(mission)) return Ram(player, *car, elapsed);
        return Step::GiveUp;
    }

    // Ram holds pedals down across ticks, so they are released here; a mission that ends in
    // mid-drive would otherwise leave one held.
    void End(AutoPlayer& player) override {
        moves::ReleaseCarControls(player);
        moves::StandStill();
    }

    double Limit() const override { return 200; }

private:
    // Returns Going even when he is already on foot, so callers can return its result and take up
    // their own work in a later tick. The exit button is tapped only once Brake reports true.
    Step LeaveVehicle(AutoPlayer& player) {
        if (moves::OnFoot()) return Step::Going;
        if (moves::Brake(player)) player.Tap(moves::kExitCar, "goes on foot for the side mission");
        return Step::Going;
    }

    Step Fight(AutoPlayer& player, KillGangsterMission& kill) {
        if (!moves::OnFoot()) return LeaveVehicle(player);
        engine::GameObject* target = nullptr;
        float best = std::numeric_limits<float>::max();
        const glm::vec3 here = moves::PlayerPosition();
        // Picks the nearest enemy that is present, active and alive, afresh each tick, so he turns
        // to the next one as soon as the current one dies.
        for (const auto& enemy : kill.Enimes) {
            auto* ai = enemy ? enemy->GetComponent<engine::AICharacter>() : nullptr;
            if (!ai || ai->IsDead() || !enemy->activeInHierarchy()) continue;
            const float d = moves::Flat(here, enemy->transform().position());
            if (d < best) {
                best = d;
                target = enemy.get();
            }
        }
        // Nobody left to fight is not the end: the mission manager decides that, and Tick sees it
        // when the mission stops running.
        if (!target) return Step::Going;
        auto* character = moves::Character();
        auto* hands = character ? character->gameObject().GetComponent<engine::ItemManager>() : nullptr;
        // With a gun (kind above 0) he stops 14 m away; with kind 0 or no item manager he closes
        // in to 1.2 m.
        const float reach = hands && hands->CurrentGunKind() > 0 ? 14.f : 1.2f;
        if (!moves::WalkTo(player, target->transform().position(), reach)) return Step::Going;
        FireAt(player, *target);
        return Step::Going;
    }

    Step Escort(AutoPlayer& player, EscortMission& escort) {
        if (!moves::OnFoot()) return LeaveVehicle(player);
        // Without a destination there is nowhere to lead the witness, so the activity is given up
        // instead of waiting for its limit.
        if (!escort.escortTarget) return Step::GiveUp;
        const glm::vec3 here = moves::PlayerPosition();
        const glm::vec3 witness = escort.transform().position();
        // He keeps the witness close: waits for it, or goes back for it when it stands.
        const float apart = moves::Flat(here, witness);
        // The wider distance must be tested first, or the 7 m test would catch it. At 15 m he
        // walks back to within 4 m, at 9 m he stands and waits, and at 5 m he leads on to the
        // destination.
        if (apart > 12.f) {
            moves::WalkTo(player, witness, 4.f);
            return Step::Going;
        }
        if (apart > 7.f) {
            moves::StandStill();
            return Step::Going;
        }
        moves::WalkTo(player, escort.escortTarget->transform().position(), 1.f);
        return Step::Going;
    }

    Step Ram(AutoPlayer& player, DestroyCarMission& mission, double elapsed) {
        GameManager* gm = moves::Controller();
        engine::GameObject* own = gm ? gm->PlayerCar.get() : nullptr;
        engine::GameObject* rival = mission.Car.get();
        // A missing car on either side means waiting, not giving up, so he goes on once both are
        // there.
        if (!own || !rival || !rival->activeInHierarchy()) return Step::Going;
        if (!gm->InCar) {
            if (!moves::OnFoot()) return LeaveVehicle(player);
            if (moves::WalkTo(player, own->transform().position(), 2.5f)) {
                moves::StandStill();
                // Leaves over a second between taps on the entry button, so that getting in has
                // time to happen before it is tapped again.
                if (elapsed - since_ > 1.0) {
                    player.Tap(moves::kEnterVehicle, "takes his car to ram the rival's");
                    since_ = elapsed;
                }
            }
            return Step::Going;
        }
        // reverseUntil_ and routedAt_ are on the engine's clock, while since_ is measured in the
        // activity's elapsed time; the two must not be mixed.
        const double now = player.engine().time();
        if (now < reverseUntil_) {
            moves::Hold(player, moves::kGasPedal, false);
            moves::Hold(player, moves::kBrakePedal, true);
            moves::Steer(player, 0);
            return Step::Going;
        }
        const auto* health = rival->GetComponent<EnemyCarhealth>();
        const bool rammed = health && health->Onetime;
        // Counts the change from false to true, so a flag that stays set over many frames is one
        // ram. A ram at time 100 makes him reverse until 101.5.
        if (rammed && !rammed_) {
            // A ram counted: back off and come again.
            reverseUntil_ = now + 1.5;
            player.Tally("rams of the rival's car");
        }
        rammed_ = rammed;
        const glm::vec3 here = moves::PlayerPosition();
        const glm::vec3 at = rival->transform().position();
        if (moves::Flat(here, at) > 25.f) {
            // Over the roads until the rival's car is in sight.
            if (route_.empty() || now - routedAt_ > 10) {
                route_ = moves::RoadRoute(here, at);
                routedAt_ = now;
            }
            moves::DriveRoute(player, route_, 50.f, 20.f);
            return Step::Going;
        }
        // Close by, the route is a single point rebuilt each tick, so he follows the car as it
        // moves.
        std::vector<glm::vec3> straight{at};
        moves::DriveRoute(player, straight, 40.f, 0.f);
        return Step::Going;
    }

    double since_ = 0;
    double reverseUntil_ = -1;
    double routedAt_ = -100;
    bool rammed_ = false;
    std::vector<glm::vec3> route_;
};

class ThrowTheBall : public Activity {
public:
    ThrowTheBall() : Activity("throws the dog's ball") {}

    bool Ready(AutoPlayer& player) override {
        // The random draw stands last, so the seeded sequence advances only when he is on foot and
        // the button is shown.
        return moves::OnFoot() && moves::Shown(player, moves::kThrowBall) && player.random().Range(0, 3) == 0;
    }

    void Begin(AutoPlayer& player) override {
        moves::StandStill();
        thrown_ = player.Tap(moves::kThrowBall, "throws the ball for the dog");
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        if (!thrown_) return Step::GiveUp;
        const GameManager* gm = moves::Controller();
        const auto* dog = gm && gm->Dog ? gm->Dog->GetComponent<dogController>() : nullptr;
        if (!dog) return Step::GiveUp;
        // Just after the throw the dog may still be following with no ball chosen, which looks the
        // same as a finished fetch. The 3 seconds keep that moment from counting.
        if (elapsed > 3 && dog->isFollowingPlayer && !dog->nextBall) {
            player.Tally("balls thrown");
            return Step::Done;
        }
        return Step::Going;
    }

    double Limit() const override { return 25; }

private:
    bool thrown_ = false;
};

}  // namespace

bool AnswerSidePanels(engine::Engine& engine, engine::Random& random, bool keen,
                      const std::function<bool(const std::string&, const std::string&)>& tap) {
    // The call panel comes before the mission panel when both are up. A refusal while not keen
    // draws no random number, and the result is whatever tap returned.
    if (Shown(engine, "PhoneCall")) {
        if (!keen) return tap("PhoneCall/cancelButton", "lets the side call go; he is busy");
        if (random.Range(0, 4) == 0) return tap("PhoneCall/cancelButton", "lets the side call go");
        return tap("PhoneCall/pickUpButton", "answers the side call");
    }
    if (Shown(engine, "MissionPanel")) return tap("MissionPanel/MissionStart", "takes the side mission");
    return false;
}

bool SideMissionRunning(AutoPlayer& player) {
    const MissionManager* manager = Manager(player.engine());
    return manager && manager->MissionRunning();
}

std::unique_ptr<Activity> PlaySideMissionActivity() { return std::make_unique<PlaySideMission>(); }

std::unique_ptr<Activity> ThrowTheBallActivity() { return std::make_unique<ThrowTheBall>(); }

// With a manager there are eleven figures: four on calls and state, two for each of three mission
// kinds, and the fetches. Without one there are two, the first saying that the scene has no side
// missions.
Figures SideSummary(engine::Engine& engine, const std::map<std::string, int>& events) {
    const MissionManager* manager = Manager(engine);
    const auto it = events.find("Dog_Collect_Ball");
    Figures figures;
    if (manager) {
        figures = {{"calls rung", std::int64_t{manager->CallsRung()}},
                   {"answered", std::int64_t{manager->CallsAnswered()}},
                   {"cancelled", std::int64_t{manager->CallsCancelled()}},
                   {"running", manager->MissionRunning()}};
        for (const char* kind : {"KillGangsterMission", "EscortMission", "DestroyCarMission"}) {
            figures.emplace_back(std::string("won ") + kind, std::int64_t{manager->Won(kind)});
            figures.emplace_back(std::string("failed ") + kind, std::int64_t{manager->Failed(kind)});
        }
    } else {
        figures.emplace_back("side missions in the scene", false);
    }
    // An event that was never logged has no entry in the map and is reported as 0.
    figures.emplace_back("ball fetches", std::int64_t{it == events.end() ? 0 : it->second});
    return figures;
}

}  // namespace game::app
