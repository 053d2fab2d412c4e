/*
 * These behaviours steer the game's cameras: trigger zones reframe the car camera, a pair of
 * triggers runs a slow-motion jump, and smaller ones set culling distances, screen size, a
 * reflection camera's frame rate and the aim of a speed-camera head. The two framing zones share
 * one pattern: trigger callbacks set targets and a flag, Update eases the camera towards them
 * through SmoothDamp while the flag is up, and a delayed call lowers it after the exit. The jump's
 * two triggers need the same camera objects, since the end restores what the start switched.
 */
#include "world/camera_behaviours.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/physics/collider.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

// Marks the scaler that has already shrunk the screen; its object survives scene loads, so later
// scalers find it.
engine::Ref<ResolutionScaler> ResolutionScaler::instance;
engine::Ref<RotateItself> RotateItself::instance;

GANGCITY_DESCRIBE(handleCamMovingUp, engine::Behaviour) {
    using H = handleCamMovingUp;
    t.Field("transitionDuration", &H::transitionDuration)
        .Field("targetPitch", &H::targetPitch)
        .Field("targetHeight", &H::targetHeight)
        .Field("targetDistance", &H::targetDistance)
        .Field("InTrigger", &H::InTrigger)
        .Op("ClearInTrigger", &H::ClearInTrigger);
}

GANGCITY_DESCRIBE(handleCamMovingDown, engine::Behaviour) {
    using H = handleCamMovingDown;
    t.Field("transitionDuration", &H::transitionDuration)
        .Field("targetPitch", &H::targetPitch)
        .Field("targetHeight", &H::targetHeight)
        .Field("trigger", &H::trigger)
        .Op("ClearTrigger", &H::ClearTrigger);
}

GANGCITY_DESCRIBE(CameraCullDistance, engine::Behaviour) {}
GANGCITY_DESCRIBE(HeliCameraCullDistance, engine::Behaviour) {}

GANGCITY_DESCRIBE(ResolutionScaler, engine::Behaviour) {
    t.Field("resolutionScale", &ResolutionScaler::resolutionScale);
}

GANGCITY_DESCRIBE(ReflectionCamLimiter, engine::Behaviour) {
    t.Field("FPS", &ReflectionCamLimiter::FPS).Op("EnableCamera", &ReflectionCamLimiter::EnableCamera);
}

GANGCITY_DESCRIBE(EnableAimCam, engine::Behaviour) {
    t.Field("AnimCamera", &EnableAimCam::AnimCamera)
        .Field("MainCam", &EnableAimCam::MainCam)
        .Field("CameraMove", &EnableAimCam::CameraMove)
        .Op("EndSlowMotion", &EnableAimCam::EndSlowMotion);
}

GANGCITY_DESCRIBE(disableAnimCam, engine::Behaviour) {
    t.Field("AnimCamera", &disableAnimCam::AnimCamera)
        .Field("MainCam", &disableAnimCam::MainCam)
        .Field("CameraMove", &disableAnimCam::CameraMove)
        .Field("EnableTrigger", &disableAnimCam::EnableTrigger);
}

GANGCITY_DESCRIBE(RotateItself, engine::Behaviour) {
    t.Field("player", &RotateItself::player)
        .Field("updateInterval", &RotateItself::updateInterval)
        .Field("player_Triggered", &RotateItself::player_Triggered)
        .Op("Turn", &RotateItself::Turn)
        .Op("TargetPlayer", &RotateItself::TargetPlayer);
}

