/*
 * Computes the values behind three camera effects and leaves the drawing to others. The fade calls
 * set a goal, and the per-frame update moves the alpha towards it. The blur compares the camera's
 * pose with that of the previous frame, after the frame's other updates have run. The
 * post-processing part finds an active stack on a camera or switches whole groups of stacks.
 */
#include "platform/kit/vehicles/camera_effects.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"

namespace engine {

GANGCITY_DESCRIBE(CameraFade, Behaviour) {
    t.Field("targetCamera", &CameraFade::targetCamera)
        .Field("fadeDuration", &CameraFade::fadeDuration)
        .Field("useRealTime", &CameraFade::useRealTime)
        .Op("FadeOut", &CameraFade::FadeOut)
        .Op("FadeIn", &CameraFade::FadeIn)
        .Op("EndFade", &CameraFade::EndFade)
        .Op("SetCovered", &CameraFade::SetCovered)
        .Op("alpha", &CameraFade::alpha)
        .Op("isFading", &CameraFade::isFading);
}

void CameraFade::SetTargetCamera(Camera* camera) {
    targetCamera = camera;
}

void CameraFade::FadeOut() {
    goal_ = 1.f;
}

void CameraFade::FadeIn() {
    goal_ = 0.f;
}

void CameraFade::SetCovered(bool covered) {
    // Goal and alpha change together, so no fade is left running and a half-finished one is
    // dropped.
    goal_ = covered ? 1.f : 0.f;
    alpha_ = goal_;
}

bool CameraFade::IsCovering(const Camera& camera) const {
    if (alpha_ <= 0.f || !IsRunning())
        return false;
    if (Camera* target = targetCamera.get())
        return target == &camera;
    return Camera::main() == &camera;
}

void CameraFade::Update() {
    if (alpha_ == goal_)
        return;
    const float dt = useRealTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (fadeDuration <= 0.f) {
        alpha_ = goal_;
        return;
    }
    const float step = dt / fadeDuration;
    // The min and max stop the alpha exactly on the goal, which the equality test above relies on
    // to end the fade. With a duration of 2 s, a frame of 0.05 s moves it by 0.025, so a full fade
    // takes about 40 such frames.
    alpha_ = goal_ > alpha_ ? std::min(goal_, alpha_ + step) : std::max(goal_, alpha_ - step);
}

GANGCITY_DESCRIBE(MotionBlur, Behaviour) {
    t.Field("intensity", &MotionBlur::intensity)
        .Field("fullBlurSpeed", &MotionBlur::fullBlurSpeed)
        .Field("fullBlurTurnRate", &MotionBlur::fullBlurTurnRate)
        .Op("currentBlur", &MotionBlur::currentBlur);
}

void MotionBlur::OnEnable() {
    primed_ = false;
    blur_ = 0.f;
}

void MotionBlur::LateUpdate() {
    const glm::vec3 position = transform().position();
    const glm::quat rotation = transform().rotation();
    const float dt = Time::deltaTime();
    if (!primed_ || dt <= 0.f) {
        // The first frame after enabling (and a stopped clock) has no motion to measure.
        if (!primed_)
            blur_ = 0.f;
        // The pose is stored even while the clock stands still, so a camera moved during a pause
        // does not show up as a jump afterwards. The last blur value is kept meanwhile.
        primed_ = true;
        lastPosition_ = position;
        lastRotation_ = rotation;
        return;
    }
    const float speed = glm::length(position - lastPosition_) / dt;
    const float turn = glm::degrees(glm::angle(glm::inverse(lastRotation_) * rotation)) / dt;
    const float bySpeed = fullBlurSpeed > 0.f ? speed / fullBlurSpeed : 0.f;
    const float byTurn = fullBlurTurnRate > 0.f ? turn / fullBlurTurnRate : 0.f;
    // The stronger of the two motions counts, not their sum. With the defaults, 20 m/s gives 0.5
    // and 90 degrees per second gives 0.25, so the blur is 0.6 * 0.5 = 0.3.
    blur_ = std::clamp(intensity, 0.f, 1.f) * std::clamp(std::max(bySpeed, byTurn), 0.f, 1.f);
    lastPosition_ = position;
    lastRotation_ = rotation;
}

GANGCITY_DESCRIBE(PostProcessing, Behaviour) {
    t.Field("bloom", &PostProcessing::bloom)
        .Field("bloomIntensity", &PostProcessing::bloomIntensity)
        .Field("vignette", &PostProcessing::vignette)
        .Field("vignetteIntensity", &PostProcessing::vignetteIntensity)
        .Field("exposure", &PostProcessing::exposure)
        .Field("antialiasing", &PostProcessing::antialiasing)
        .Op("isActive", &PostProcessing::isActive);
}

PostProcessing* PostProcessing::ActiveOn(const Camera& camera) {
    // With several active stacks on one object, the first in component order wins.
    for (PostProcessing* p : camera.gameObject().GetComponents<PostProcessing>())
        if (p->isActive())
            return p;
    return nullptr;
}

void PostProcessing::SetEnabledInChildren(GameObject& root, bool enabled) {
    for (PostProcessing* p : root.GetComponentsInChildren<PostProcessing>(true)) p->SetEnabled(enabled);
}

}  // namespace engine
