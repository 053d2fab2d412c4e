/*
 * Models an engine with a governor and an automatic gearbox, one step at a time. Step derives
 * engine speed from the wheels or lets it rev freely, decides on a gear change, and returns wheel
 * torque with the engine speed. Gear, direction, engine speed and shift timer carry over between
 * steps until Reset.
 */
#include "platform/kit/vehicles/car_drivetrain.hpp"

#include <algorithm>
#include <cmath>

#include "platform/kit/vehicles/vehicle_math.hpp"

namespace engine {

using vehicle_math::MoveTowards;

float CarDrivetrain::GovernedRPM(const Settings& settings, float throttle, float rpmMultiplier) {
    const float top = settings.maxEngineRPM * rpmMultiplier;
    // Throttle selects a speed, not a torque: with 1000 and 5500 rpm, half throttle asks for 3250.
    return settings.minEngineRPM + (top - settings.minEngineRPM) * std::clamp(throttle, 0.f, 1.f);
}

float CarDrivetrain::Ratio(const Settings& settings, int gear) const {
    if (reverse_)
        return settings.reverseGearRatio * settings.finalDriveRatio;
    if (settings.gearRatios.empty())
        return settings.finalDriveRatio;
    // Gears count from 1, and the clamp keeps the index inside the list.
    const int index = std::clamp(gear, 1, static_cast<int>(settings.gearRatios.size())) - 1;
    return settings.gearRatios[static_cast<std::size_t>(index)] * settings.finalDriveRatio;
}

void CarDrivetrain::Reset() {
    gear_ = 1;
    reverse_ = false;
    rpm_ = 0.f;
    shiftTimer_ = 0.f;
}

CarDrivetrain::Output CarDrivetrain::Step(const Settings& s, const Input& in, float dt) {
    if (in.reverse != reverse_) {
        reverse_ = in.reverse;
        gear_ = 1;
    }
    const float throttle = in.engineRunning ? std::clamp(in.throttle, 0.f, 1.f) : 0.f;
    const float target = GovernedRPM(s, throttle, in.rpmMultiplier);

    // Engine speed: tied to the wheels through the gears, or revving freely with no wheel on the ground.
    const float wheelSide = std::abs(in.wheelRpm) * Ratio(s, gear_);
    if (!in.engineRunning) {
        // With the engine off, taking the smaller value means rolling wheels can slow its fall but
        // not spin it up.
        rpm_ = MoveTowards(rpm_, in.coupled ? std::min(wheelSide, rpm_) : 0.f, s.freeRevRate * dt);
        rpm_ = std::max(0.f, rpm_);
        return {0.f, rpm_};
    }
    // A spinning wheel cannot drag the engine past its limiter: the clutch slips instead.
    if (in.coupled)
        rpm_ = std::clamp(wheelSide, s.minEngineRPM,
                          std::max(s.minEngineRPM, s.maxEngineRPM * in.rpmMultiplier));
    else
        rpm_ = MoveTowards(std::max(rpm_, s.minEngineRPM), target, s.freeRevRate * dt);

    const int gears = std::max(1, static_cast<int>(s.gearRatios.size()));
    if (shiftTimer_ > 0.f) {
        shiftTimer_ = std::max(0.f, shiftTimer_ - dt);
    } else if (in.coupled && !reverse_) {
        // Predicts engine speed after a shift. With ratios 3.2 and 2.1, 5100 rpm becomes about
        // 3347, above 0.55 * 5500 = 3025, so at full throttle first gear gives way to second. The
        // margin prevents an immediate shift back.
        const float up = gear_ < gears ? wheelSide * Ratio(s, gear_ + 1) / Ratio(s, gear_) : 0.f;
        const float down = gear_ > 1 ? wheelSide * Ratio(s, gear_ - 1) / Ratio(s, gear_) : 0.f;
        const bool pulling = throttle > 0.05f && wheelSide >= 0.92f * target;
        const bool overRevving = wheelSide >= 0.98f * s.maxEngineRPM * in.rpmMultiplier;
        if (gear_ < gears && (pulling || overRevving) && up >= 0.55f * target &&
            up >= 1.2f * s.minEngineRPM) {
            ++gear_;
            shiftTimer_ = s.shiftTime;
        } else if (gear_ > 1 &&
                   (wheelSide < s.minEngineRPM || (throttle > 0.05f && wheelSide < 0.5f * target)) &&
                   down <= 0.95f * s.maxEngineRPM) {
            --gear_;
            shiftTimer_ = s.shiftTime;
        }
    }
    // Drive is cut for the whole shift, including the step that starts it.
    if (shiftTimer_ > 0.f)
        return {0.f, rpm_};

    const float band = std::max(1.f, s.governorBand * s.maxEngineRPM);
    // Torque fades to zero as the engine reaches its target, and is not negative above it, so
    // there is no engine braking.
    const float governor = std::clamp((target - rpm_) / band, 0.f, 1.f);
    // Full torque below the governed speed: the throttle picks the speed, the governor holds it.
    const float crank = s.engineTorque * governor * std::max(0.f, in.torqueMultiplier);
    const float torque = crank * Ratio(s, gear_);
    return {reverse_ ? -torque : torque, rpm_};
}

}  // namespace engine