namespace {

// EndSlowMotion also compares the time scale with this value to tell whether the slow motion is
// still in force.
constexpr float kSlowMotion = 0.6f;
// Counted in game time, so at 0.6 speed this limit lasts about 3.3 real seconds.
constexpr float kSlowMotionLimit = 2.f;
constexpr float kZoneEaseBack = 2.f;

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

bool InAnyCar(const GameManager* gm) { return gm && gm->InCar; }

/// The car handler of the car the player drives, or null.
const VechicleManager* CurrentCar(const GameManager* gm) {
    if (!gm || !gm->InCar || !gm->CurrentVehicle) return nullptr;
    return gm->CurrentVehicle->GetComponent<VechicleManager>();
}

/// The camera on the behaviour's own object.
engine::Camera* OwnCamera(engine::Behaviour& b) { return b.gameObject().GetComponent<engine::Camera>(); }

struct LayerDistance {
    int layer;
    float distance;
};

// The whole table is cleared first, so a layer missing from `rows` ends at 0 instead of keeping an
// earlier distance. Each layer number is used directly as an index and must lie inside the table.
void SetCulling(engine::Camera& camera, std::initializer_list<LayerDistance> rows) {
    camera.layerCullDistances.fill(0.f);
    for (const LayerDistance& row : rows) camera.layerCullDistances[static_cast<std::size_t>(row.layer)] = row.distance;
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below finite when the smoothing time is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    // A polynomial approximation of exp(-x). It stays above 0 and at most 1 for non-negative x, so
    // a long frame still damps the motion.
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    // From rest at 0 towards 10, with smoothTime 1 and dt 0.02: omega is 2, temp is -0.4 and decay
    // about 0.961, so velocity becomes about 0.77 and the result about 0.0075. The move starts
    // gently and gathers speed over the following steps.
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // No overshoot past the target.
    if ((target - current > 0.f) == (result > target)) {
        result = target;
        // Landing on the target also ends the motion, so the next step starts without leftover
        // speed. The test on dt avoids dividing 0 by 0 in a frozen frame.
        velocity = dt > 0.f ? (result - target) / dt : 0.f;
    }
    return result;
}

// ---- camera zones ----

void handleCamMovingUp::Start() {
    if (!cam) return;
    // The camera's present framing becomes the target, so the values are usable before the first
    // trigger event.
    targetPitch = cam->pitchAngle;
    targetHeight = cam->height;
    targetDistance = cam->distance;
}

void handleCamMovingUp::OnTriggerStay(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    // A clear still pending from a recent exit would otherwise lower the flag while the player is
    // back inside.
    CancelInvoke(&handleCamMovingUp::ClearInTrigger);
    targetDistance = 7.f;
    targetPitch = -11.f;
    targetHeight = 0.f;
    InTrigger = true;
}

void handleCamMovingUp::OnTriggerExit(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    const GameManager* gm = GameManager::Instance.get();
    if (!InAnyCar(gm)) {
        // Left on foot: nothing to ease back, and the car camera must not keep this framing.
        CancelInvoke(&handleCamMovingUp::ClearInTrigger);
        InTrigger = false;
        return;
    }
    // The flag stays up after the exit so that Update goes on easing, now towards the driven car's
    // own height and distance, until the delayed call ends it.
    targetPitch = 4.f;
    if (const VechicleManager* car = CurrentCar(gm)) {
        targetHeight = car->Height;
        targetDistance = car->Distance;
    }
    Invoke(&handleCamMovingUp::ClearInTrigger, kZoneEaseBack);
}

void handleCamMovingUp::ClearInTrigger() { InTrigger = false; }

void handleCamMovingUp::Update() {
    // With the flag down the zone writes nothing, which leaves the camera's framing to other code.
    if (!InTrigger || !cam) return;
    const float dt = engine::Time::deltaTime();
    // Each value keeps its own velocity between frames, so a target that changes in mid-move bends
    // the motion instead of restarting it.
    cam->pitchAngle = SmoothDamp(cam->pitchAngle, targetPitch, pitchVelocity, transitionDuration, dt);
    cam->height = SmoothDamp(cam->height, targetHeight, heightVelocity, transitionDuration, dt);
    cam->distance = SmoothDamp(cam->distance, targetDistance, DistanceVelocity, transitionDuration, dt);
}

void handleCamMovingDown::Start() {
    if (!cam) return;
    targetPitch = cam->pitchAngle;
    targetHeight = cam->height;
}

void handleCamMovingDown::OnTriggerStay(engine::Collider& other) {
    // Unlike handleCamMovingUp, this zone turns away a player on foot here, so the flag is raised
    // only for someone driving.
    if (!other.gameObject().CompareTag("Player") || !InAnyCar(GameManager::Instance.get())) return;
    CancelInvoke(&handleCamMovingDown::ClearTrigger);
    trigger = true;
    targetPitch = 31.f;
    targetHeight = 5.f;
}

void handleCamMovingDown::OnTriggerExit(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    const GameManager* gm = GameManager::Instance.get();
    if (!InAnyCar(gm)) {
        // Leaving on foot ends the zone's hold at once, so a clear pending from an earlier exit
        // has nothing left to do.
        CancelInvoke(&handleCamMovingDown::ClearTrigger);
        trigger = false;
        return;
    }
    targetPitch = 4.f;
    if (const VechicleManager* car = CurrentCar(gm)) targetHeight = car->Height;
    Invoke(&handleCamMovingDown::ClearTrigger, kZoneEaseBack);
}

void handleCamMovingDown::ClearTrigger() { trigger = false; }

void handleCamMovingDown::Update() {
    if (!trigger || !cam) return;
    const float dt = engine::Time::deltaTime();
    // Only pitch and height are eased; the camera's distance is not touched by this zone.
    cam->pitchAngle = SmoothDamp(cam->pitchAngle, targetPitch, pitchVelocity, transitionDuration, dt);
    cam->height = SmoothDamp(cam->height, targetHeight, heightVelocity, transitionDuration, dt);
}

// ---- culling and resolution ----

void CameraCullDistance::Start() {
    engine::Camera* camera = OwnCamera(*this);
    if (!camera) return;
    const int memory = engine::Engine::Current().device().systemMemorySize;
    // A device with 2000 MB or less matches neither branch and keeps the distances the camera
    // already has. With 3000 MB layer 20 is cut at 75, with 6000 MB at 100.
    if (memory > 2000 && memory < 4000)
        SetCulling(*camera, {{7, 150.f}, {20, 75.f}, {21, 250.f}, {26, 70.f}, {27, 300.f}, {29, 70.f}});
    else if (memory > 4000)
        SetCulling(*camera, {{7, 150.f}, {20, 100.f}, {21, 300.f}, {26, 80.f}, {27, 300.f}, {29, 70.f}});
}

void HeliCameraCullDistance::Start() {
    engine::Camera* camera = OwnCamera(*this);
    if (!camera) return;
    SetCulling(*camera,
               {{7, 100.f}, {19, 1.f}, {20, 1.f}, {21, 300.f}, {22, 300.f}, {24, 80.f}, {25, 10.f}, {26, 1.f}});
}

void ResolutionScaler::Awake() {
    engine::DeviceSettings& device = engine::Engine::Current().device();
    if (device.systemMemorySize >= 3072) return;
    // A later scaler has to stop before the scaling below, because the size is multiplied in
    // place. At 0.9 a screen of 1920 by 1080 becomes 1728 by 972; a second pass would cut the
    // width to 1555.
    if (instance && instance.get() != this) {
        engine::Destroy(this);
        return;
    }
    instance = this;
    device.screenWidth = static_cast<int>(static_cast<float>(device.screenWidth) * resolutionScale);
    device.screenHeight = static_cast<int>(static_cast<float>(device.screenHeight) * resolutionScale);
    engine::DontDestroyOnLoad(gameObject());
}

// ---- the reflection camera ----

void ReflectionCamLimiter::Start() {
    renderCam = OwnCamera(*this);
    // Without a positive rate no repeat is started, which also keeps zero out of the division;
    // Update still switches the camera off.
    if (FPS <= 0.f) return;
    // At 5 FPS the call comes every 0.2 s. The interval is worked out once, so changing FPS later
    // does not alter it.
    InvokeRepeating(&ReflectionCamLimiter::EnableCamera, 0.f, 1.f / FPS);
}

void ReflectionCamLimiter::EnableCamera() {
    if (renderCam) renderCam->SetEnabled(true);
}

void ReflectionCamLimiter::Update() {
    // Switched on by the repeating call, the camera has rendered the frame that followed: off again.
    if (renderCam && renderCam->enabled()) renderCam->SetEnabled(false);
}

void ReflectionCamLimiter::OnDestroy() { CancelInvoke(&ReflectionCamLimiter::EnableCamera); }

// ---- slow motion ----

namespace {

bool IsPlayerOrParachute(engine::Collider& other) {
    return other.gameObject().CompareTag("Player") || other.gameObject().CompareTag("Parachute");
}

}  // namespace

void EnableAimCam::OnTriggerEnter(engine::Collider& other) {
    // The cameras switched are the car's: on foot the jump is no jump.
    if (!IsPlayerOrParachute(other) || !InAnyCar(GameManager::Instance.get())) return;
    SetActive(AnimCamera, true);
    SetActive(MainCam, false);
    SetActive(CameraMove, false);
    // The trigger switches its own object off, so the jump cannot start again until something
    // reactivates it.
    gameObject().SetActive(false);
    engine::Time::SetTimeScale(kSlowMotion);
    Invoke(&EnableAimCam::EndSlowMotion, kSlowMotionLimit);
}

void EnableAimCam::EndSlowMotion() {
    // This can also be called directly as an operation, so a timed call still waiting is dropped.
    CancelInvoke(&EnableAimCam::EndSlowMotion);
    SetActive(AnimCamera, false);
    SetActive(MainCam, true);
    SetActive(CameraMove, true);
    // A time scale that something else has set in the meantime, such as 0 for a pause, is left
    // alone.
    if (engine::Time::timeScale() == kSlowMotion) engine::Time::SetTimeScale(1.f);
}

void disableAnimCam::OnTriggerEnter(engine::Collider& other) {
    if (!IsPlayerOrParachute(other) || !InAnyCar(GameManager::Instance.get())) return;
    // The timed ending must be called off, or it would switch the cameras once more after the jump
    // is already over.
    if (EnableTrigger)
        if (auto* start = EnableTrigger->GetComponent<EnableAimCam>()) start->CancelInvoke(&EnableAimCam::EndSlowMotion);
    SetActive(AnimCamera, false);
    SetActive(EnableTrigger, false);
    SetActive(MainCam, true);
    SetActive(CameraMove, true);
    gameObject().SetActive(false);
    engine::Time::SetTimeScale(1.f);
}

// ---- the speed-camera head ----

void RotateItself::Start() {
    // The head started last holds `instance`; OnDestroy clears it only if it still points to the
    // head being destroyed.
    instance = this;
    InvokeRepeating(&RotateItself::Turn, 0.f, updateInterval);
}

// The head listens only while enabled. Each removal binds the same object and method again to name
// the entry to take out.
void RotateItself::OnEnable() { GameManager::_SpeedCamTargPlyr.Add(engine::Delegate::Bind(this, &RotateItself::TargetPlayer)); }

void RotateItself::OnDisable() {
    GameManager::_SpeedCamTargPlyr.Remove(engine::Delegate::Bind(this, &RotateItself::TargetPlayer));
}

void RotateItself::OnDestroy() {
    GameManager::_SpeedCamTargPlyr.Remove(engine::Delegate::Bind(this, &RotateItself::TargetPlayer));
    if (instance == this) instance = nullptr;
}

void RotateItself::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().CompareTag("Player")) player_Triggered = true;
}

void RotateItself::OnTriggerExit(engine::Collider& other) {
    if (other.gameObject().CompareTag("Player")) player_Triggered = false;
}

void RotateItself::Turn() {
    const GameManager* gm = GameManager::Instance.get();
    if (!player || player_Triggered || !gm || !(gm->InCar || gm->InBike)) return;
    const glm::vec3 here = transform().position();
    glm::vec3 at = player->transform().position();
    // Levelling the target with the head makes it turn about the vertical only, without tilting up
    // or down.
    at.y = here.y;
    // A target straight above or below collapses onto the head after levelling and gives no
    // direction to look in.
    if (glm::distance(at, here) < 1e-4f) return;
    transform().LookAt(at);
}

void RotateItself::TargetPlayer() {
    const GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->CharacterCamera) return;
    // When the camera has no parent, the player found earlier is kept.
    if (engine::Transform* parent = gm->CharacterCamera->transform().parent()) player = &parent->gameObject();
}

}  // namespace game
