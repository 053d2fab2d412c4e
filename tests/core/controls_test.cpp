/*
 * Plays the gameplay scene through its vehicle controls: the choice between arrows and steering
 * wheel, drifting, the brake pedal and the helicopter's buttons. Each test first calls Load(),
 * which writes the stored choice, loads the scene and sets `gm`; then it enters a vehicle where
 * the control needs one, and presses buttons or calls their handlers. Results are read from the
 * preferences store, from the objects shown, from the vehicle's components and from
 * CarPhysics::Settings(), which is reached statically and not through a car. Whether an
 * interstitial is due decides if drifting starts at once or after a wait.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "game_fixture.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/ads_timer_manger.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

using game::GameManager;
using engine::CarControllerMode;
using engine::CarPhysics;

// The helpers that deal with the car go through `gm`, which is null until Load() has run, so a
// test calls Load() before them.
class Controls : public GameFixture {
protected:
    // The stored values are written before the scene is loaded, so that its start-up already finds
    // them. Without an argument the arrow key is not written at all, which is a different case
    // from a stored 0.
    void Load(std::optional<int> arrow = std::nullopt) {
        engine->store().SetInt(game::keys::kRateUsStatus, 5);
        if (arrow) engine->store().SetInt(game::keys::kArrow, *arrow);
        LoadScene("GangsterGamePlay");
        gm = GameManager::Instance.get();
        // A failed ASSERT leaves only this helper; the test that called it goes on. The same holds
        // for EnterPlayerCar().
        ASSERT_NE(gm, nullptr);
    }
    // True only when the object and all its parents are active. The selection marks are read with
    // activeSelf() instead, which ignores the parents.
    [[nodiscard]] bool Shown(const std::string& path) { return Find(path)->activeInHierarchy(); }
    game::VechicleManager& PlayerCar() { return *gm->PlayerCar->GetComponent<game::VechicleManager>(); }
    engine::CarController& PlayerCarPhysics() { return *gm->PlayerCar->GetComponentInChildren<engine::CarController>(true); }
    void EnterPlayerCar() {
        PlayerCar().EnterCar();
        ASSERT_TRUE(gm->InCar);
    }
    // With true, the drift button has its effect only after a delay; with false it acts at once.
    // Tests set it right before the tap so that they know which path is taken.
    void SetInterstitialDue(bool due) { game::AdsTimerManger::instance->canPlayAd = due; }
    // Drifting has three parts that must agree: behaviour 2, the override switched on, and
    // rear-wheel drive on the player's car. The first two are shared settings, the third belongs
    // to the car.
    [[nodiscard]] bool Drifting() {
        const auto& s = CarPhysics::Settings();
        return s.behaviorSelectedIndex == 2 && s.overrideBehavior &&
               PlayerCarPhysics().driveType == engine::CarDriveType::RearWheelDrive;
    }
    // Not the opposite of Drifting(): behaviour 3, or a drift only half undone, makes both false.
    // To show that handling was put back, expect this one to be true.
    [[nodiscard]] bool Normal() {
        const auto& s = CarPhysics::Settings();
        return s.behaviorSelectedIndex == 0 && !s.overrideBehavior &&
               PlayerCarPhysics().driveType == engine::CarDriveType::AllWheelDrive;
    }
    // Not owned by the fixture; Load() sets it from the scene's instance.
    GameManager* gm = nullptr;
};

// One row of the choice table: what is stored before the scene loads, what is chosen, and what
// must hold afterwards.
struct ControlCase {
    const char* name;
    // 1 means arrows and 0 the wheel; nullopt leaves the key absent, which starts with the wheel
    // too.
    std::optional<int> stored;
    // 0 picks the arrows and 1 the wheel, the reverse of the arrow key's values. A choice of 2
    // changes nothing.
    int choice;
    /// Expected after the choice: the stored keys (nullopt: absent), the arrow mark, the layout.
    std::optional<int> arrowKey;
    // Load() does not write this key, so it stays absent when the choice is 2; otherwise it is the
    // opposite of the arrow key.
    std::optional<int> steeringKey;
    bool arrows;
};

class ControlChoice : public Controls, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlChoice, TheChoiceIsStoredMarkedAndShownAndTheStoredOneHoldsFromTheFirstFrame) {
    const ControlCase c = GetParam();
    Load(c.stored);
    // An empty optional compares unequal to 1, so an absent key counts as the wheel without a
    // separate case.
    const bool storedArrows = c.stored == 1;
    EXPECT_EQ(CarPhysics::Settings().mobileController,
              storedArrows ? CarControllerMode::TouchArrows : CarControllerMode::SteeringWheel)
        << "from the first frame";
    gm->SetController(c.choice);
    // Asks for the key's presence first, because the number alone could not tell an absent key
    // from a stored 0.
    auto key = [this](std::string_view k) -> std::optional<int> {
        if (!engine->store().HasKey(k)) return std::nullopt;
        return engine->store().GetInt(k);
    };
    EXPECT_EQ(key(game::keys::kArrow), c.arrowKey);
    EXPECT_EQ(key(game::keys::kSteering), c.steeringKey);
    EXPECT_EQ(gm->ArrowSelected->activeSelf(), c.arrows);
    EXPECT_EQ(gm->SteeringSelected->activeSelf(), !c.arrows);
    EXPECT_EQ(CarPhysics::Settings().mobileController,
              c.arrows ? CarControllerMode::TouchArrows : CarControllerMode::SteeringWheel);
    // The mode is checked before the car is entered and the layouts after it, so the choice made
    // on foot has to carry over into the car.
    EnterPlayerCar();
    EXPECT_EQ(Shown("Vehicles_Canves/ArrowControls"), c.arrows);
    EXPECT_EQ(Shown("Vehicles_Canves/SteeringWheelControls"), !c.arrows);
    // Opening the settings shows the same choice again.
    gm->CheckControlSetting();
    EXPECT_EQ(gm->ArrowSelected->activeSelf(), c.arrows);
}

// In ArrowsThenTwo the store holds 1 and the choice is 2: the arrow key stays 1, the steering key
// stays absent and the arrows remain. The names become test names, so they must be unique and free
// of blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlChoice,
    ::testing::Values(ControlCase{"AbsentThenArrows", std::nullopt, 0, 1, 0, true},
                      ControlCase{"AbsentThenWheel", std::nullopt, 1, 0, 1, false},
                      ControlCase{"AbsentThenTwo", std::nullopt, 2, std::nullopt, std::nullopt, false},
                      ControlCase{"ArrowsThenWheel", 1, 1, 0, 1, false},
                      ControlCase{"ArrowsThenTwo", 1, 2, 1, std::nullopt, true},
                      ControlCase{"WheelThenArrows", 0, 0, 1, 0, true},
                      ControlCase{"WheelThenTwo", 0, 2, 0, std::nullopt, false}),
    [](const auto& row) { return std::string(row.param.name); });

// After the switch the live mode and the stored choice differ: the wheel is in use while the arrow
// key still says 1.
TEST_F(Controls, TheSteeringWheelSwitchStoresNothing) {
    Load(1);
    gm->Change_Controls_To_SteeringWheel();
    EXPECT_EQ(CarPhysics::Settings().mobileController, CarControllerMode::SteeringWheel);
    EXPECT_EQ(engine->store().GetInt(game::keys::kArrow), 1);
}

TEST_F(Controls, DriftStartsAtOnceWhileTheInterstitialCoolsAndSwapsItsButtons) {
    Load();
    EnterPlayerCar();
    SetInterstitialDue(false);
    Tap("Vehicles_Canves/Driftbtns/DriftOff/PlayAdOnDrift");
    EXPECT_TRUE(Drifting());
    EXPECT_TRUE(engine->Service<engine::Analytics>().Contains("GameplayDriftClick"));
    EXPECT_FALSE(Shown("Vehicles_Canves/Driftbtns/DriftOff"));
    EXPECT_TRUE(Shown("Vehicles_Canves/Driftbtns/DriftOn"));
    Tap("Vehicles_Canves/Driftbtns/DriftOn/OnResetControl");
    EXPECT_TRUE(Normal());
    EXPECT_TRUE(Shown("Vehicles_Canves/Driftbtns/DriftOff"));
    EXPECT_FALSE(Shown("Vehicles_Canves/Driftbtns/DriftOn"));
}

// The wait is 1.6 s, so each pass advances 1.7 s to get just beyond it. The condition is checked
// when the wait ends and not at the tap: the second pass taps in the car and has left it by then.
TEST_F(Controls, DriftAfterTheInterstitialComesOnlyToAPlayerStillInTheCar) {
    Load();
    EnterPlayerCar();
    SetInterstitialDue(true);
    Tap("Vehicles_Canves/Driftbtns/DriftOff/PlayAdOnDrift");
    EXPECT_FALSE(Drifting());
    Advance(1.7);
    EXPECT_TRUE(Drifting()) << "1.6 s after the tap";
    Tap("Vehicles_Canves/Driftbtns/DriftOn/OnResetControl");
    // Leaving first: the continuation finds the player on foot.
    Advance(6);
    // Set again so that the second tap takes the waiting path whatever the first one did to the
    // flag.
    SetInterstitialDue(true);
    Tap("Vehicles_Canves/Driftbtns/DriftOff/PlayAdOnDrift");
    gm->ControlReset->ExitFromCar();
    ASSERT_FALSE(gm->InCar);
    Advance(1.7);
    EXPECT_EQ(CarPhysics::Settings().behaviorSelectedIndex, 0);
    EXPECT_FALSE(CarPhysics::Settings().overrideBehavior);
    // The drive type can still be read on foot, because the helper finds the car through `gm` and
    // not through the vehicle in use.
    EXPECT_EQ(PlayerCarPhysics().driveType, engine::CarDriveType::AllWheelDrive);
    // The reset button without a car touches nothing either.
    CarPhysics::SetBehavior(3);
    // Behaviour 3 is neither the drift's 2 nor the normal 0, so a reset that wrote either of them
    // would show.
    gm->OnResetControl();
    EXPECT_EQ(CarPhysics::Settings().behaviorSelectedIndex, 3);
}

TEST_F(Controls, QuittingPutsTheNormalHandlingBack) {
    Load();
    EnterPlayerCar();
    SetInterstitialDue(false);
    gm->PlayAdOnDrift();
    ASSERT_TRUE(Drifting());
    // The shared settings are what is checked here; the car's own drive type is not looked at.
    gm->OnApplicationQuit();
    EXPECT_EQ(CarPhysics::Settings().behaviorSelectedIndex, 0);
    EXPECT_FALSE(CarPhysics::Settings().overrideBehavior);
}

TEST_F(Controls, TheBrakePedalLightsTheCarsBrakeLightsOnlyInTheCar) {
    Load();
    game::VechicleManager& car = PlayerCar();
    // Looks the colour up anew on each call. BrakLightIndex counts the renderers on the body
    // object, so their order there decides which one is the light.
    auto light = [&car] {
        auto renderers = car.myBody->gameObject().GetComponents<engine::Renderer>();
        return renderers[static_cast<std::size_t>(car.BrakLightIndex)]->material.GetColor("_EmissionColor");
    };
    const glm::vec4 before = light();
    engine::TouchControl* brake = Find("Vehicles_Canves/Brake")->GetComponent<engine::TouchControl>();
    brake->PointerDown();
    EXPECT_EQ(light(), before) << "on foot the pedal does nothing";
    brake->PointerUp();
    EnterPlayerCar();
    brake->PointerDown();
    EXPECT_EQ(light(), glm::vec4(1.f));
    brake->PointerUp();
    // Letting go sets black with full alpha; it does not bring back the colour read before the
    // first press.
    EXPECT_EQ(light(), glm::vec4(0.f, 0.f, 0.f, 1.f));
}

struct HeliInput {
    const char* button;
    // Pointer to a data member: it names one flag of the class, and `controller->*h.flag` reads
    // that flag on the helicopter under test. This lets one test body serve all the buttons.
    bool engine::HelicopterController::*flag;
};

class HeliInputs : public Controls, public ::testing::WithParamInterface<HeliInput> {};

TEST_P(HeliInputs, EachButtonHoldsItsFlagOnlyWhileThePlayerFlies) {
    const HeliInput h = GetParam();
    Load();
    engine::GameObject* heli = Find("Heli1");
    auto* controller = heli->GetComponentInChildren<engine::HelicopterController>(true);
    ASSERT_NE(controller, nullptr);
    auto* button = Find(std::string("HeliControl/") + h.button)->GetComponent<engine::TouchControl>();
    ASSERT_NE(button, nullptr);
    // First pressed on foot, where the flag must stay false, then released so that the later press
    // starts from a button that is up.
    button->PointerDown();
    EXPECT_FALSE(controller->*h.flag) << "no helicopter, nothing held";
    button->PointerUp();
    // The helicopter is boarded after its interstitial sequence.
    heli->GetComponent<game::HeliManager>()->OnEnter();
    Advance(1.7);
    ASSERT_TRUE(gm->InHeli);
    // Makes sure the helicopter the game now steers is the one whose flags are read; otherwise the
    // checks below would look at the wrong object.
    ASSERT_EQ(gm->Heli.get(), controller);
    button->PointerDown();
    EXPECT_TRUE(controller->*h.flag);
    button->PointerUp();
    EXPECT_FALSE(controller->*h.flag);
}

using H = engine::HelicopterController;
// Pairs each button with the one flag it must hold. The button's name serves both as the path
// under HeliControl and as the test's name, so a new row needs a name that fits both.
INSTANTIATE_TEST_SUITE_P(Table, HeliInputs,
                         ::testing::Values(HeliInput{"SpeedUp", &H::speedUpPressed},
                                           HeliInput{"SpeedDown", &H::speedDownPressed},
                                           HeliInput{"Forward", &H::forwardPressed},
                                           HeliInput{"Backward", &H::backwardPressed},
                                           HeliInput{"TurnLeft", &H::turnLeftPressed},
                                           HeliInput{"TurnRight", &H::turnRightPressed},
                                           HeliInput{"TiltLeft", &H::tiltLeftPressed},
                                           HeliInput{"TiltRight", &H::tiltRightPressed}),
                         [](const auto& row) { return std::string(row.param.button); });

}  // namespace
}  // namespace gangcity::testing
