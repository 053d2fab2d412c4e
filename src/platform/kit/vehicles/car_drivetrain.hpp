#pragma once

#include <vector>

namespace engine {

/// The engine and automatic gearbox of a car, without the car: given the throttle and the measured speed
/// of the driven wheels it says how fast the engine turns and how much torque reaches the wheels.
///
/// The engine is governed: the throttle sets the engine speed it settles at, from idle with no throttle
/// to `maxEngineRPM` at full throttle (linearly between); below that speed the engine gives its full
/// torque, which fades to nothing over the last `governorBand` before it. The gearbox shifts up once
/// the engine is close to that speed (when the next gear would still pull) and down when it drops well
/// below it; no torque is delivered during a shift. In reverse it uses `reverseGearRatio`.
class CarDrivetrain {
public:
    struct Settings {
        /// N·m at the crankshaft at full throttle.
        float engineTorque = 250.f;
        float minEngineRPM = 1000.f;
        float maxEngineRPM = 5500.f;
        std::vector<float> gearRatios{3.2f, 2.1f, 1.5f, 1.15f, 0.95f};
        float reverseGearRatio = 3.2f;
        float finalDriveRatio = 3.8f;
        /// Fraction of `maxEngineRPM` below the governed speed over which the torque fades out.
        float governorBand = 0.05f;
        /// rpm per second at which the engine revs up or down while no wheel holds it.
        float freeRevRate = 5000.f;
        /// Seconds without torque while a gear changes.
        float shiftTime = 0.2f;
    };

    struct Input {
        /// 0 to 1.
        float throttle = 0.f;
        bool reverse = false;
        bool engineRunning = false;
        /// Mean measured rpm of the driven wheels that touch the ground (positive rolling forward).
        float wheelRpm = 0.f;
        /// Whether any driven wheel touches the ground (otherwise the engine revs freely).
        bool coupled = false;
        /// Multiplier of the engine torque (nitrous), 1 for none.
        float torqueMultiplier = 1.f;
        /// Multiplier of the governed engine speed (nitrous), 1 for none.
        float rpmMultiplier = 1.f;
    };

    struct Output {
        /// Total torque at the driven wheels, N·m; negative drives backwards.
        float wheelTorque = 0.f;
        float engineRPM = 0.f;
    };

    /// Advances the engine and gearbox by `dt` seconds.
    Output Step(const Settings& settings, const Input& input, float dt);
    /// Back to first gear, engine stopped.
    void Reset();

    /// 1 … number of gears; −1 in reverse.
    [[nodiscard]] int gear() const { return reverse_ ? -1 : gear_; }
    [[nodiscard]] float rpm() const { return rpm_; }
    /// The engine speed the governor holds at `throttle`.
    [[nodiscard]] static float GovernedRPM(const Settings& settings, float throttle,
                                           float rpmMultiplier = 1.f);

private:
    [[nodiscard]] float Ratio(const Settings& settings, int gear) const;

    int gear_ = 1;
    bool reverse_ = false;
    float rpm_ = 0.f;
    float shiftTimer_ = 0.f;
};

}  // namespace engine
