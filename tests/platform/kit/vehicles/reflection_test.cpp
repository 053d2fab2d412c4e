/*
 * Checks that the vehicle components can be reached by name through their type information. One
 * object carries a component of each listed kind, and a table pairs each component with the field
 * and operation names that must be found on it. After the lookups, a field is set and an operation
 * called by name on the car, and the result is read through its ordinary C++ accessor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/camera_effects.hpp"
#include "platform/kit/vehicles/car_ai_driver.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/reflect.hpp"

namespace engine::vehicles_test {
namespace {

TEST(VehicleReflection, ScriptsReachWhatTheRulesUseByName) {
    Engine engine;
    GameObject& o = GameObject::Create("Kit");
    struct Case {
        // Type() is called through this base pointer and must still report the concrete
        // component's type.
        Behaviour* behaviour;
        const char* type;
        std::vector<std::string> fields;
        std::vector<std::string> ops;
    };
    // Each row adds its component while the table is being built. The lists matter: "speed" has to
    // be found as an operation, not as a field.
    const Case cases[] = {
        {&o.AddComponent<CarController>(),
         "CarController",
         {"fuelTank", "canControl", "externalController", "steerInput"},
         {"StartEngine", "KillEngine", "ReInitialize", "SetDriveType", "speed"}},
        {&o.AddComponent<CarAIDriver>(),
         "CarAIDriver",
         {"CheckIfStopped", "stopFollowDistance", "navigationMode"},
         {"pathDistance"}},
        {&o.AddComponent<CarCamera>(),
         "CarCamera",
         {"distance", "height", "pitchAngle", "minimumFOV", "target"},
         {"TurnOffPostProcessing", "SetFieldOfViewRange"}},
        {&o.AddComponent<BikeCamera>(),
         "BikeCamera",
         {"target"},
         {"BikeAccelForward", "BikeShift", "BikeHandBrake"}},
        {&o.AddComponent<BikeControl>(), "BikeControl", {"activeControl"}, {"engineRPM", "speed"}},
        {&o.AddComponent<HelicopterController>(),
         "HelicopterController",
         {"playerIn", "playerOut", "tiltLeftPressed"},
         {"IsPlayerIn"}},
        {&o.AddComponent<TankController>(), "TankController", {"joystick"}, {"StartEngine", "StopEngine"}},
        {&o.AddComponent<Minimap>(), "Minimap", {"shownCamera"}, {"Refresh"}},
        {&o.AddComponent<CameraFade>(), "CameraFade", {"targetCamera"}, {"FadeOut", "EndFade"}},
    };
    for (const Case& c : cases) {
        const TypeInfo& type = c.behaviour->Type();
        EXPECT_EQ(type.name, c.type);
        // EXPECT does not stop the loop, so a single run reports each missing name, in a form such
        // as CarCamera.target.
        for (const std::string& f : c.fields) EXPECT_NE(type.FindField(f), nullptr) << c.type << "." << f;
        for (const std::string& op : c.ops) EXPECT_NE(type.FindOp(op), nullptr) << c.type << "." << op;
    }
    // Through reflection as a script would: a field set and an operation called.
    auto& car = *o.GetComponent<CarController>();
    // The result of the set is asserted because the last check means nothing unless the tank is
    // really empty.
    ASSERT_TRUE(car.Type().FindField("fuelTank")->set(car, Value{0.f}));
    // A returned value shows only that the call went through. Whether the engine started is a
    // separate question, answered below.
    EXPECT_TRUE(car.Type().FindOp("StartEngine")->call(car, {}).has_value());
    EXPECT_FALSE(car.engineRunning()) << "an empty tank does not start";
}

}  // namespace
}  // namespace engine::vehicles_test
