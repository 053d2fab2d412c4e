#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace engine {

/// A full-screen fade drawn over one camera's view: `FadeOut` covers the view with `fadeColor` over
/// `fadeDuration` seconds and keeps it covered; `FadeIn` (or `EndFade`) clears it again over the same
/// time, starting from however far the fade had got. The front end draws a quad of `fadeColor` with
/// `alpha()` over the target camera.
///
/// Counts real time by default, so a fade runs on while a panel holds the time scale at 0.
class CameraFade : public Behaviour {
    GANGCITY_TYPE(CameraFade)
    /// The camera the fade covers; without one it covers the main camera.
    Ref<Camera> targetCamera;
    /// Seconds from clear to fully covered (and back). 0 or less switches at once.
    float fadeDuration = 2.f;
    glm::vec4 fadeColor{0.f, 0.f, 0.f, 1.f};
    /// Count unscaled real time (true) or scaled game time (false).
    bool useRealTime = true;

    /// Points the fade at `camera` (null: the main camera). The current alpha is kept.
    void SetTargetCamera(Camera* camera);
    /// Starts covering the view; it stays covered until FadeIn or EndFade.
    void FadeOut();
    /// Starts clearing the view.
    void FadeIn();
    /// Ends the full-screen fade: the same as FadeIn.
    void EndFade() { FadeIn(); }
    /// Covers or clears at once, without a transition.
    void SetCovered(bool covered);

    /// 0 (clear) to 1 (fully covered).
    [[nodiscard]] float alpha() const { return alpha_; }
    /// True while the alpha is still moving towards its goal.
    [[nodiscard]] bool isFading() const { return alpha_ != goal_; }
    /// True when the fade draws over `camera` with a non-zero alpha.
    [[nodiscard]] bool IsCovering(const Camera& camera) const;

    void Update() override;

private:
    float alpha_ = 0.f;
    float goal_ = 0.f;
};

/// Blurs the view of the camera on its object with its motion: the blur grows with the camera's speed
/// (and turn rate) up to `intensity`. While disabled there is no blur. The front end reads `currentBlur()`.
class MotionBlur : public Behaviour {
    GANGCITY_TYPE(MotionBlur)
    /// Blur at or above the full speed, 0 to 1.
    float intensity = 0.6f;
    /// Camera speed (m/s) at which the blur reaches `intensity`.
    float fullBlurSpeed = 40.f;
    /// Turn rate (degrees per second) at which the blur reaches `intensity`.
    float fullBlurTurnRate = 360.f;

    /// The blur of the last frame, 0 to `intensity`; 0 while disabled.
    [[nodiscard]] float currentBlur() const { return IsRunning() ? blur_ : 0.f; }

    void OnEnable() override;
    void OnDisable() override { blur_ = 0.f; }
    void LateUpdate() override;

private:
    glm::vec3 lastPosition_{0.f};
    glm::quat lastRotation_{1.f, 0.f, 0.f, 0.f};
    bool primed_ = false;
    float blur_ = 0.f;
};

/// The post-processing stack of the camera on its object (bloom, vignette, exposure, anti-aliasing).
/// The rules only switch it on and off with its enabled flag; the front end applies the settings of an
/// active stack.
class PostProcessing : public Behaviour {
    GANGCITY_TYPE(PostProcessing)
    bool bloom = true;
    float bloomIntensity = 0.5f;
    bool vignette = true;
    float vignetteIntensity = 0.25f;
    /// Exposure compensation in stops.
    float exposure = 0.f;
    bool antialiasing = true;

    /// True while the stack applies: enabled and its object active in hierarchy.
    [[nodiscard]] bool isActive() const { return IsRunning(); }
    /// The active stack on `camera`'s object, or null.
    [[nodiscard]] static PostProcessing* ActiveOn(const Camera& camera);
    /// Enables or disables every stack on `root` and its descendants (inactive ones included).
    static void SetEnabledInChildren(GameObject& root, bool enabled);
};

}  // namespace engine
