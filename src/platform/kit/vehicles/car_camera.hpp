#pragma once

#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace engine {

/// The car physics component's follow camera: a vehicle follow camera whose orbit (distance, height,
/// pitch) the rules and camera zones set, and whose field of view widens from `minimumFOV` at a
/// standstill to `maximumFOV` at `maximumFOVSpeed`. It drives the engine Camera on its object or in its
/// children.
class CarCamera : public VehicleFollowCamera {
    GANGCITY_TYPE(CarCamera)
    float minimumFOV = 50.f;
    float maximumFOV = 70.f;
    /// km/h at which the field of view reaches `maximumFOV`.
    float maximumFOVSpeed = 150.f;

    CarCamera();

    /// Sets the field-of-view range (degrees); the lower bound comes first.
    void SetFieldOfViewRange(float minimum, float maximum);
    /// Switches off (or on) every post-processing stack on the camera's objects.
    void TurnOffPostProcessing();
    void TurnOnPostProcessing();
    /// The engine camera it drives, or null.
    [[nodiscard]] Camera* camera() const;

    void LateUpdate() override;

private:
    float SpeedOfTarget(float dt);

    glm::vec3 lastTarget_{0.f};
    bool primed_ = false;
    float smoothedSpeed_ = 0.f;
};

}  // namespace engine
