#pragma once

#include <glm/glm.hpp>

#include <array>
#include <map>
#include <string>

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// A camera: what the front end renders from and what visibility tests ask. Perspective, looking along
/// its object's forward axis.
class Camera : public Behaviour {
    GANGCITY_TYPE(Camera)
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    /// Per-layer culling distances; 0 means the far clip plane.
    std::array<float, 32> layerCullDistances{};
    int cullingMask = ~0;
    int depth = 0;

    /// Width over height; from the device screen unless set.
    [[nodiscard]] float aspect() const;
    void SetAspect(float a) { aspect_ = a; }

    /// True when `point` (world) lies inside the view volume.
    [[nodiscard]] bool IsVisible(glm::vec3 point) const;
    /// True when any part of the box (world centre and half extents, axis aligned) lies inside it.
    [[nodiscard]] bool IsVisible(glm::vec3 center, glm::vec3 halfExtents) const;
    /// True when `point` on `layer` is within that layer's culling distance and in view.
    [[nodiscard]] bool IsVisibleOnLayer(glm::vec3 point, int layer) const;
    /// World point to viewport coordinates (x, y in 0..1 when on screen; z = distance along forward).
    [[nodiscard]] glm::vec3 WorldToViewportPoint(glm::vec3 point) const;

    /// The main camera: the enabled camera of highest depth on an object tagged "MainCamera", or the first
    /// enabled camera.
    static Camera* main();

private:
    float aspect_ = 0.f;
};

/// Animation state parameters the rules set; the front end plays them.
class Animator : public Behaviour {
    GANGCITY_TYPE(Animator)
    float speed = 1.f;

    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    [[nodiscard]] bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    [[nodiscard]] float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value) { ints_[name] = value; }
    [[nodiscard]] int GetInteger(const std::string& name) const;
    /// Sets a trigger; it stays set until the animation consumes it (ResetTrigger or ConsumeTrigger).
    void SetTrigger(const std::string& name) { ++triggers_[name]; }
    void ResetTrigger(const std::string& name) { triggers_.erase(name); }
    /// Times `name` was set since it was last consumed.
    [[nodiscard]] int TriggerCount(const std::string& name) const;
    bool ConsumeTrigger(const std::string& name);
    /// Plays a state by name.
    void Play(const std::string& state) { state_ = state; }
    [[nodiscard]] const std::string& state() const { return state_; }

private:
    std::map<std::string, bool> bools_;
    std::map<std::string, float> floats_;
    std::map<std::string, int> ints_;
    std::map<std::string, int> triggers_;
    std::string state_;
};

/// A particle effect: playing or not, with a count of how often it was started.
class ParticleSystem : public Behaviour {
    GANGCITY_TYPE(ParticleSystem)
    bool playOnAwake = true;
    bool loop = true;
    float duration = 1.f;

    void Play();
    void Stop();
    [[nodiscard]] bool isPlaying() const { return playing_; }
    [[nodiscard]] int playCount() const { return playCount_; }

    void OnEnable() override;
    void OnDisable() override { playing_ = false; }
    void Update() override;

private:
    bool playing_ = false;
    float elapsed_ = 0.f;
    int playCount_ = 0;
};

/// Surface properties of a renderer: named colours, textures and floats, and emission.
struct Material {
    std::string name;
    glm::vec4 color{1.f};
    std::map<std::string, glm::vec4> colors;
    std::map<std::string, std::string> textures;
    std::map<std::string, float> floats;
    bool emissionEnabled = false;
    glm::vec4 emissionColor{0.f};

    void SetColor(const std::string& property, glm::vec4 c) { colors[property] = c; }
    [[nodiscard]] glm::vec4 GetColor(const std::string& property) const;
    void SetTexture(const std::string& property, const std::string& texture) { textures[property] = texture; }
    void SetFloat(const std::string& property, float v) { floats[property] = v; }
    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
};

/// Draws its object with a material; `enabled` hides it.
class Renderer : public Behaviour {
    GANGCITY_TYPE(Renderer)
    Material material;
    glm::vec3 boundsHalfExtents{1.f};
    bool shadowCasting = true;
    /// Whether any camera currently sees it (the front end, or tests, set it).
    [[nodiscard]] bool isVisible() const;
};

/// Scene-wide render settings of the running engine (each engine starts with fog off).
struct RenderSettings {
    [[nodiscard]] static bool fog();
    static void SetFog(bool on);
};

/// A light.
class Light : public Behaviour {
    GANGCITY_TYPE(Light)
    enum class Kind { Directional, Point, Spot };
    Kind kind = Kind::Directional;
    glm::vec4 color{1.f};
    float intensity = 1.f;
    float range = 10.f;
    bool shadows = false;
};

}  // namespace engine
