#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/auto_player_moves.hpp"
#include "app/auto_player_pickups.hpp"
#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/ui.hpp"

namespace gangcity::testing {
namespace {

using AutoPlayerControls = CityFixture;

// The automatic player drives only through the car canvas's controls; a path that names nothing in the
// scene would leave the pedal unpressed and the car standing in the yard without any error.
TEST_F(AutoPlayerControls, EveryCarControlItHoldsIsTheScenesOwnTouchControl) {
    for (const char* path : game::app::moves::kCarControls) {
        engine::GameObject* o = engine->FindObject(path);
        ASSERT_NE(o, nullptr) << path;
        EXPECT_NE(o->GetComponent<engine::TouchControl>(), nullptr) << path;
    }
    engine::GameObject* canvas = engine->FindObject("Vehicles_Canves");
    ASSERT_NE(canvas, nullptr);
    auto* controls = canvas->GetComponent<engine::CarTouchControls>();
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(controls->gasPedal, nullptr);
    EXPECT_EQ(&controls->gasPedal->gameObject(), engine->FindObject(game::app::moves::kGasPedal));
}

// Every other fixed path he holds, taps or reads his inputs from names the kind of object he uses there.
TEST_F(AutoPlayerControls, EveryFixedPathItUsesNamesTheRightKindOfControl) {
    namespace moves = game::app::moves;
    struct Case {
        std::string path;
        bool (*fits)(engine::GameObject&);
    };
    auto touch = [](engine::GameObject& o) { return o.GetComponent<engine::TouchControl>() != nullptr; };
    auto button = [](engine::GameObject& o) { return o.GetComponent<engine::Button>() != nullptr; };
    std::vector<Case> cases{
        {moves::kSteeringWheel, [](engine::GameObject& o) { return o.GetComponent<engine::SteeringWheelControl>() != nullptr; }},
        {moves::kTankStick, [](engine::GameObject& o) { return o.GetComponent<engine::TouchJoystick>() != nullptr; }},
        {moves::kBikeInputs, [](engine::GameObject& o) { return o.GetComponent<engine::BikeCamera>() != nullptr; }},
    };
    for (const char* path : moves::kBoatControls) cases.push_back({path, touch});
    for (const char* path : moves::kGameplayButtons) cases.push_back({path, button});
    // The buttons that answer the money flows' panels, each under its panel.
    for (int i = 0; i < game::app::kMoneyAnswerCount; ++i) {
        const game::app::MoneyAnswer& answer = game::app::kMoneyAnswers[i];
        EXPECT_EQ(std::string(answer.button).rfind(std::string(answer.panel) + "/", 0), 0u) << answer.button;
        cases.push_back({answer.button, button});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::GameObject* o = engine->FindObject(c.path);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(c.fits(*o));
    }
}

/// A player whose hands are watched: what he reached for that was not there.
class Hands : public game::app::AutoPlayer {
public:
    explicit Hands(engine::Engine& engine) : engine_(engine) {}
    engine::Engine& engine() override { return engine_; }
    engine::Random& random() override { return engine_.random(); }
    double PlayTime() const override { return 0; }
    void Note(const std::string&) override {}
    void Tally(const std::string&, int) override {}
    int Tallied(const std::string&) const override { return 0; }
    bool Tap(const std::string&, const std::string&) override { return false; }
    bool Press(const std::string&) override { return false; }
    void Missing(const std::string& path) override { missing.push_back(path); }

    std::vector<std::string> missing;

private:
    engine::Engine& engine_;
};

// A control that is not there is told, never pressed in silence; one that is there is not.
TEST_F(AutoPlayerControls, HoldingAControlThatIsNotThereIsTold) {
    Hands hands(*engine);
    struct Case {
        const char* path;
        bool held;
    };
    const Case cases[] = {
        {game::app::moves::kGasPedal, true},
        {"Vehicles_Canves/Throttle", false},            // names nothing
        {game::app::moves::kExitCar, false},            // a button, not a control held down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        hands.missing.clear();
        EXPECT_EQ(game::app::moves::Hold(hands, c.path, true), c.held);
        EXPECT_EQ(hands.missing, c.held ? std::vector<std::string>{} : std::vector<std::string>{c.path});
        game::app::moves::Hold(hands, c.path, false);
    }
}

}  // namespace
}  // namespace gangcity::testing
