#pragma once

#include <string>
#include <vector>

#include "platform/object.hpp"

namespace engine {

class CarController;
class CarTouchControls;

/// How a car handles: steering limits, grip and the driving aids. Each car has its own; the global
/// behaviour presets replace it on every car while the override flag is set.
struct CarHandling {
    std::string name = "Normal";
    /// Steering lock at standstill and at `highSpeedSteerAngleAtSpeed`, degrees.
    float steerAngle = 40.f;
    float highSpeedSteerAngle = 12.f;
    /// km/h at and above which the lock is `highSpeedSteerAngle`.
    float highSpeedSteerAngleAtSpeed = 120.f;
    /// 0 to 1: how strongly the velocity is turned back towards the heading (keeps the car on line).
    float steeringHelper = 0.3f;
    /// 0 to 1: how strongly the yaw rate is damped while the car slides.
    float tractionHelper = 0.3f;
    /// 0 to 1: how much the front wheels steer into a slide by themselves.
    float counterSteering = 0.f;
    /// Multipliers of the tyres' sideways stiffness, front and rear axle.
    float frontSidewaysGrip = 1.f;
    float rearSidewaysGrip = 1.f;
    /// Multiplier of the tyres' forward stiffness.
    float forwardGrip = 1.f;
    /// Multiplier of the rear sideways grip while the hand brake is pulled.
    float handbrakeRearGrip = 0.5f;
    /// Cut motor torque on a spinning wheel.
    bool tractionControl = true;
    /// Ease brake torque on a locked wheel.
    bool antiLockBrakes = true;
};

/// The on-screen driving layouts of the car controls.
enum class CarControllerMode {
    TouchArrows = 0,    ///< left and right arrow buttons
    SteeringWheel = 1,  ///< a turnable steering wheel
};

/// The global settings of the car physics component, one per engine: the behaviour presets and the one
/// selected, the override flag, the touch-control mode, the registered player vehicle and the on-screen
/// controls it reads. Reach it through CarPhysics.
struct CarPhysicsSettings {
    /// The behaviour presets: 0 Normal, 1 Sport, 2 Drift, 3 Arcade by default.
    std::vector<CarHandling> behaviorTypes = DefaultBehaviorTypes();
    int behaviorSelectedIndex = 0;
    /// While set, every car handles by the selected preset instead of its own handling.
    bool overrideBehavior = false;
    CarControllerMode mobileController = CarControllerMode::TouchArrows;
    Ref<CarController> playerVehicle;
    /// Whether the registered player vehicle takes the player's input.
    bool playerCanControl = false;
    Ref<CarTouchControls> touchControls;

    [[nodiscard]] static std::vector<CarHandling> DefaultBehaviorTypes();
};

/// The car physics component's global operations, on the current engine's settings.
struct CarPhysics {
    [[nodiscard]] static CarPhysicsSettings& Settings();

    /// Selects behaviour preset `index`; an index outside the presets is refused with a log line.
    static void SetBehavior(int index);
    /// Sets or clears the override-behaviour flag.
    static void SetOverrideBehavior(bool overrideBehavior);
    /// The handling a car with its own handling `own` uses now.
    [[nodiscard]] static const CarHandling& EffectiveHandling(const CarHandling& own);
    /// The same, with the settings already at hand.
    [[nodiscard]] static const CarHandling& EffectiveHandling(const CarPhysicsSettings& settings,
                                                              const CarHandling& own);

    /// Switches the touch-control layout and shows the matching controls.
    static void SetMobileController(CarControllerMode mode);

    /// Makes `car` the player's vehicle; it reads the on-screen controls while `canControl`. The previous
    /// player vehicle, if another, lets go of its inputs.
    static void RegisterPlayerVehicle(CarController& car, bool canControl = true);
    /// Forgets the player's vehicle; it lets go of its inputs (and keeps rolling).
    static void DeRegisterPlayerVehicle();
    /// The registered player vehicle, or null.
    [[nodiscard]] static CarController* PlayerVehicle();
};

}  // namespace engine
