#include <gtest/gtest.h>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/kit/touch_control.hpp"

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

}  // namespace
}  // namespace gangcity::testing
