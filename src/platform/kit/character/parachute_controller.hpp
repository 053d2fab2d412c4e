#pragma once

#include "platform/behaviour.hpp"
#include "platform/event.hpp"
#include "platform/reflect.hpp"

namespace engine {

class ThirdPersonController;

/// The parachute add-on of the character: opened on request high enough above the ground, it glides the
/// character forward at `glideSpeed` while it sinks at `fallSpeed`, steered by the move input (x turns;
/// pulling back, y below 0, brakes the forward speed by `pitchBackDrag`). It closes when the character
/// lands or dies, and at once on an immediate exit. Speeds in m/s, heights in metres, seconds of scaled
/// game time.
///
/// The game extends it through its events (or by deriving and overriding the two hooks): `onOpenRequest`
/// is raised on every open request, whether the parachute opens or not; `onClosed` when it closes on
/// landing and on every immediate exit, also when it was not open, so whoever marked the request can clear
/// the mark.
class ParachuteController : public Behaviour {
    GANGCITY_TYPE(ParachuteController)
    /// The character it carries; the controller on this object or above it when unset.
    Ref<ThirdPersonController> controller;
    /// The canopy object (tagged "Parachute" in the scenes): active exactly while the parachute is open.
    Ref<GameObject> parachute;
    /// The feet must be at least this high above the ground for it to open.
    float minOpenHeight = 3.f;
    float glideSpeed = 9.f;
    float fallSpeed = 3.5f;
    /// Forward speed lost per second at full pull-back, m/s².
    float pitchBackDrag = 2.f;
    /// Forward speed regained per second once the pull-back ends, m/s².
    float glideAcceleration = 3.f;
    /// Degrees per second at full sideways input.
    float turnSpeed = 90.f;

    Event onOpenRequest;
    Event onOpened;
    Event onClosed;

    /// Asks for the parachute to open (the parachute button). True when it opened; it does not open while
    /// already open, with the character dead, or lower than `minOpenHeight`. A character hanging in place
    /// (kinematic) is let go to glide.
    bool RequestOpen();
    /// Leaves the parachute at once: the character falls on from where it is.
    void ExitImmediately();
    /// Sets `pitchBackDrag` (m/s² at full pull-back).
    void SetPitchBackDrag(float drag) { pitchBackDrag = drag; }
    [[nodiscard]] bool IsOpen() const { return open_; }
    /// Current forward speed of the glide (0 while closed).
    [[nodiscard]] float ForwardSpeed() const { return open_ ? forwardSpeed_ : 0.f; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

protected:
    /// After every open request; `opened` tells whether it opened. Raises `onOpenRequest`.
    virtual void OnOpenRequested(bool opened);
    /// After it closed (`landed`: on the ground) or after an immediate exit. Raises `onClosed`.
    virtual void OnParachuteLeft(bool landed);

private:
    void Open();
    void Close();

    bool open_ = false;
    float forwardSpeed_ = 0.f;
};

}  // namespace engine
