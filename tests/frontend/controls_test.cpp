/*
 * Tests that keyboard events reach the controls of five kinds of vehicle and change the game as a
 * player would see it. A key event goes to Controls together with the current panel layout, then
 * each played frame lets Controls pass on the held keys before the engine steps. The results are
 * read from the far end: touch buttons, vehicle components, GameManager's seat flags and the saved
 * bottle count. The tests therefore press, play some frames and only then read. The player is
 * placed beside each vehicle directly, but gets in and out with E.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "frontend/controls.hpp"
#include "frontend/ui_layout.hpp"
#include "game_fixture.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "vehicles/vehicle_entry.hpp"

namespace game::frontend {
namespace {

// Controls and LayoutPanels both get this size, so they work on the same window.
constexpr int kWindowW = 1280;
constexpr int kWindowH = 720;

/// The gameplay scene driven only through the window's inputs: keys go through Controls as the window
/// delivers them, and each frame the held keys become the game's inputs before the engine frame runs.
class Keys : public gangcity::testing::CityFixture {
protected:
    // The panels are laid out anew for each event, because getting in or out of a vehicle may
    // change what is on screen between two keys.
    void Key(const char* key, bool down) {
        const auto panels = LayoutPanels(*engine, kWindowW, kWindowH);
        controls.Apply(*engine, {down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, key}, panels);
    }
    // Both events are delivered before another frame runs, so a tap never counts as a held key in
    // Controls::Frame.
    void Tap(const char* key) {
        Key(key, true);
        Key(key, false);
    }
    // Controls::Frame must come before Step, or the engine would run the frame on the previous
    // frame's keys. A length of zero plays nothing, and a length of kFrameTime plays exactly one
    // frame.
    void Play(double seconds) {
        for (double t = 0; t < seconds; t += engine::Engine::kFrameTime) {
            controls.Frame(*engine);
            engine->Step(engine::Engine::kFrameTime);
        }
    }
    /// Plays frames until `done` holds, at most `seconds`; whether it came to hold.
    bool PlayUntil(const std::function<bool()>& done, double seconds) {
        // The condition is tested before each frame, so one that already holds costs no game time.
        for (double t = 0; t < seconds && !done(); t += engine::Engine::kFrameTime) Play(engine::Engine::kFrameTime);
        // Asked once more after the loop, so a condition met by the very last frame still counts.
        return done();
    }
    engine::TouchControl* Control(const std::string& path) {
        engine::GameObject* o = Find(path);
        return o ? o->GetComponent<engine::TouchControl>() : nullptr;
    }

    // GoogleTest builds a new fixture for each test, so a key still held when one test ends is not
    // held in the next.
    Controls controls{kWindowW, kWindowH};
};

/// Which vehicle, where the player stands to get in, and what the keyboard must reach of its kit.
struct VehicleCase {
    const char* name;
    // Text that the name of the vehicle in reach must contain; it need not be the whole name.
    const char* vehicle;
    glm::vec3 stand;
    // Points to the GameManager flag for this kind of vehicle, read as gm->*seated, so one loop
    // can serve all kinds.
    bool GameManager::*seated;
    /// The key held to make it go, and how far it must have gone in `seconds`.
    const char* key;
    double seconds;
    // Compared with the straight line from start to end in all three axes, so the helicopter's
    // climb counts as well as driving.
    float metres;
    /// Whether the vehicle's own control reads the held key now.
    std::function<bool(engine::Engine&, GameManager&)> reads;
};

// A missing object or a missing TouchControl reads as not pressed.
bool Pressed(engine::Engine& engine, const char* path) {
    engine::GameObject* o = engine.FindObject(path);
    auto* c = o ? o->GetComponent<engine::TouchControl>() : nullptr;
    return c && c->pressed;
}

TEST_F(Keys, EveryVehicleGetsInGoesOnItsOwnControlsAndGetsOutByKeys) {
    engine::LogCapture quiet;
    // Never dying to a fall or a crash in the middle of a case.
    gm->PlayerController->immortal = true;
    const VehicleCase cases[] = {
        {"car", "PlayerCar", {-364.25f, 0.f, 297.f}, &GameManager::InCar, "W", 3.0, 5.f,
         [](engine::Engine& e, GameManager&) { return Pressed(e, "Vehicles_Canves/RaceBtn"); }},
        {"motorbike", "Bike", {-356.8f, 0.f, 297.f}, &GameManager::InBike, "W", 3.0, 3.f,
         [](engine::Engine& e, GameManager&) {
             auto* bike = e.FindObject("PlayerGarage/Bike")->GetComponent<engine::BikeControl>();
             return bike && bike->accelInput > 0.f;
         }},
        {"tank", "Tank", {-490.f, 0.f, -476.f}, &GameManager::InTank, "W", 3.0, 2.f,
         [](engine::Engine& e, GameManager&) {
             auto* stick = e.FindObject("ZYTCanvas/TankJoystick")->GetComponent<engine::TouchJoystick>();
             return stick && stick->value().y > 0.5f;
         }},
        // Space climbs: the rotor spins up, then the helicopter rises.
        {"helicopter", "Heli1", {213.f, 0.f, 350.f}, &GameManager::InHeli, "Space", 6.0, 2.f,
         [](engine::Engine& e, GameManager& g) {
             // Checks both ends of the path: the on-screen button is pressed and the helicopter
             // itself has taken the press.
             return Pressed(e, "HeliControl/SpeedUp") && g.Heli && g.Heli->speedUpPressed;
         }},
        {"boat", "Boat1", {371.5f, 0.f, 296.5f}, &GameManager::InBoat, "W", 1.5, 2.f,
         [](engine::Engine& e, GameManager&) { return Pressed(e, "BoatUi/BoatForward"); }},
    };
    for (const VehicleCase& c : cases) {
        SCOPED_TRACE(c.name);
        gm->Character->transform().SetPosition(c.stand);
        // The tank has an enter button of its own; the other four vehicles share one.
        auto* entry = Find(c.seated == &GameManager::InTank ? "TankEnterBtn" : "EnterCarBtn")->GetComponent<VehicleEntryButton>();
        // The player stands there (put back if the last vehicle's exit still moves him).
        ASSERT_TRUE(PlayUntil(
            [&] {
                const glm::vec3 at = gm->Character->transform().position();
                // Only x and z are compared, so the ground's height at that spot does not matter.
                // Standing 2 metres off puts him back, 1 metre off leaves him there.
                if (glm::distance(glm::vec2(at.x, at.z), glm::vec2(c.stand.x, c.stand.z)) > 1.5f)
                    gm->Character->transform().SetPosition(c.stand);
                return entry->InReach() != nullptr;
            },
            3.0))
            << "the player stands by it";
        // Kept from before he gets in, so the distance below is measured on the vehicle he stood
        // beside.
        engine::GameObject* vehicle = entry->InReach();
        EXPECT_NE(vehicle->name.find(c.vehicle), std::string::npos) << vehicle->name;
        Play(0.3);
        Tap("E");
        ASSERT_TRUE(PlayUntil([&] { return gm->*c.seated; }, 3.0)) << "E gets in";
        Play(0.3);
        // He is not moved again before the next E, so getting out has to leave him where he can
        // get straight back in.
        Tap("E");
        ASSERT_TRUE(PlayUntil([&] { return !(gm->*c.seated); }, 2.0)) << "E gets out where it got in";
        Play(0.5);
        Tap("E");
        ASSERT_TRUE(PlayUntil([&] { return gm->*c.seated; }, 3.0)) << "E gets in again";
        // Taken just before the key goes down, so movement while getting in and out is not
        // counted.
        const glm::vec3 from = vehicle->transform().position();
        EXPECT_FALSE(c.reads(*engine, *gm)) << "nothing is held before the key";
        Key(c.key, true);
        Play(c.seconds);
        EXPECT_TRUE(c.reads(*engine, *gm)) << "the held key holds the vehicle's own control";
        EXPECT_GT(glm::distance(vehicle->transform().position(), from), c.metres);
        Key(c.key, false);
        // The release reaches the vehicle's control only through played frames.
        Play(0.1);
        EXPECT_FALSE(c.reads(*engine, *gm)) << "letting go of the key lets go of the control";
        // A boat out on the water is left only alongside a pier: it is the last case.
        if (c.seated == &GameManager::InBoat) break;
        Tap("E");
        EXPECT_TRUE(PlayUntil([&] { return !(gm->*c.seated); }, 2.0)) << "E gets out";
        Play(0.5);
    }
}

/// Keys beyond the one that makes each vehicle go, each on the control it stands for.
TEST_F(Keys, SteeringBrakingAndClimbingKeysReachTheirControls) {
    engine::LogCapture quiet;
    gm->PlayerController->immortal = true;
    struct KeyCase {
        const char* key;
        std::function<bool()> reads;
    };
    // A failed ASSERT leaves only this lambda, not the test that calls it.
    auto enter = [&](const char* path, glm::vec3 stand, bool GameManager::*seated) {
        gm->Character->transform().SetPosition(stand);
        Play(0.5);
        Tap("E");
        ASSERT_TRUE(PlayUntil([&] { return gm->*seated; }, 3.0)) << path;
    };
    // Each key is released and seen to be released before the next one goes down, so no reading
    // can be owed to the key before it.
    auto check = [&](const std::vector<KeyCase>& keys) {
        for (const KeyCase& k : keys) {
            SCOPED_TRACE(k.key);
            Key(k.key, true);
            Play(0.1);
            EXPECT_TRUE(k.reads());
            Key(k.key, false);
            Play(0.1);
            EXPECT_FALSE(k.reads());
        }
    };
    enter("PlayerCar", {-364.25f, 0.f, 297.f}, &GameManager::InCar);
    // What the car reads of its touch controls, in either steering mode.
    auto* car = engine->FindObjectOfType<engine::CarTouchControls>();
    ASSERT_NE(car, nullptr);
    for (const auto mode : {engine::CarControllerMode::TouchArrows, engine::CarControllerMode::SteeringWheel}) {
        SCOPED_TRACE(mode == engine::CarControllerMode::SteeringWheel ? "steering wheel" : "arrows");
        engine::CarPhysics::SetMobileController(mode);
        // Left is negative and right is positive. The 0.1 margin lets steering still be settling
        // after release: -0.05 already counts as let go.
        check({{"S", [&] { return car->Read().brake > 0.f; }},
               {"A", [&] { return car->Read().steer < -0.1f; }},
               {"Right", [&] { return car->Read().steer > 0.1f; }},
               {"Space", [&] { return car->Read().handbrake > 0.f; }}});
    }
    // The mode is set by a call that names no car, so the arrows are put back before going on.
    engine::CarPhysics::SetMobileController(engine::CarControllerMode::TouchArrows);
    Tap("E");
    Play(0.5);
    enter("PlayerGarage/Bike", {-356.8f, 0.f, 297.f}, &GameManager::InBike);
    auto* bike = Find("PlayerGarage/Bike")->GetComponent<engine::BikeControl>();
    check({{"S", [&] { return bike->brakeInput > 0.f; }},
           {"A", [&] { return bike->steerInput < 0.f; }},
           {"D", [&] { return bike->steerInput > 0.f; }},
           {"Space", [&] { return bike->handbrakeInput > 0.f; }},
           {"Left Shift", [&] { return bike->shiftInput; }}});
    Tap("E");
    Play(0.5);
    enter("Tank", {-490.f, 0.f, -476.f}, &GameManager::InTank);
    auto* stick = Find("ZYTCanvas/TankJoystick")->GetComponent<engine::TouchJoystick>();
    // W is left out here because the test above holds it for the tank; the same goes for Space in
    // the helicopter and W in the boat.
    check({{"S", [&] { return stick->value().y < -0.5f; }},
           {"A", [&] { return stick->value().x < -0.5f; }},
           {"D", [&] { return stick->value().x > 0.5f; }}});
    Tap("E");
    Play(0.5);
    enter("Heli1", {213.f, 0.f, 350.f}, &GameManager::InHeli);
    check({{"Left Shift", [&] { return gm->Heli->speedDownPressed; }},
           {"W", [&] { return gm->Heli->forwardPressed; }},
           {"S", [&] { return gm->Heli->backwardPressed; }},
           {"A", [&] { return gm->Heli->turnLeftPressed; }},
           {"D", [&] { return gm->Heli->turnRightPressed; }},
           {"Q", [&] { return gm->Heli->tiltLeftPressed; }},
           {"R", [&] { return gm->Heli->tiltRightPressed; }}});
    Tap("E");
    Play(0.5);
    // The boat comes last, so nothing here depends on getting out of it.
    enter("Boat1", {371.5f, 0.f, 296.5f}, &GameManager::InBoat);
    check({{"S", [&] { return Pressed(*engine, "BoatUi/BoatBackward"); }},
           {"A", [&] { return Pressed(*engine, "BoatUi/BoatLeft"); }},
           {"D", [&] { return Pressed(*engine, "BoatUi/BoatRight"); }}});
}

// Follows the bottle count through three presses. Starting with 3 bottles, the first press leaves
// 2, a second during the same boost still leaves 2, and one with the count set to 0 leaves 0.
TEST_F(Keys, ShiftInTheCarTapsTheNosButtonSpendingOneBottleABoost) {
    engine::LogCapture quiet;
    gm->Character->transform().SetPosition({-364.25f, 0.f, 297.f});
    Play(0.5);
    Tap("E");
    ASSERT_TRUE(PlayUntil([&] { return gm->InCar; }, 3.0));
    engine::PrefsStore& store = engine->store();
    const int bottles = store.GetInt(keys::kNOS);
    // Without a bottle to begin with, the first press could not show a cost.
    ASSERT_GE(bottles, 1);
    // W stays down to the end of the test, so the gas is held at every press of Shift.
    Key("W", true);
    Play(1.0);
    Key("Left Shift", true);
    Play(0.2);
    EXPECT_EQ(store.GetInt(keys::kNOS), bottles - 1) << "a boost costs a bottle";
    EXPECT_TRUE(Pressed(*engine, "Vehicles_Canves/NOSBtn")) << "the boost is on";
    // Letting go and pressing again during the same boost spends nothing more.
    Key("Left Shift", false);
    Key("Left Shift", true);
    Play(0.2);
    Key("Left Shift", false);
    EXPECT_EQ(store.GetInt(keys::kNOS), bottles - 1);
    // With no bottle left the key gives no boost.
    ASSERT_TRUE(PlayUntil([&] { return !Pressed(*engine, "Vehicles_Canves/NOSBtn"); }, 30.0)) << "the boost ends";
    // Emptied only after the boost has ended, so a pressed button below could not be left over
    // from the earlier boost.
    store.SetInt(keys::kNOS, 0);
    Play(1.0);
    Key("Left Shift", true);
    Play(0.2);
    EXPECT_FALSE(Pressed(*engine, "Vehicles_Canves/NOSBtn"));
    // The count must stop at zero rather than go to -1.
    EXPECT_EQ(store.GetInt(keys::kNOS), 0);
}

}  // namespace
}  // namespace game::frontend
