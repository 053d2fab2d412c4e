/*
 * Checks how a traffic car's follower turns lights, queues, obstacles and the player into
 * throttle, brake and steering, and how a junction cycles its lights. Follower tests call Drive,
 * ChooseWay or RefreshLane directly on a bare follower, so its timers move only by the step passed
 * in. The Lights fixture reuses the same junction but advances the engine, with the player's
 * distance deciding whether phases and lamps run. The two halves meet in a node's trafficMode: the
 * junction writes it, and followers and lamps read it.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <set>
#include <string>

#include "platform/audio.hpp"
#include "platform/physics/physics.hpp"
#include "traffic_fixture.hpp"

namespace gangcity::testing {
namespace {

using game::Node;
using game::TrafficMode;
using game::TrafficVehiclePathHandler;
using game::WayMove;
using game::WaysControl;

constexpr float kDt = 0.02f;

class Follower : public TrafficWorld {
protected:
    /// A junction object at `at` and a node 20 m south of it whose next neighbour is the junction.
    void JunctionAhead() {
        junction = &engine::GameObject::Create("J");
        junction->transform().SetPosition({0.f, 1.f, 40.f});
        ways = &junction->AddComponent<WaysControl>();
        // Made before the way node, which takes both of its neighbours as arguments.
        previous = &MakeNode("13", {0.f, 1.f, 10.f}).gameObject();
        wayNode = &MakeNode("14", {0.f, 1.f, 20.f}, previous, junction);
    }
    void Run(TrafficVehiclePathHandler& f, float seconds) {
        // The small margin keeps rounding in the summed steps from adding one more call: 0.2
        // seconds gives exactly ten.
        for (float t = 0.f; t < seconds - 1e-4f; t += kDt) f.Drive(kDt);
    }

    // These stay null until JunctionAhead is called, so only tests that call it may use them.
    engine::GameObject* junction = nullptr;
    WaysControl* ways = nullptr;
    engine::GameObject* previous = nullptr;
    Node* wayNode = nullptr;
};

TEST_F(Follower, RedAndAmberStopACarEnteringTheJunctionGreenReleasesItALeavingCarNeverStops) {
    JunctionAhead();
    // The node's state is compared with a car's myStatue. PreviousPoint here means the car is
    // entering and must obey the light; NextPoint, equal to the node's state, means it is leaving
    // and drives on even at red.
    ASSERT_EQ(wayNode->nodeState, "NextPoint");
    struct Case {
        TrafficMode light;
        const char* myStatue;
        bool stops;
    };
    const Case cases[] = {
        {TrafficMode::Stop, "PreviousPoint", true},  {TrafficMode::Wait, "PreviousPoint", true},
        {TrafficMode::Go, "PreviousPoint", false},   {TrafficMode::Stop, "NextPoint", false},
        {TrafficMode::Wait, "NextPoint", false},
    };
    for (const Case& c : cases) {
        // Each row gets a new follower, so a trafficStop set by one light cannot leak into the
        // next row. It stands 8 m short of the node.
        TrafficVehiclePathHandler& f = BareFollower("Car", {0.f, 0.f, 12.f});
        f.wayMove = WayMove::Right;
        f.myStatue = c.myStatue;
        f.currentNode = &wayNode->gameObject();
        f.nextNode = &wayNode->gameObject();
        wayNode->trafficMode = c.light;
        f.Drive(kDt);
        SCOPED_TRACE(std::string(c.myStatue) + " light " + std::to_string(static_cast<int>(c.light)));
        EXPECT_EQ(f.trafficStop, c.stops);
        EXPECT_EQ(f.AIBrake, c.stops);
        // A held car has its forward speed set to -1, while a free one cruises at 2.5.
        EXPECT_FLOAT_EQ(f.currentFwdSpeed, c.stops ? -1.f : 2.5f);
        // The light is tested after the throttle was set: a car stopped there keeps its cruise command.
        EXPECT_FLOAT_EQ(f.AIAccel, 2.5f / 50.f);
        engine::Destroy(&f.gameObject());
        // Destroy is only a request; the frame carries it out, so the old car is gone before the
        // next one is made.
        engine->Frames(1);
    }
}

TEST_F(Follower, AQueueCopiesAStoppedCarsBrakeOnlyWithinOneHundredTwentyDegrees) {
    struct Case {
        float aheadYaw;
        bool copies;
    };
    // The yaws lie on both sides of the 120 degree limit: 100 still counts as the same direction,
    // 150 does not, and 180 is an oncoming car whose brake must be ignored.
    for (const Case& c : {Case{0.f, true}, Case{100.f, true}, Case{150.f, false}, Case{180.f, false}}) {
        engine::GameObject& ahead = Box("Ahead", {0.f, 0.7f, 8.f}, {1.8f, 1.4f, 4.3f});
        ahead.transform().SetRotation(glm::angleAxis(glm::radians(c.aheadYaw), glm::vec3(0.f, 1.f, 0.f)));
        auto& stopped = ahead.AddComponent<TrafficVehiclePathHandler>();
        stopped.vehicleStatus = game::VehicleStatus::Player;
        // Sets by hand the flags that a car held at a light has, so no junction is needed.
        stopped.trafficStop = true;
        stopped.AIBrake = true;
        // The box was turned after it was made, and physics queries need the new pose before Drive
        // looks ahead.
        engine::Physics::SyncTransforms();
        TrafficVehiclePathHandler& f = BareFollower("Behind", {0.f, 0.f, 0.f});
        f.Drive(kDt);
        SCOPED_TRACE(c.aheadYaw);
        EXPECT_EQ(f.AIBrake, c.copies);
        engine::Destroy(&ahead);
        engine::Destroy(&f.gameObject());
        engine->Frames(1);
    }
}

TEST_F(Follower, ACloseCallHootsOnceWaitsBrakesThreeSecondsBacksOffAndCruisesAfterOneSecondClear) {
    TrafficVehiclePathHandler& f = BareFollower("Car", {0.f, 0.f, 0.f});
    auto& horn = f.gameObject().AddComponent<engine::AudioSource>();
    f.horn = &horn;
    // 0.3 m ahead of the left ray's origin (1 m left of the sensing point, 2 m ahead of the car).
    engine::GameObject& wall = Box("Wall", {-1.f, 0.7f, 2.3f}, {0.5f, 2.f, 0.2f});
    engine::Physics::SyncTransforms();
    f.Drive(kDt);
    ASSERT_TRUE(f.RearGear);
    EXPECT_TRUE(horn.isPlaying());
    // The wait can be anywhere from 2 to 5 seconds, so the steps below are measured from the value
    // read here.
    const float wait = f.waitingTime;
    EXPECT_GE(wait, 2.f);
    EXPECT_LE(wait, 5.f);
    // Silenced by hand, so that a later isPlaying can only mean a second hoot.
    horn.Stop();
    Run(f, wait - 0.1f);
    EXPECT_FALSE(f.AIBrake) << "waiting: no brake of its own";
    EXPECT_FLOAT_EQ(f.AIAccel, 0.f);
    // Crosses the end of the wait: it began 0.1 s before and ends about 0.1 s after, so recovery
    // has only just started.
    Run(f, 0.2f);
    EXPECT_FALSE(horn.isPlaying()) << "the horn sounds once";
    EXPECT_TRUE(f.AIBrake) << "braking in recovery";
    // With the 0.1 s already spent braking this makes about 2.9 s, just short of the 3 s limit.
    // The next 0.2 s passes it, and the timer must then stand at exactly 3.
    Run(f, 2.8f);
    EXPECT_LT(f.stopTimer, 3.f);
    EXPECT_TRUE(f.AIBrake);
    Run(f, 0.2f);
    EXPECT_FLOAT_EQ(f.stopTimer, 3.f);
    // A positive angle gives the steering a known side, so the negative AISteer below proves the
    // reversal.
    f.targetAngle = 20.f;
    Run(f, 0.5f);
    EXPECT_FALSE(f.AIBrake);
    // Dividing by a negative number turns a positive forward speed into reverse throttle.
    EXPECT_FLOAT_EQ(f.AIAccel, f.currentFwdSpeed / -100.f) << "backing off";
    EXPECT_LT(f.AISteer, 0.f) << "steering reversed while backing off";
    engine::Destroy(&wall);
    // Takes the wall out of the world, so the clear second is counted from here: 0.9 s is too
    // short, 1.1 s is enough.
    engine->Frames(1);
    Run(f, 0.9f);
    EXPECT_TRUE(f.RearGear) << "not yet a second clear";
    Run(f, 0.2f);
    EXPECT_FALSE(f.RearGear);
    // Back at zero, so a later close call gets its full braking time again.
    EXPECT_FLOAT_EQ(f.stopTimer, 0.f);
    f.Drive(kDt);
    EXPECT_FLOAT_EQ(f.AIAccel, 2.5f / 50.f) << "cruising";
}

TEST_F(Follower, TheJunctionChoiceNeverTakesTheArrivingWayAndAlwaysEnds) {
    JunctionAhead();
    Node& a = MakeNode("1", {-20.f, 1.f, 40.f}, junction, nullptr);
    Node& b = MakeNode("21", {20.f, 1.f, 40.f}, nullptr, junction);
    Node& odd = MakeNode("East", {0.f, 1.f, 60.f}, junction, nullptr);
    TrafficVehiclePathHandler& f = BareFollower("Car", {0.f, 0.f, 30.f});
    struct Case {
        const char* what;
        int count;
        engine::GameObject* w1;
        engine::GameObject* w2;
        engine::GameObject* w3;
        engine::GameObject* expected;  // null: any way but the arriving one
        WayMove move;
    };
    // Expected moves follow the way's number: "1", or a word such as "East" that counts as 1, is
    // the first node and is driven Right; "14" and "21" are last nodes and are driven Left. The
    // move is compared only in rows that name an expected way, so the Center of the first row is
    // not checked. With only the arriving way on offer, the choice must return it and not search
    // forever.
    const Case cases[] = {
        {"three ways", 3, &wayNode->gameObject(), &a.gameObject(), &b.gameObject(), nullptr, WayMove::Center},
        {"only the arriving way", 2, &wayNode->gameObject(), &wayNode->gameObject(), nullptr, &wayNode->gameObject(),
         WayMove::Left},
        {"a way named by a word counts as 1", 2, &wayNode->gameObject(), &odd.gameObject(), nullptr, &odd.gameObject(),
         WayMove::Right},
        {"the first node of a path drives forward", 2, &a.gameObject(), &wayNode->gameObject(), nullptr, &a.gameObject(),
         WayMove::Right},
        {"the last node of a path drives backward", 2, &wayNode->gameObject(), &b.gameObject(), nullptr, &b.gameObject(),
         WayMove::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ways->ways = c.count;
        ways->way1 = c.w1;
        ways->way2 = c.w2;
        ways->way3 = c.w3;
        // Repeated because the pick among several ways may vary; one wrong choice in a hundred is
        // enough to fail.
        for (int i = 0; i < 100; ++i) {
            // Restored on each pass, so every choice starts as an arrival from the way node,
            // whatever the previous call changed.
            f.lastNode = &wayNode->gameObject();
            f.nextNode = junction;
            engine::GameObject* way = f.ChooseWay(*junction);
            ASSERT_NE(way, nullptr);
            if (c.expected) {
                ASSERT_EQ(way, c.expected);
                EXPECT_EQ(f.wayMove, c.move);
            } else {
                EXPECT_NE(way, &wayNode->gameObject());
            }
        }
    }
    ways->ways = 1;
    f.nextNode = junction;
    EXPECT_EQ(f.ChooseWay(*junction), junction) << "a junction of one way keeps the car on it";
}

TEST_F(Follower, ACarStopsWithinSevenMetresOfThePlayer) {
    engine::GameObject& player = engine::GameObject::Create("Player");
    for (auto [distance, brakes] : {std::pair{6.5f, true}, std::pair{7.5f, false}}) {
        TrafficVehiclePathHandler& f = BareFollower("Car", {100.f, 0.f, 0.f});
        f.player = &player;
        // The distance is measured from the sensing point, not from the car's origin. The player
        // is a bare object to the side, without a collider, so only the distance test can make the
        // car brake.
        player.transform().SetPosition(f.raycastPoint->transform().position() + glm::vec3(distance, 0.f, 0.f));
        f.Drive(kDt);
        EXPECT_EQ(f.AIBrake, brakes) << distance;
        EXPECT_FLOAT_EQ(f.AIAccel, brakes ? 0.f : 0.05f);
        engine::Destroy(&f.gameObject());
        engine->Frames(1);
    }
}

TEST_F(Follower, ALaneStaysRightOfTheWaypointsOnTwoWayRoadsAndIsRedrawnEveryFrameOutsideThreeToTwenty) {
    TrafficVehiclePathHandler& f = BareFollower("Car", {0.f, 0.f, 0.f});
    Node& narrow = MakeNode("5", {0.f, 1.f, 30.f});
    // A width below 3 is raised to 3, which leaves a range from 3 to 3: however often the lane is
    // drawn again, the result is the same.
    narrow.widthDistance = 2.f;
    std::set<float> drawn;
    for (int i = 0; i < 20; ++i) {
        f.RefreshLane(narrow);
        EXPECT_FLOAT_EQ(f.widthDistance, 3.f) << "clamped to 3";
        drawn.insert(f.maxWidthDistance);
    }
    EXPECT_EQ(drawn, std::set<float>{3.f});
    Node& wide = MakeNode("6", {0.f, 1.f, 40.f});
    // Lies between 3 and 20, so a lane is drawn once from 3 to 6.4. It is positive on a two-way
    // road, which keeps the car on the right of the waypoints.
    wide.widthDistance = 6.4f;
    f.RefreshLane(wide);
    const float lane = f.widthDistance;
    EXPECT_GE(lane, 3.f);
    EXPECT_LE(lane, 6.4f);
    for (int i = 0; i < 5; ++i) f.RefreshLane(wide);
    EXPECT_EQ(f.widthDistance, lane) << "kept while the width is unchanged";
    f.oneWay = true;
    // Makes the width look changed, since an unchanged width would keep the old lane. The new draw
    // for a one-way road may fall on either side, from -6.4 to 6.4.
    f.maxWidthDistance = 0.f;
    f.RefreshLane(wide);
    EXPECT_GE(f.widthDistance, -6.4f);
    EXPECT_LE(f.widthDistance, 6.4f);
}

/// The phase cycle of a lit junction of two phases.
class Lights : public Follower {
protected:
    void SetUp() override {
        JunctionAhead();
        other = &MakeNode("1", {20.f, 1.f, 40.f}, junction, nullptr);
        ways->ways = 2;
        ways->way1 = &wayNode->gameObject();
        ways->way2 = &other->gameObject();
        ways->TCActive = true;
        ways->TrafficTime = 17.f;
        // Gives the first way green in phase 1 and the second way green in phase 2.
        ways->trafficNumbers = {1, 2};
        ways->TrafficWays = 2;
        manager = &engine::GameObject::Create("TrafficManager").AddComponent<game::TrafficManager>();
        manager->player = &engine::GameObject::Create("Player");
        engine->Frames(1);
    }
    // The junction is at z = 40, so 100 m puts the player at z = -60 and 350 m at z = -310.
    void PlayerAt(float metres) { manager->player->transform().SetPosition({0.f, 0.f, 40.f - metres}); }

    Node* other = nullptr;
    game::TrafficManager* manager = nullptr;
};

TEST_F(Lights, PhasesCycleGreenAmberNextWhileThePlayerIsNearAndFreezeBeyondThreeHundredMetres) {
    PlayerAt(100.f);
    // Starts phase 1 with full timers, and ApplyPhases then writes that state to the nodes. Green
    // lasts 17 s and amber 3 s, so the checks fall at 16.5 s (green), 17.5 s (amber) and 20.5 s
    // (second phase). A full cycle is 40 s, so 40.5 s is the first phase again.
    ways->TrafficTimer = 17.f;
    ways->TrafficNumber = 1;
    ways->TrafficWaitTimer = 3.f;
    ways->ApplyPhases();
    auto modes = [&] { return std::pair{wayNode->trafficMode, other->trafficMode}; };
    EXPECT_EQ(modes(), std::pair(TrafficMode::Go, TrafficMode::Stop));
    engine->Advance(16.5);
    EXPECT_EQ(modes(), std::pair(TrafficMode::Go, TrafficMode::Stop));
    engine->Advance(1.0);
    EXPECT_EQ(modes(), std::pair(TrafficMode::Wait, TrafficMode::Wait)) << "amber on every way";
    engine->Advance(3.0);
    EXPECT_EQ(modes(), std::pair(TrafficMode::Stop, TrafficMode::Go));
    EXPECT_EQ(ways->TrafficNumber, 2);
    engine->Advance(20.0);
    EXPECT_EQ(modes(), std::pair(TrafficMode::Go, TrafficMode::Stop)) << "back to the first phase";

    PlayerAt(350.f);
    const float timer = ways->TrafficTimer;
    // Sixty seconds is one and a half cycles: if the lights still ran, the second way would now be
    // green, so the modes would show it as well as the timer.
    engine->Advance(60.0);
    EXPECT_EQ(ways->TrafficTimer, timer) << "frozen beyond 300 m";
    EXPECT_EQ(modes(), std::pair(TrafficMode::Go, TrafficMode::Stop));
}

TEST_F(Lights, AJunctionWithoutLightsNeverChangesItsWays) {
    ways->TCActive = false;
    // Green on both ways is a state the cycle does not produce, so a single applied phase would
    // change at least one of them.
    wayNode->trafficMode = TrafficMode::Go;
    other->trafficMode = TrafficMode::Go;
    PlayerAt(10.f);
    engine->Advance(40.0);
    EXPECT_EQ(wayNode->trafficMode, TrafficMode::Go);
    EXPECT_EQ(other->trafficMode, TrafficMode::Go);
}

TEST_F(Lights, LampsShowTheWaysPhaseAndAreOffBeyondTwoHundredMetres) {
    engine::GameObject& post = engine::GameObject::Create("Light1");
    auto& light = post.AddComponent<game::TrafficLight>();
    light.currentNode = &wayNode->gameObject();
    auto lamp = [&](const char* name) { return &engine::GameObject::Create(name, &post.transform()); };
    light.redLight = lamp("redLight");
    light.yellowLight = lamp("yellowLight");
    light.greenLight = lamp("greenLight");
    // Stops the cycle from overwriting the modes that the test sets on the way node below.
    ways->TCActive = false;
    PlayerAt(30.f);
    engine->Frames(1);
    auto lit = [&] {
        return std::tuple{light.redLight->activeSelf(), light.yellowLight->activeSelf(), light.greenLight->activeSelf()};
    };
    for (auto [mode, expected] : {std::pair{TrafficMode::Go, std::tuple{false, false, true}},
                                  std::pair{TrafficMode::Wait, std::tuple{false, true, false}},
                                  std::pair{TrafficMode::Stop, std::tuple{true, false, false}}}) {
        wayNode->trafficMode = mode;
        engine->Frames(1);
        EXPECT_EQ(lit(), expected);
    }
    // Puts the player 201 m from the way's node but only about 181 m from the post at the origin,
    // so the post's own distance does not decide whether the lamps are lit.
    manager->player->transform().SetPosition(wayNode->transform().position() + glm::vec3(0.f, 0.f, -201.f));
    engine->Frames(1);
    EXPECT_EQ(lit(), std::tuple(false, false, false));
}

}  // namespace
}  // namespace gangcity::testing
