#include "app/auto_player_weapons.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game::app {

namespace {

engine::ItemManager* Hands() {
    engine::ThirdPersonController* character = moves::Character();
    return character ? character->gameObject().GetComponent<engine::ItemManager>() : nullptr;
}

int GunInHand() {
    const engine::ItemManager* hands = Hands();
    return hands ? hands->CurrentGunKind() : 0;
}

const char* GunName(int kind) {
    static const char* const kNames[] = {"fists", "pistol", "rifle", "shotgun", "rocket launcher"};
    return kind >= 0 && kind <= 4 ? kNames[kind] : "gun";
}

/// Aims at `target` and presses the fire button; true when a shot went off.
bool ShootAt(AutoPlayer& player, const engine::GameObject& target, float height) {
    engine::ThirdPersonController* character = moves::Character();
    engine::ItemManager* hands = Hands();
    if (!character || !hands) return false;
    const glm::vec3 at = target.transform().position() + glm::vec3(0.f, height, 0.f);
    character->StopMoving();
    character->FaceTowards(at);
    hands->SetAimPoint(at);
    const int before = hands->CurrentAmmoInClip();
    const bool pressed = player.Press(moves::kFire);
    const bool fired = pressed && hands->CurrentAmmoInClip() != before;
    if (fired) player.Tally(fmt::format("shots with the {}", GunName(hands->CurrentGunKind())));
    return fired;
}

/// True when nothing stands between the character's eyes and `target` (a point `height` above it).
bool InSight(const engine::GameObject& target, float height) {
    engine::ThirdPersonController* character = moves::Character();
    if (!character) return false;
    const glm::vec3 eye = character->transform().position() + glm::vec3(0.f, 1.5f, 0.f);
    const glm::vec3 at = target.transform().position() + glm::vec3(0.f, height, 0.f);
    const float distance = glm::distance(eye, at);
    if (distance < 1e-3f) return true;
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(eye, (at - eye) / distance, distance)) {
        if (!hit.collider) continue;
        const engine::Transform& t = hit.collider->transform();
        if (t.IsChildOf(character->transform())) continue;
        return t.IsChildOf(target.transform());
    }
    return true;
}

engine::GameObject* Stand(AutoPlayer& player, const char* name) { return moves::Find(player, name); }

/// Walks into the gun stands one after the other, from the pistol's (the pistol is handed over at once) on:
/// the session's panel answers take each offer (the advertisement, then the notice) or, when no
/// advertisement comes, close it, and he goes on to the next stand. He tries each gun he gets on the
/// stand's target board and is done with two guns.
class FetchGuns : public Activity {
public:
    FetchGuns() : Activity("fetches guns from the gun stands") {}

    bool Ready(AutoPlayer& player) override {
        engine::GameObject* stand = Stand(player, kStands[0]);
        return moves::OnFoot() && stand && moves::Flat(moves::PlayerPosition(), stand->transform().position()) < 150.f;
    }
    void Begin(AutoPlayer&) override {
        next_ = shots_ = guns_ = 0;
        noted_ = offered_ = false;
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        if (guns_ >= 2 || next_ >= kStandCount) return guns_ > 0 ? Step::Done : Step::GiveUp;
        engine::GameObject* stand = Stand(player, kStands[next_]);
        if (!stand) return Step::GiveUp;
        if (GunInHand() == kGuns[next_]) {
            if (!noted_) {
                player.Note(fmt::format("player holds the {} from the {}", GunName(kGuns[next_]), kStands[next_]));
                player.Tally("guns taken from a gun stand");
                noted_ = true;
            }
            // He tries each gun on the stand's target board before he moves on.
            if (shots_ < 3) {
                shots_ += ShootAt(player, *stand, 4.f) ? 1 : 0;
                return Step::Going;
            }
            Next();
            ++guns_;
            return Step::Going;
        }
        // The stand's offer was shown and has closed without the gun in his hand: on to the next stand.
        if (moves::Shown(player, "EquipPanel")) {
            offered_ = true;
            offerClosedAt_ = -1;
            return Step::Going;
        }
        if (offered_) {
            if (offerClosedAt_ < 0) offerClosedAt_ = elapsed;
            if (elapsed - offerClosedAt_ > 1.0) {
                player.Note(fmt::format("player goes on without the {} of the {}", GunName(kGuns[next_]), kStands[next_]));
                Next();
            }
            return Step::Going;
        }
        moves::WalkTo(player, stand->transform().position(), 0.3f);
        return Step::Going;
    }
    void End(AutoPlayer&) override { moves::StandStill(); }
    double Limit() const override { return 80; }
    bool Repeats() const override { return false; }

private:
    static constexpr const char* kStands[] = {"PistolStand", "ARStand", "ShotgunStand", "RPGStand"};
    static constexpr int kGuns[] = {1, 2, 3, 4};
    static constexpr int kStandCount = 4;

