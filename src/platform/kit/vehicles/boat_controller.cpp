/*
 * Floats and steers a rigid body while it overlaps water volumes. The trigger callbacks keep a
 * list of those volumes, and each physics tick reads it to learn whether the body is in water and
 * how high the surface stands. The tick then applies buoyancy, thrust, sideways drag, and last the
 * yaw and righting spin. Out of water, or on a kinematic body, it only records the speed.
 */
#include "platform/kit/vehicles/boat_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"

namespace engine {

namespace {

constexpr float kMsToKmh = 3.6f;

float Held(const Ref<TouchControl>& control) {
    const TouchControl* c = control.get();
    return c && c->pressed ? std::clamp(c->input, 0.f, 1.f) : 0.f;
}

}  // namespace

GANGCITY_DESCRIBE(BoatController, Behaviour) {
    t.Field("forwardButton", &BoatController::forwardButton)
        .Field("backwardButton", &BoatController::backwardButton)
        .Field("leftButton", &BoatController::leftButton)
        .Field("rightButton", &BoatController::rightButton)
        .Field("throttleInput", &BoatController::throttleInput)
        .Field("steerInput", &BoatController::steerInput)
        .Field("canControl", &BoatController::canControl)
        .Field("motorForce", &BoatController::motorForce)
        .Field("maxSpeed", &BoatController::maxSpeed)
        .Field("turnSpeed", &BoatController::turnSpeed)
        .Field("waterTag", &BoatController::waterTag)
        .Field("surfaceBelowVolumeTop", &BoatController::surfaceBelowVolumeTop)
        .Field("floatHeight", &BoatController::floatHeight)
        .Field("buoyancyStiffness", &BoatController::buoyancyStiffness)
        .Field("buoyancyDamping", &BoatController::buoyancyDamping)
        .Field("lateralDrag", &BoatController::lateralDrag)
        .Field("uprightStrength", &BoatController::uprightStrength)
        .Op("inWater", &BoatController::inWater)
        .Op("waterSurface", &BoatController::waterSurface)
        .Op("speed", &BoatController::speed);
}

bool BoatController::IsWater(const Collider& c) const {
    return c.isTrigger && c.CompareTag(waterTag);
}

void BoatController::OnTriggerEnter(Collider& other) {
    if (!IsWater(other))
        return;
    // The list holds a volume once, however many enter calls arrive for it.
    for (const Ref<Collider>& w : waters_)
        if (w.get() == &other)
            return;
    waters_.emplace_back(&other);
}

void BoatController::OnTriggerExit(Collider& other) {
    // Empty references are dropped in the same pass, as no exit call could match them.
    std::erase_if(waters_, [&other](const Ref<Collider>& w) { return w.get() == &other || !w; });
}

bool BoatController::inWater() const {
    // A volume that was switched off sends no exit; it no longer counts.
    return std::any_of(waters_.begin(), waters_.end(),
                       [](const Ref<Collider>& w) { return w && w->IsRunning(); });
}

float BoatController::waterSurface() const {
    float surface = 0.f;
    bool any = false;
    for (const Ref<Collider>& w : waters_) {
        const Collider* c = w.get();
        if (!c || !c->IsRunning())
            continue;
        const float top = c->bounds().max.y - surfaceBelowVolumeTop;
        // The first running volume sets the height outright, so surfaces at -3 and -5 give -3 and
        // not the initial 0.
        surface = any ? std::max(surface, top) : top;
        any = true;
    }
    return surface;
}

void BoatController::FixedUpdate() {
    if (!body_)
        body_ = gameObject().GetComponentInParent<Rigidbody>();
    Rigidbody* rb = body_.get();
    if (!rb) {
        if (!warned_)
            Log::Error("{}: BoatController has no Rigidbody; it cannot sail", gameObject().name);
        warned_ = true;
        return;
    }
    if (!rb->IsRunning())
        return;
    const glm::vec3 v = rb->velocity();
    speed_ = glm::length(v) * kMsToKmh;
    if (!inWater() || rb->isKinematic)
        return;

    const float dt = Time::fixedDeltaTime();
    const Transform& t = transform();
    const float g = glm::length(Physics::gravity());

    // Buoyancy: a spring on the depth below the float height with a damper on bobbing, never pulling down.
    const float depth = waterSurface() + floatHeight - t.position().y;
    // An acceleration, turned into a force by the mass below. At zero depth and no vertical speed
    // it equals gravity, so the boat rests there. With the default stiffness of 4, sitting 0.5 m
    // too deep adds 0.5 * 16 = 8 m/s².
    const float lift = g + depth * buoyancyStiffness * buoyancyStiffness - v.y * 2.f * buoyancyDamping;
    rb->AddForce(glm::vec3(0.f, std::max(0.f, lift) * rb->mass, 0.f));

    float throttle = throttleInput;
    float steer = steerInput;
    // Assigning either button of a pair makes the pair replace the field, even while neither is
    // pressed. Holding both cancels out to 0.
    if (forwardButton || backwardButton)
        throttle = Held(forwardButton) - Held(backwardButton);
    if (leftButton || rightButton)
        steer = Held(rightButton) - Held(leftButton);
    if (!canControl)
        throttle = steer = 0.f;
    throttle = std::clamp(throttle, -1.f, 1.f);
    steer = std::clamp(steer, -1.f, 1.f);

    glm::vec3 forward = t.forward();
    forward.y = 0.f;
    // A bow pointing almost straight up or down has no heading to normalise, so the tick ends here
    // with only buoyancy applied.
    if (glm::length(forward) < 1e-4f)
        return;
    forward = glm::normalize(forward);
    const glm::vec3 right{forward.z, 0.f, -forward.x};
    const float along = glm::dot(v, forward);
    if (throttle > 0.f && along * kMsToKmh < maxSpeed)
        rb->AddForce(forward * (throttle * motorForce));
    if (throttle < 0.f && along * kMsToKmh > -0.3f * maxSpeed)
        rb->AddForce(forward * (throttle * 0.5f * motorForce));
    // The hull does not slide sideways.
    const float sideways = glm::dot(v, right);
    // The exponential keeps the loss independent of the tick length: with drag 2 and a tick of
    // 0.02 s, about 4 % of the sideways speed goes each tick.
    rb->AddForce(-right * (sideways * (1.f - std::exp(-lateralDrag * dt))), ForceMode::VelocityChange);

    // The rudder bites with speed (backwards it turns the other way); the hull rights itself.
    const float bite = std::clamp(along / 5.f, -1.f, 1.f);
    glm::vec3 w = rb->angularVelocity();
    const float yawGoal = glm::radians(steer * turnSpeed) * bite;
    w.y += (yawGoal - w.y) * (1.f - std::exp(-3.f * dt));
    const glm::vec3 up = t.up();
    // The axis that turns the hull's up towards world up, as long as the sine of the tilt: 30
    // degrees gives 0.5, times a strength of 3 is 1.5 rad/s. Pitch and roll spin are overwritten
    // with this, not added to.
    const glm::vec3 tilt = glm::cross(up, glm::vec3(0.f, 1.f, 0.f));
    w.x = tilt.x * uprightStrength;
    w.z = tilt.z * uprightStrength;
    rb->SetAngularVelocity(w);
}

}  // namespace engine
