/*
 * Follows a vehicle and widens the lens with speed. LateUpdate lets the base class run first, then
 * asks SpeedOfTarget for km/h and maps that onto the field-of-view range of the engine Camera
 * found under this object. A target with a CarController reports its own speed; another kind of
 * target is measured from its movement between frames, using state kept from the previous call.
 */
#include "platform/kit/vehicles/car_camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/camera_effects.hpp"
#include "platform/kit/vehicles/car_controller.hpp"

namespace engine {

GANGCITY_DESCRIBE(CarCamera, VehicleFollowCamera) {
    t.Field("minimumFOV", &CarCamera::minimumFOV)
        .Field("maximumFOV", &CarCamera::maximumFOV)
        .Field("maximumFOVSpeed", &CarCamera::maximumFOVSpeed)
        .Op("SetFieldOfViewRange", &CarCamera::SetFieldOfViewRange)
        .Op("TurnOffPostProcessing", &CarCamera::TurnOffPostProcessing)
        .Op("TurnOnPostProcessing", &CarCamera::TurnOnPostProcessing);
}

CarCamera::CarCamera() {
    distance = 6.f;
    height = 2.f;
    pitchAngle = 4.f;
    lookAtHeight = 1.f;
}

void CarCamera::SetFieldOfViewRange(float minimum, float maximum) {
    minimumFOV = std::min(minimum, maximum);
    maximumFOV = std::max(minimum, maximum);
}

void CarCamera::TurnOffPostProcessing() {
    PostProcessing::SetEnabledInChildren(gameObject(), false);
}

void CarCamera::TurnOnPostProcessing() {
    PostProcessing::SetEnabledInChildren(gameObject(), true);
}

// The lookup is repeated on each call rather than cached, and LateUpdate leaves the lens alone
// when it yields null.
Camera* CarCamera::camera() const {
    return gameObject().GetComponentInChildren<Camera>(true);
}

float CarCamera::SpeedOfTarget(float dt) {
    GameObject* followed = target.get();
    if (!followed)
        return 0.f;
    if (const CarController* car = followed->GetComponent<CarController>())
        return car->speed();
    // Not a car: measure it, smoothed over the uneven steps of physics against frames.
    const glm::vec3 p = followed->transform().position();
    if (primed_ && dt > 0.f) {
        const float measured = glm::length(p - lastTarget_) / dt * 3.6f;
        // The exponential factor makes the smoothing independent of frame rate: at dt = 0.1 s it
        // closes about 26 % of the gap.
        smoothedSpeed_ += (measured - smoothedSpeed_) * (1.f - std::exp(-3.f * dt));
    }
    primed_ = true;
    lastTarget_ = p;
    return smoothedSpeed_;
}

void CarCamera::LateUpdate() {
    const float dt = Time::deltaTime();
    VehicleFollowCamera::LateUpdate();
    if (Camera* cam = camera()) {
        const float k =
            maximumFOVSpeed > 0.f ? std::clamp(SpeedOfTarget(dt) / maximumFOVSpeed, 0.f, 1.f) : 1.f;
        // With the default fields, 75 km/h gives k = 0.5 and 60 degrees.
        cam->fieldOfView = minimumFOV + (maximumFOV - minimumFOV) * k;
    }
}

}  // namespace engine
