#pragma once

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Camera;

/// The on-foot camera rig: sits on the rig object (whose child, or itself, carries the Camera) and orbits
/// its target at `distance` behind and above a pivot `height` above the target's feet, looking at the
/// pivot. The look input turns the orbit; with `autoBehind` set the orbit also swings on its own behind
/// the way the target faces. The rig is placed every frame in LateUpdate, after the characters and the
/// navigation agents have moved; it stands still while the target is missing or inactive.
class ThirdPersonCamera : public Behaviour {
    GANGCITY_TYPE(ThirdPersonCamera)
    Ref<GameObject> target;
    /// Metres from the pivot to the rig.
    float distance = 3.5f;
    /// Metres from the target's feet up to the pivot.
    float height = 1.6f;
    /// Orbit heading and pitch in degrees (heading 0 looks along +z; positive pitch looks down).
    float yaw = 0.f;
    float pitch = 12.f;
    float minPitch = -30.f;
    float maxPitch = 65.f;
    /// Degrees of turn per unit of look input.
    float lookSensitivity = 1.f;
    /// Swing behind the target's facing by itself.
    bool autoBehind = false;
    /// Degrees per second of the automatic swing.
    float autoBehindSpeed = 180.f;

    /// Turns the orbit by look input (`dx` heading, `dy` pitch; multiplied by `lookSensitivity`). Called
    /// by the front end's look area.
    void Look(float dx, float dy);
    /// Switches the automatic swing behind the target on or off.
    void SetAutoBehind(bool on) { autoBehind = on; }
    /// Turns the orbit behind the target at once and places the rig.
    void SnapBehind();
    /// The camera the rig carries (on itself or a child); null when it has none.
    [[nodiscard]] Camera* camera() const;
    /// The flat forward direction of the orbit: what "forward" means for camera-relative movement.
    [[nodiscard]] glm::vec3 flatForward() const;

    void LateUpdate() override;

private:
    void Place();
};

}  // namespace engine