    void Next() {
        ++next_;
        shots_ = 0;
        noted_ = offered_ = false;
    }

    int next_ = 0;
    int shots_ = 0;
    int guns_ = 0;
    bool noted_ = false;
    bool offered_ = false;
    double offerClosedAt_ = -1;
};

/// Finds a parked car that nobody drives and shoots it to a wreck: a crime.
class WreckACar : public Activity {
public:
    explicit WreckACar(int deaths) : Activity("shoots a parked car to a wreck"), deaths_(deaths) {}

    bool Ready(AutoPlayer& player) override {
        // Armed, or knowing where his guns are (the inventory keeps the ones he owns).
        const bool armed = GunInHand() != 0 || player.Tallied("guns taken from a gun stand") > 0;
        return player.Tallied("deaths") < deaths_ && armed && moves::OnFoot() && Pick() != nullptr;
    }
    void Begin(AutoPlayer&) override {
        target_ = Pick();
        crimes_ = DATASAVER::instance().CivilianKilled();
    }

    Step Tick(AutoPlayer& player, double elapsed) override {
        if (DATASAVER::instance().CivilianKilled() > crimes_) {
            player.Tally("cars wrecked (crimes)");
            return Step::Done;
        }
        engine::GameObject* car = target_.get();
        if (!car || !car->activeInHierarchy()) return elapsed > 2 ? Step::GiveUp : Step::Going;
        // Fists only (the hospital puts the guns away): the pistol from the weapon inventory.
        if (GunInHand() == 0) {
            if (!moves::Shown(player, "WeaponWheel"))
                player.Tap(moves::kInventory, "wants a gun in his hand");
            else
                player.Tap(moves::kChoosePistol, "takes the pistol");
            return Step::Going;
        }
        const float d = moves::Flat(moves::PlayerPosition(), car->transform().position());
        // The pistol's aim is no good beyond a dozen metres.
        const float range = GunInHand() == 1 ? 10.f : 30.f;
        if (d > range || !InSight(*car, 0.8f)) {
            // Closer, and round whatever is in the way.
            moves::WalkTo(player, car->transform().position(), d > range ? range - 4.f : 5.f);
            return Step::Going;
        }
        if (!aimed_) {
            player.Note(fmt::format("player opens fire on {} with the {}", car->name, GunName(GunInHand())));
            aimed_ = true;
        }
        ShootAt(player, *car, 0.8f);
        return Step::Going;
    }
    void End(AutoPlayer&) override {
        aimed_ = false;
        moves::StandStill();
    }
    double Limit() const override { return 60; }

private:
    /// The nearest parked car within 300 m that nobody drives and that is not a police car; his own car
    /// counts as 60 m farther than it is, and a car the traffic drives is out of reach on foot.
    static engine::GameObject* Pick() {
        const glm::vec3 here = moves::PlayerPosition();
        engine::GameObject* best = nullptr;
        float nearest = 300.f;
        for (VechicleManager* car : engine::Engine::Current().FindObjectsOfType<VechicleManager>()) {
            if (car->PlayerIn || car->PoliceCar || !car->gameObject().activeInHierarchy()) continue;
            if (car->HealthController && car->HealthController->IsDead()) continue;
            if (const auto* path = car->gameObject().GetComponent<TrafficVehiclePathHandler>(); path && path->AIActive) continue;
            const float d = moves::Flat(here, car->transform().position()) + (car->PlayerCar ? 60.f : 0.f);
            if (d < nearest) {
                nearest = d;
                best = &car->gameObject();
            }
        }
        return best;
    }

    engine::Ref<engine::GameObject> target_;
    int crimes_ = 0;
    bool aimed_ = false;
    int deaths_;
};

