/*
 * Turns an activity's wish to be somewhere into touch input, and reads back where the player is
 * and what he sits in. RoadRoute plans the turning points over the street map that ReadStreetMap
 * stored, or over the navigation mesh when the streets give no route. DriveRoute, called again and
 * again with the same route, consumes those points and holds the pedals and arrows. The functions
 * that take time (WalkTo, DriveRoute, Brake, LeaveVehicle) do a little per call and return true
 * once done, so the caller repeats them. The last walking goal, the street map and the driver's
 * memory live in function statics shared by all callers.
 */
#include "app/auto_player_moves.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/navigation/navigation.hpp"
#include "scenes/city/city_data.hpp"

namespace game::app::moves {

namespace {

// Navigation areas: "Walkable" 0, "Road" 1, "Grass" 2.
constexpr int kRoadMask = 1 << 1;
// All bits are set, so no area is excluded from the search.
constexpr int kAnyMask = -1;
// A car counts a turning point as passed within this many metres.
constexpr float kCornerReach = 7.f;

}  // namespace

GameManager* Controller() { return GameManager::Instance.get(); }

// The cast gives null when the current player controller is of another kind, so callers test the
// result and not the scene.
engine::ThirdPersonController* Character() {
    GameManager* gm = Controller();
    return gm ? dynamic_cast<engine::ThirdPersonController*>(gm->PlayerController.get()) : nullptr;
}

// Without a scene controller this is false too, so false alone does not prove that he sits in a
// vehicle; LeaveVehicle tests the controller first for that reason.
bool OnFoot() {
    const GameManager* gm = Controller();
    return gm && !(gm->InCar || gm->InBike || gm->InHeli || gm->InTank || gm->InBoat);
}

// A vehicle flag counts only together with its object; when the object is null the search falls
// through to the character. The origin is returned when nothing is found, which a caller cannot
// tell from a player standing there.
glm::vec3 PlayerPosition() {
    GameManager* gm = Controller();
    if (!gm) return glm::vec3(0.f);
    if (gm->InHeli && gm->CurrentHeli) return gm->CurrentHeli->transform().position();
    if (gm->InTank && gm->CurrentTank) return gm->CurrentTank->transform().position();
    if (gm->InBoat && gm->CurrentBoat) return gm->CurrentBoat->transform().position();
    if ((gm->InCar || gm->InBike) && gm->CurrentVehicle) return gm->CurrentVehicle->transform().position();
    if (gm->Character) return gm->Character->transform().position();
    return glm::vec3(0.f);
}

engine::GameObject* Find(AutoPlayer& player, const std::string& path) { return player.engine().FindObject(path); }

bool Shown(AutoPlayer& player, const std::string& path) {
    engine::GameObject* o = Find(player, path);
    return o && o->activeInHierarchy();
}

// Finds the control anew on each call, so no pointer outlives a scene change. The amount matters
// only while pressing.
bool Hold(AutoPlayer& player, const std::string& path, bool down, float amount) {
    engine::GameObject* o = Find(player, path);
    auto* control = o ? o->GetComponent<engine::TouchControl>() : nullptr;
    if (!control) {
        player.Missing(path);
        return false;
    }
    if (down) {
        control->PointerDown();
        // Set after the press so that the requested amount is what remains on the control; 1.5
        // becomes 1.
        control->input = std::clamp(amount, 0.f, 1.f);
    } else {
        control->PointerUp();
    }
    return true;
}

// Height is left out, so a point on a bridge counts as reached from the street below it.
float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Both headings are measured from +z towards +x. Facing +z with the target towards +x, the result
// is 90 − 0 = 90, a right turn. Headings of 170 wanted and −170 held differ by 340, which wraps to
// −20, the short way round.
float TurnTowards(glm::vec3 from, glm::vec3 forward, glm::vec3 to) {
    const float want = std::atan2(to.x - from.x, to.z - from.z);
    const float have = std::atan2(forward.x, forward.z);
    float turn = glm::degrees(want - have);
    while (turn > 180.f) turn -= 360.f;
    while (turn < -180.f) turn += 360.f;
    return turn;
}

namespace {

/// Where the character was last sent, as the player remembers it; a new character (a new session) starts
/// afresh.
struct WalkGoal {
    // Compared by address only, to notice that the character has changed; it is not followed
    // through this pointer.
    const engine::ThirdPersonController* character = nullptr;
    glm::vec3 point{0.f};
    bool set = false;
};
WalkGoal& LastWalk() {
    static WalkGoal goal;
    return goal;
}

}  // namespace

// Meant to be called repeatedly until it returns true. It returns false without a character, so a
// caller that waits for arrival keeps waiting.
bool WalkTo(AutoPlayer&, glm::vec3 point, float within) {
    engine::ThirdPersonController* character = Character();
    if (!character) return false;
    WalkGoal& last = LastWalk();
    // The fresh goal has its flag cleared, which forces a new order below even if the point is the
    // same as before.
    if (last.character != character) last = WalkGoal{character};
    const glm::vec3 here = character->transform().position();
    if (Flat(here, point) <= within) {
        if (character->HasDestination()) character->StopMoving();
        last.set = false;
        return true;
    }
    // A new tap only when the walk ended or was aimed elsewhere.
    if (!character->HasDestination() || character->HasArrived() || !last.set || Flat(last.point, point) > 1.f) {
        character->SetRunning(true);
        character->MoveTo(point);
        // The comparison is with the point last sent, not the last one asked for. A target
        // creeping 0.6 m per call is therefore followed on the second call, at 1.2 m, instead of
        // being lost in small steps.
        last.point = point;
        last.set = true;
    }
    return false;
}

void StandStill() {
    if (engine::ThirdPersonController* character = Character()) character->StopMoving();
    // Forgetting the goal makes the next WalkTo send its order again, even to the same point.
    LastWalk().set = false;
}

// The vehicle flags are tested one by one. A vehicle's inputs are looked up only when he sits in
// it, so controls that do not apply are not reported as missing.
void LetGo(AutoPlayer& player) {
    StandStill();
    GameManager* gm = Controller();
    if (!gm) return;
    if (gm->InCar) ReleaseCarControls(player);
    if (gm->InBoat)
        for (const char* path : kBoatControls) Hold(player, path, false);
    if (gm->InBike)
        if (engine::BikeCamera* inputs = BikeInputs(player)) {
            inputs->BikeAccelStop();
            inputs->BikeTurnStop();
        }
    if (gm->InTank)
        if (engine::TouchJoystick* stick = TankStick(player)) stick->Release();
    if (gm->InHeli)
        if (engine::HelicopterController* heli = gm->Heli.get()) {
            heli->speedUpPressed = heli->speedDownPressed = heli->forwardPressed = heli->backwardPressed = false;
            heli->turnLeftPressed = heli->turnRightPressed = heli->tiltLeftPressed = heli->tiltRightPressed = false;
        }
}

namespace {

/// The city's street map as a driver reads it: the crossings (the roads' ends) and the roads between them.
struct StreetMap {
    const CityData* city = nullptr;
    std::vector<glm::vec2> crossings;
    // The ends are indices into the crossings. A one-way road runs from a to b.
    struct Road {
        int a, b;
        bool oneWay;
    };
    std::vector<Road> roads;
};

StreetMap& Streets() {
    static StreetMap map;
    return map;
}

// Road ends less than 1 m apart become one crossing, and this sharing is what joins roads into a
// network: ends at (10, 0) and (10.5, 0) get the same index. The first end seen keeps its
// position. The search is linear.
int CrossingAt(StreetMap& map, glm::vec2 p) {
    for (std::size_t i = 0; i < map.crossings.size(); ++i)
        if (glm::distance(map.crossings[i], p) < 1.f) return static_cast<int>(i);
    map.crossings.push_back(p);
    return static_cast<int>(map.crossings.size()) - 1;
}

/// The point of road `r` nearest to `p`, and how far it is.
std::pair<glm::vec2, float> OnRoad(const StreetMap& map, const StreetMap::Road& r, glm::vec2 p) {
    const glm::vec2 a = map.crossings[static_cast<std::size_t>(r.a)], b = map.crossings[static_cast<std::size_t>(r.b)];
    const glm::vec2 ab = b - a;
    // The projection on the road, limited to its ends. For a road from (0, 0) to (10, 0) and p at
    // (4, 3), t is 40 / 100 = 0.4, the point is (4, 0) and the distance 3. The small floor
    // prevents a division by zero when both ends are the same crossing.
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.f, 1.f);
    const glm::vec2 q = a + ab * t;
    return {q, glm::distance(p, q)};
}

/// The road nearest to `p` (its index, or -1 when the map has none).
int NearestRoad(const StreetMap& map, glm::vec2 p) {
    int best = -1;
    float nearest = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < map.roads.size(); ++i) {
        const float d = OnRoad(map, map.roads[i], p).second;
        if (d < nearest) {
            nearest = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

/// Crossing by crossing from `from` to `to` over the city's roads (one-way roads the right way): the
/// point of the road he joins, the crossings, the point where he leaves the road, and `to`. Empty when the
/// map has no roads or no way there.
std::vector<glm::vec3> StreetRoute(glm::vec3 from, glm::vec3 to) {
    const StreetMap& map = Streets();
    const glm::vec2 f{from.x, from.z}, t{to.x, to.z};
    const int start = NearestRoad(map, f), end = NearestRoad(map, t);
    // An empty result tells RoadRoute to try the navigation mesh.
    if (start < 0 || end < 0) return {};
    const auto [joinAt, joinOff] = OnRoad(map, map.roads[static_cast<std::size_t>(start)], f);
    const auto [leaveAt, leaveOff] = OnRoad(map, map.roads[static_cast<std::size_t>(end)], t);
    // The street map is flat, so its points get height 0; the driving code measures flat and is
    // not disturbed by it.
    auto point = [](glm::vec2 p) { return glm::vec3(p.x, 0.f, p.y); };
    std::vector<glm::vec3> route;
    if (joinOff > 4.f) route.push_back(point(joinAt));
    // When both places lie nearest to the same road, no crossing is needed and the route goes
    // straight to the leaving point.
    if (start != end) {
        // Shortest way from the joined road's ends to the left road's ends.
        const std::size_t n = map.crossings.size();
        std::vector<float> cost(n, std::numeric_limits<float>::max());
        std::vector<int> previous(n, -1);
        using Item = std::pair<float, int>;
        // Ordered by smallest cost first, as the shortest-path search below requires.
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        const StreetMap::Road& first = map.roads[static_cast<std::size_t>(start)];
        // The search starts from the ends he can drive to from the joining point. Joining a 100 m
        // road 30 m from a gives costs of 30 and 70; if it is one-way, only b is open, at 70.
        for (int c : {first.a, first.b}) {
            if (first.oneWay && c == first.a) continue;
            cost[static_cast<std::size_t>(c)] = glm::distance(joinAt, map.crossings[static_cast<std::size_t>(c)]);
            open.push({cost[static_cast<std::size_t>(c)], c});
        }
        while (!open.empty()) {
            // The entry is copied, not referenced, because the pop that follows destroys it.
            const auto [c, at] = open.top();
            open.pop();
            // A crossing is pushed again whenever a cheaper way is found; the older, dearer
            // entries are discarded here.
            if (c > cost[static_cast<std::size_t>(at)]) continue;
            for (const StreetMap::Road& r : map.roads) {
                int next = -1;
                if (r.a == at) next = r.b;
                else if (r.b == at && !r.oneWay) next = r.a;
                if (next < 0) continue;
                const float d = c + glm::distance(map.crossings[static_cast<std::size_t>(at)],
                                                  map.crossings[static_cast<std::size_t>(next)]);
                if (d < cost[static_cast<std::size_t>(next)]) {
                    cost[static_cast<std::size_t>(next)] = d;
                    previous[static_cast<std::size_t>(next)] = at;
                    open.push({d, next});
                }
            }
        }
        const StreetMap::Road& last = map.roads[static_cast<std::size_t>(end)];
        int reached = -1;
        float best = std::numeric_limits<float>::max();
        // The last road must be entered from an end that allows driving to the leaving point, so a
        // one-way road is entered at a. The remaining stretch is added to the cost, so the nearer
        // crossing does not win by itself.
        for (int c : {last.a, last.b}) {
            if (last.oneWay && c == last.b) continue;
            const float d = cost[static_cast<std::size_t>(c)] + glm::distance(map.crossings[static_cast<std::size_t>(c)], leaveAt);
            if (cost[static_cast<std::size_t>(c)] < std::numeric_limits<float>::max() && d < best) {
                best = d;
                reached = c;
            }
        }
        if (reached < 0) return {};
        std::vector<glm::vec3> crossings;
        // Follows the predecessors back to a starting end, whose predecessor is −1. The list comes
        // out backwards and is inserted reversed.
        for (int c = reached; c >= 0; c = previous[static_cast<std::size_t>(c)])
            crossings.push_back(point(map.crossings[static_cast<std::size_t>(c)]));
        route.insert(route.end(), crossings.rbegin(), crossings.rend());
    }
    route.push_back(point(leaveAt));
    route.push_back(to);
    return route;
}

}  // namespace

// The map is rebuilt only when the pointer differs from the stored one. Passing null empties it,
// which sends RoadRoute to the navigation mesh.
void ReadStreetMap(const CityData* city) {
    StreetMap& map = Streets();
    if (map.city == city) return;
    map = StreetMap{city};
    if (!city) return;
    for (const CityRoad& r : city->roads)
        map.roads.push_back({CrossingAt(map, r.a), CrossingAt(map, r.b), r.oneWay});
}

// The result is never empty: failing everything else it is the goal itself, a straight line.
// DriveRoute relies on this when it replans.
std::vector<glm::vec3> RoadRoute(glm::vec3 from, glm::vec3 to) {
    // Over the streets when he has the city's map; the route leaves out a joining point he stands on.
    if (std::vector<glm::vec3> streets = StreetRoute(from, to); !streets.empty()) return streets;
    auto& navigation = engine::Engine::Current().Service<engine::Navigation>();
    if (!navigation.HasMesh()) return {to};
    // Roads alone are tried first, and other ground only if they give no complete path; a partial
    // path is not accepted.
    for (int mask : {kRoadMask, kAnyMask}) {
        engine::NavPath path = navigation.mesh().FindPath(from, to, mask, 12.f);
        if (path.status == engine::NavPathStatus::Complete && !path.corners.empty()) {
            // Off the road (a driveway, a yard), he first gets onto it where the route begins.
            const bool offTheRoad = Flat(from, path.corners.front()) > 4.f;
            // The first corner is dropped when he is already near it, since it would only mark
            // where he stands.
            std::vector<glm::vec3> route(path.corners.begin() + (offTheRoad ? 0 : 1), path.corners.end());
            route.push_back(to);
            return route;
        }
    }
    return {to};
}

engine::BikeCamera* BikeInputs(AutoPlayer& player) {
    engine::GameObject* rig = Find(player, kBikeInputs);
    auto* inputs = rig ? rig->GetComponent<engine::BikeCamera>() : nullptr;
    if (!inputs) player.Missing(kBikeInputs);
    return inputs;
}

engine::TouchJoystick* TankStick(AutoPlayer& player) {
    engine::GameObject* o = Find(player, kTankStick);
    auto* stick = o ? o->GetComponent<engine::TouchJoystick>() : nullptr;
    if (!stick) player.Missing(kTankStick);
    return stick;
}

engine::CarController* DrivenCar() {
    GameManager* gm = Controller();
    if (!gm || !gm->InCar || !gm->CurrentVehicle) return nullptr;
    return gm->CurrentVehicle->GetComponent<engine::CarController>();
}

// Without a car it reports true only if the route is empty. Corners are removed by distance and
// angle together: one 10 m away and 70 degrees aside is passed, while at 15 m it is kept until it
// lies more than 100 degrees aside. The last point is not removed, so it can be measured against
// the wanted distance.
bool DriveRoute(AutoPlayer& player, std::vector<glm::vec3>& route, float kmh, float within, const glm::vec3* then) {
    engine::CarController* car = DrivenCar();
    if (!car || route.empty()) return route.empty();
    const engine::Transform& body = car->transform();
    const glm::vec3 here = body.position();
    // A corner is passed once it is close, or close and behind (a car cannot turn on the spot).
    while (route.size() > 1 && (Flat(here, route.front()) <= kCornerReach ||
                                (Flat(here, route.front()) < 20.f &&
                                 std::abs(TurnTowards(here, body.forward(), route.front())) > 100.f) ||
                                (Flat(here, route.front()) < 12.f &&
                                 std::abs(TurnTowards(here, body.forward(), route.front())) > 60.f)))
        route.erase(route.begin());
    if (Flat(here, route.back()) <= within) {
        ReleaseCarControls(player);
        return true;
    }
    const float turn = TurnTowards(here, body.forward(), route.front());
    const float speed = car->speed();
    // Stuck against something: back off for two seconds, steering the other way. What the driver remembers
    // between frames starts afresh with each session (its game time starts again at 0).
    struct Memory {
        double slowSince = -1, reverseUntil = -1, closestAt = 0, lastNow = -1;
        glm::vec3 corner{0.f};
        float closest = 0.f;
    };
    static Memory m;
    const double now = engine::Time::time();
    // Without this, times from the earlier session would lie in the future and could keep the car
    // reversing.
    if (now < m.lastNow) m = Memory{};
    m.lastNow = now;
    if (now < m.reverseUntil) {
        Hold(player, kGasPedal, false);
        // Held at a standstill, the brake pedal engages reverse. With the target to the right he
        // steers left, since backing up that way swings the nose to the right.
        Hold(player, kBrakePedal, true);
        Hold(player, kSteerLeft, turn > 0.f);
        Hold(player, kSteerRight, turn < 0.f);
        return false;
    }
    // No nearer to the next corner for eight seconds (blocked, or circling it): a fresh route from here,
    // without the corner he could not reach.
    const float toCorner = Flat(here, route.front());
    // Progress means a new corner or at least 2 m gained on the best distance. With a best of 30
    // m, 29 m does not restart the clock but 27 m does, so circling a corner still runs out the
    // eight seconds.
    if (Flat(m.corner, route.front()) > 0.1f || toCorner < m.closest - 2.f || now < m.closestAt) {
        m.corner = route.front();
        m.closest = toCorner;
        m.closestAt = now;
    } else if (now - m.closestAt > 8.0) {
        const glm::vec3 goal = route.back();
        route = RoadRoute(here, goal);
        if (route.size() > 1) route.erase(route.begin());
        m.corner = route.front();
        m.closest = Flat(here, m.corner);
        m.closestAt = now;
        // Takes effect from the next call, where the reversing branch above returns early.
        m.reverseUntil = now + 1.5;
    }
    if (speed > 4.f) {
        m.slowSince = -1;
    } else if (m.slowSince < 0 || now - m.slowSince > 10.0) {
        m.slowSince = now;
    } else if (now - m.slowSince > 3.0) {
        m.slowSince = -1;
        m.reverseUntil = now + 2.0;
    }
    // Slower into sharp turns, and into a corner ahead that turns sharply, braking in time for it (about
    // 4 m/s² of braking).
    bool cornerAhead = false;
    const glm::vec3* after = route.size() > 1 ? &route[1] : then;
    const float mps = speed / 3.6f;
    // The braking distance at 4 m/s² is v² / 8, plus a margin of 15 m. At 72 km/h, which is 20
    // m/s, that is 50 + 15 = 65 m before the corner.
    if (after && toCorner < 15.f + mps * mps / 8.f) {
        const glm::vec3 ahead = *after - route.front();
        const glm::vec3 in = route.front() - here;
        // Stretches of a metre or less give no dependable direction, so they do not slow the car.
        if (glm::length(glm::vec2(ahead.x, ahead.z)) > 1.f && glm::length(glm::vec2(in.x, in.z)) > 1.f)
            cornerAhead = std::abs(TurnTowards(route.front(), in, *after)) > 45.f;
    }
    // Taking the smaller value keeps a requested speed below 25 km/h as it is.
    const float wanted = std::abs(turn) > 45.f || cornerAhead ? std::min(kmh, 25.f) : kmh;
    Hold(player, kGasPedal, speed < wanted);
    // Between the wanted speed and 10 km/h above it the car coasts, which avoids switching between
    // the pedals. At 25 wanted, gas ends at 25 and braking begins above 35.
    Hold(player, kBrakePedal, speed > wanted + 10.f);
    // Within 4 degrees he steers straight, so the car does not weave.
    Steer(player, turn < -4.f ? -1 : turn > 4.f ? 1 : 0);
    return false;
}

// The arrows are set in either layout; the wheel is used only while it is active. A hidden wheel
// is normal, and only an absent one is reported.
void Steer(AutoPlayer& player, int direction) {
    Hold(player, kSteerLeft, direction < 0);
    Hold(player, kSteerRight, direction > 0);
    engine::GameObject* o = Find(player, kSteeringWheel);
    if (!o || !o->GetComponent<engine::SteeringWheelControl>()) player.Missing(kSteeringWheel);
    auto* wheel = o && o->activeInHierarchy() ? o->GetComponent<engine::SteeringWheelControl>() : nullptr;
    if (!wheel) return;
    if (direction == 0) {
        // Lifted only if pressed, because this runs on each call while driving straight.
        if (wheel->pressed) wheel->PointerUp();
        return;
    }
    if (!wheel->pressed) wheel->PointerDown();
    // The finger turns the wheel all the way over.
    wheel->Rotate(static_cast<float>(direction) * 2.f * wheel->maximumSteeringAngle);
}

// True without a car, as there is nothing left to stop.
bool Brake(AutoPlayer& player) {
    engine::CarController* car = DrivenCar();
    if (!car) return true;
    const bool stopped = car->speed() < 1.f;
    Hold(player, kGasPedal, false);
    Steer(player, 0);
    // The brake pedal at a standstill would engage reverse.
    Hold(player, kBrakePedal, !stopped);
    // Stays held after the car stands; ReleaseCarControls lets it go, so a caller that drives on
    // or gets out has to call that.
    Hold(player, kHandBrake, true);
    return stopped;
}

void ReleaseCarControls(AutoPlayer& player) {
    for (const char* path : kCarControls) Hold(player, path, false);
    Steer(player, 0);
}

// Call it until it returns true. The result is read from the scene after the tap, so a tap that
// has not yet taken effect gives false and the next call tries again.
bool LeaveVehicle(AutoPlayer& player) {
    GameManager* gm = Controller();
    if (!gm || OnFoot()) return true;
    if (gm->InCar) {
        if (Brake(player)) {
            ReleaseCarControls(player);
            player.Tap(kExitCar, "is done with the car");
        }
    } else if (gm->InBike) {
        engine::BikeCamera* inputs = BikeInputs(player);
        const auto* bike = gm->CurrentVehicle ? gm->CurrentVehicle->GetComponent<engine::BikeControl>() : nullptr;
        // Brakes down to below 3 on the bike's speed reading. Without inputs or a bike controller
        // there is nothing to brake with, and the exit is tapped directly.
        if (inputs && bike && bike->speed() >= 3.f) {
            inputs->BikeTurnStop();
            inputs->BikeAccelBack(1.f);
        } else {
            if (inputs) inputs->BikeAccelStop();
            player.Tap(kExitBike, "is done with the motorbike");
        }
    } else if (gm->InHeli) {
        engine::HelicopterController* heli = gm->Heli.get();
        // Stays true when there is no helicopter controller, so the exit can still be tapped.
        bool low = true;
        if (heli) {
            const glm::vec3 at = heli->transform().position();
            low = false;
            for (const engine::RaycastHit& hit :
                 engine::Physics::RaycastAll(at + glm::vec3(0.f, 2.f, 0.f), {0.f, -1.f, 0.f}, 300.f)) {
                // The ray starts 2 m above the helicopter and passes through its own colliders,
                // which must not count as ground.
                if (hit.collider && hit.collider->transform().IsChildOf(heli->transform())) continue;
                // The first other hit decides: at height 21.5 over ground at 20 the gap is 1.5 m,
                // low enough to get out. With no hit he keeps descending.
                low = at.y - hit.point.y < 2.f;
                break;
            }
            heli->speedUpPressed = heli->forwardPressed = heli->backwardPressed = false;
            heli->turnLeftPressed = heli->turnRightPressed = false;
            heli->speedDownPressed = !low;
        }
        if (low) player.Tap(kExitHeli, "is done with the helicopter");
    } else if (gm->InTank) {
        player.Tap(kExitTank, "is done with the tank");
    } else if (gm->InBoat) {
        player.Tap(kExitBoat, "is done with the boat");
    }
    return OnFoot();
}

}  // namespace game::app::moves
