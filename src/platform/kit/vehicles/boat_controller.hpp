#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Collider;
class Rigidbody;

/// The boat component: drives the Rigidbody on (or above) its object over water. Water is any trigger
/// collider tagged `waterTag` that the boat's colliders are inside; its surface lies
/// `surfaceBelowVolumeTop` metres below the top of the volume. In water the boat floats (buoyancy holds
/// its origin `floatHeight` above the surface and rights it), its hull resists sliding sideways, and the
/// engine pushes it along its heading while the rudder turns it (more so the faster it goes). Out of
/// the water it gets neither buoyancy nor drive. The inputs come from the optional buttons, else from
/// `throttleInput` and `steerInput`. Runs every physics tick.
class BoatController : public Behaviour {
    GANGCITY_TYPE(BoatController)
    Ref<TouchControl> forwardButton;
    Ref<TouchControl> backwardButton;
    Ref<TouchControl> leftButton;
    Ref<TouchControl> rightButton;
    /// −1 (astern) to 1 (ahead), and −1 (left) to 1 (right).
    float throttleInput = 0.f;
    float steerInput = 0.f;
    bool canControl = true;

    /// N of thrust ahead at full throttle (astern: half); km/h of top speed ahead.
    float motorForce = 12000.f;
    float maxSpeed = 60.f;
    /// Degrees per second of turn at full rudder and speed.
    float turnSpeed = 45.f;
    std::string waterTag = "Water";
    float surfaceBelowVolumeTop = 0.5f;
    float floatHeight = 0.f;
    /// Per second: how stiffly the buoyancy holds the float height and damps bobbing, and how quickly the
    /// hull stops sideways sliding and rights itself.
    float buoyancyStiffness = 4.f;
    float buoyancyDamping = 2.f;
    float lateralDrag = 2.f;
    float uprightStrength = 3.f;

    /// True while the boat is in a water volume.
    [[nodiscard]] bool inWater() const;
    /// The water surface height under the boat (the highest of the volumes it is in); 0 out of water.
    [[nodiscard]] float waterSurface() const;
    /// km/h, whichever way it moves.
    [[nodiscard]] float speed() const { return speed_; }

    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisable() override { waters_.clear(); }

private:
    [[nodiscard]] bool IsWater(const Collider& c) const;

    Ref<Rigidbody> body_;
    std::vector<Ref<Collider>> waters_;
    float speed_ = 0.f;
    bool warned_ = false;
};

}  // namespace engine