/// The live officer nearest to the player, within `range` metres.
engine::GameObject* NearestOfficer(float range) {
    const GameManager* gm = moves::Controller();
    if (!gm) return nullptr;
    const glm::vec3 here = moves::PlayerPosition();
    engine::GameObject* best = nullptr;
    for (const auto& o : gm->spawnedPoliceObjects) {
        if (!o || !o->activeInHierarchy()) continue;
        const auto* ai = o->GetComponent<engine::AICharacter>();
        if (!ai || ai->IsDead()) continue;
        const float d = moves::Flat(here, o->transform().position());
        if (d < range) {
            range = d;
            best = o.get();
        }
    }
    return best;
}

/// Fights the police that come after a crime: each officer shot down adds a star, until four.
class FightThePolice : public Activity {
public:
    explicit FightThePolice(int deaths) : Activity("fights the police up to four stars"), deaths_(deaths) {}

    bool Ready(AutoPlayer& player) override {
        const GameManager* gm = moves::Controller();
        return player.Tallied("deaths") < deaths_ && gm && moves::OnFoot() && GunInHand() != 0 &&
               gm->currentPoliceStars > 0 && gm->currentPoliceStars < 4;
    }
    void Begin(AutoPlayer&) override { kills_ = DATASAVER::instance().PoliceKilled(); }

    Step Tick(AutoPlayer& player, double) override {
        const GameManager* gm = moves::Controller();
        if (!gm) return Step::GiveUp;
        if (const int kills = DATASAVER::instance().PoliceKilled(); kills > kills_) {
            player.Tally("officers killed", kills - kills_);
            player.Note(fmt::format("player shoots an officer down ({} star(s))", gm->currentPoliceStars));
            kills_ = kills;
        }
        if (gm->currentPoliceStars >= 4) {
            player.Tally("reached four stars");
            return Step::Done;
        }
        if (gm->currentPoliceStars == 0) return Step::GiveUp;
        engine::GameObject* officer = NearestOfficer(200.f);
        if (!officer) return Step::Going;
        // Close in first: police kept near keep the wanted level, police left far away let it drop.
        if (moves::Flat(moves::PlayerPosition(), officer->transform().position()) > 20.f) {
            moves::WalkTo(player, officer->transform().position(), 12.f);
            return Step::Going;
        }
        ShootAt(player, *officer, 1.1f);
        return Step::Going;
    }
    void End(AutoPlayer&) override { moves::StandStill(); }
    double Limit() const override { return 120; }

private:
    int kills_ = 0;
    int deaths_;
};

/// With the police out, lowers his gun and stands in their fire until they bring him down.
class FallToThePolice : public Activity {
public:
    explicit FallToThePolice(int deaths)
        : Activity("stops fighting and lets the police bring him down"), deaths_(deaths) {}

    bool Ready(AutoPlayer& player) override {
        const GameManager* gm = moves::Controller();
        return player.Tallied("deaths") < deaths_ && gm && moves::OnFoot() && gm->currentPoliceStars > 0;
    }
    Step Tick(AutoPlayer& player, double) override {
        const GameManager* gm = moves::Controller();
        if (!gm || gm->currentPoliceStars == 0) return Step::GiveUp;
        // The police keep after him while one of them, standing or fallen, is close by: he stays among
        // them and lets the others come; with none close he walks towards the nearest officer.
        const glm::vec3 here = moves::PlayerPosition();
        const bool close = std::any_of(gm->spawnedPoliceObjects.begin(), gm->spawnedPoliceObjects.end(), [&](const auto& o) {
            return o && moves::Flat(here, o->transform().position()) < 20.f;
        });
        if (close)
            moves::StandStill();
        else if (engine::GameObject* officer = NearestOfficer(250.f))
            moves::WalkTo(player, officer->transform().position(), 5.f);
        return Step::Going;
    }
    void End(AutoPlayer&) override { moves::StandStill(); }
    double Limit() const override { return 100; }

private:
    int deaths_;
};

}  // namespace

std::unique_ptr<Activity> FetchGunsActivity() { return std::make_unique<FetchGuns>(); }
std::unique_ptr<Activity> WreckACarActivity(int deaths) { return std::make_unique<WreckACar>(deaths); }
std::unique_ptr<Activity> FightThePoliceActivity(int deaths) { return std::make_unique<FightThePolice>(deaths); }
std::unique_ptr<Activity> FallToThePoliceActivity(int deaths) { return std::make_unique<FallToThePolice>(deaths); }

}  // namespace game::app
