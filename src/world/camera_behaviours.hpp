#pragma once

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace engine {
class Collider;
}

namespace game {

/// A critically damped spring towards `target` (smoothing time `smoothTime` seconds, no speed limit),
/// keeping its rate in `velocity`; one step of `dt` seconds.
[[nodiscard]] float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

/// A zone (under a bridge deck) that pulls the car camera in low and close while the player is inside,
/// and eases it back to the car's own framing over 2 s after the player leaves in a car.
class handleCamMovingUp : public engine::Behaviour {
    GANGCITY_TYPE(handleCamMovingUp)
    engine::Ref<engine::CarCamera> cam;
    float transitionDuration = 1.f;
    float targetPitch = 0.f;
    float targetHeight = 0.f;
    float targetDistance = 0.f;
    float pitchVelocity = 0.f;
    float heightVelocity = 0.f;
    float DistanceVelocity = 0.f;
    bool InTrigger = false;

    void Start() override;
    void Update() override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void ClearInTrigger();
};

/// A zone (over a junction) that raises the car camera high and steep while the player drives inside,
/// and eases it back over 2 s after the player leaves.
class handleCamMovingDown : public engine::Behaviour {
    GANGCITY_TYPE(handleCamMovingDown)
    engine::Ref<engine::CarCamera> cam;
    float transitionDuration = 1.f;
    float targetPitch = 0.f;
    float targetHeight = 0.f;
    float pitchVelocity = 0.f;
    float heightVelocity = 0.f;
    bool trigger = false;

    void Start() override;
    void Update() override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void ClearTrigger();
};

/// Per-layer culling distances of the camera on its object, chosen by the device's memory, once.
class CameraCullDistance : public engine::Behaviour {
    GANGCITY_TYPE(CameraCullDistance)
    void Start() override;
};

/// The helicopter camera's per-layer culling distances, once.
class HeliCameraCullDistance : public engine::Behaviour {
    GANGCITY_TYPE(HeliCameraCullDistance)
    void Start() override;
};

/// On a device with less than 3072 MB, lowers the screen resolution to `resolutionScale` of itself, once
/// per run (the first scaler persists; any later one removes itself).
class ResolutionScaler : public engine::Behaviour {
    GANGCITY_TYPE(ResolutionScaler)
    static engine::Ref<ResolutionScaler> instance;
    float resolutionScale = 0.9f;

    void Awake() override;
};

/// Lets the reflection camera on its object render `FPS` frames a second: a repeating call switches it on
/// and it switches off again after one rendered frame.
class ReflectionCamLimiter : public engine::Behaviour {
    GANGCITY_TYPE(ReflectionCamLimiter)
    float FPS = 5.f;
    engine::Ref<engine::Camera> renderCam;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void EnableCamera();
};

/// The start of the slow-motion jump: a car entering switches to the animated camera at 0.6 × speed;
/// if the end is missed the slow motion ends itself 2 s of game time later.
class EnableAimCam : public engine::Behaviour {
    GANGCITY_TYPE(EnableAimCam)
    engine::Ref<engine::GameObject> AnimCamera;
    engine::Ref<engine::GameObject> MainCam;
    engine::Ref<engine::GameObject> CameraMove;

    void OnTriggerEnter(engine::Collider& other) override;
    /// Back to the car's cameras at full speed.
    void EndSlowMotion();
};

/// The end of the slow-motion jump: back to the car's cameras at full speed.
class disableAnimCam : public engine::Behaviour {
    GANGCITY_TYPE(disableAnimCam)
    engine::Ref<engine::GameObject> AnimCamera;
    engine::Ref<engine::GameObject> MainCam;
    engine::Ref<engine::GameObject> CameraMove;
    engine::Ref<engine::GameObject> EnableTrigger;

    void OnTriggerEnter(engine::Collider& other) override;
};

/// The speed-camera head: every `updateInterval` s it turns towards the driving player, unless the player
/// is inside its zone.
class RotateItself : public engine::Behaviour {
    GANGCITY_TYPE(RotateItself)
    static engine::Ref<RotateItself> instance;
    engine::Ref<engine::GameObject> player;
    float updateInterval = 2.f;
    bool player_Triggered = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void Turn();
    /// Takes the character camera's parent as the player.
    void TargetPlayer();
};

}  // namespace game
