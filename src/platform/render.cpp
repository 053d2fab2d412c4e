/*
 * Holds the logic behind cameras, animator parameters, particle playback, materials, renderer
 * visibility and the fog switch, without drawing anything. Visibility questions end in
 * Camera::WorldToViewportPoint: the point test checks its result against the view, the box test
 * repeats the point test, and Renderer::isVisible asks the box test of the cameras in the current
 * engine. Particle systems keep their own clock, which Play resets and Update advances.
 */
#include "platform/render.hpp"

#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/per_engine.hpp"

namespace engine {

// These strings are the names scripts and tools look fields up by, so renaming one breaks those
// lookups even if the member keeps its name.
GANGCITY_DESCRIBE(Camera, Behaviour) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth);
}
GANGCITY_DESCRIBE(Animator, Behaviour) { t.Field("speed", &Animator::speed); }
GANGCITY_DESCRIBE(ParticleSystem, Behaviour) {
    t.Field("loop", &ParticleSystem::loop).Op("Play", &ParticleSystem::Play).Op("Stop", &ParticleSystem::Stop)
        .Op("isPlaying", &ParticleSystem::isPlaying);
}
GANGCITY_DESCRIBE(Renderer, Behaviour) { t.Field("shadowCasting", &Renderer::shadowCasting); }
GANGCITY_DESCRIBE(Light, Behaviour) {
    t.Field("intensity", &Light::intensity).Field("range", &Light::range).Field("shadows", &Light::shadows);
}

float Camera::aspect() const {
    // A positive aspect_ overrides the device. Otherwise a 1920 by 1080 screen gives about 1.78,
    // and a screen without height gives 1 instead of dividing by zero.
    if (aspect_ > 0.f) return aspect_;
    const DeviceSettings& d = Engine::Current().device();
    return d.screenHeight > 0 ? static_cast<float>(d.screenWidth) / static_cast<float>(d.screenHeight) : 1.f;
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 point) const {
    const glm::vec3 local = transform().InverseTransformPoint(point);
    const float z = local.z;
    // A point at or behind the camera would divide by zero or come out mirrored. The -1
    // coordinates lie outside the 0 to 1 view, so IsVisible rejects it.
    if (z <= 1e-6f) return {-1.f, -1.f, z};
    const float halfH = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float halfW = halfH * aspect();
    // The view centre maps to 0.5. With a 90 degree field of view and aspect 1, the local point
    // (1, 0, 2) has half extents of 2 at its depth and lands at x 0.75, y 0.5.
    return {0.5f + 0.5f * local.x / (z * halfW), 0.5f + 0.5f * local.y / (z * halfH), z};
}

bool Camera::IsVisible(glm::vec3 point) const {
    const glm::vec3 v = WorldToViewportPoint(point);
    return v.z >= nearClipPlane && v.z <= farClipPlane && v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f;
}

bool Camera::IsVisible(glm::vec3 center, glm::vec3 halfExtents) const {
    // Conservative: visible when the centre or any corner is in view, or the camera is inside the box.
    if (IsVisible(center)) return true;
    const glm::vec3 eye = transform().position();
    // The box is aligned with the world axes, so the camera is inside when its distance from the
    // centre fits the half extent on each axis.
    if (glm::all(glm::lessThanEqual(glm::abs(eye - center), halfExtents))) return true;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs, so the loop visits each corner once; i = 5
        // gives (+, -, +).
        const glm::vec3 s{(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f};
        if (IsVisible(center + s * halfExtents)) return true;
    }
    return false;
}

bool Camera::IsVisibleOnLayer(glm::vec3 point, int layer) const {
    // The range test must come first, since the layer is used as a shift count here and as an
    // array index below.
    if (layer < 0 || layer > 31 || !(cullingMask & (1 << layer))) return false;
    const float cull = layerCullDistances[static_cast<std::size_t>(layer)];
    // A cull distance of zero or less sets no limit. The distance is measured straight from the
    // camera, unlike the clip planes, which are compared with depth.
    if (cull > 0.f && glm::distance(point, transform().position()) > cull) return false;
    return IsVisible(point);
}

Camera* Camera::main() {
    Camera* best = nullptr;
    Camera* first = nullptr;
    for (Camera* c : Engine::Current().FindObjectsOfType<Camera>()) {
        if (!first) first = c;
        // The highest depth wins among tagged cameras, and a tie keeps the one found earlier.
        // Without a tagged camera the first one found is returned, or null if there is none.
        if (c->gameObject().CompareTag("MainCamera") && (!best || c->depth > best->depth)) best = c;
    }
    return best ? best : first;
}

bool Animator::GetBool(const std::string& name) const {
    // find leaves the map unchanged, so asking for an unknown name reads as false without creating
    // it. The getters below work the same way.
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}
float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}
int Animator::GetInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}
int Animator::TriggerCount(const std::string& name) const {
    auto it = triggers_.find(name);
    return it == triggers_.end() ? 0 : it->second;
}
bool Animator::ConsumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end()) return false;
    // Erasing the entry drops its whole count: a trigger counted three times is consumed by one
    // call, and TriggerCount then gives 0.
    triggers_.erase(it);
    return true;
}

// Calling this while already playing restarts the clock and still adds to playCount_.
void ParticleSystem::Play() {
    playing_ = true;
    elapsed_ = 0.f;
    ++playCount_;
}
void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::OnEnable() {
    // Runs on each enable, so enabling the object again also restarts playback.
    if (playOnAwake) Play();
}
void ParticleSystem::Update() {
    // A looping system skips the clock and plays until Stop.
    if (!playing_ || loop) return;
    elapsed_ += Time::deltaTime();
    if (elapsed_ >= duration) playing_ = false;
}

glm::vec4 Material::GetColor(const std::string& property) const {
    // A property without its own entry falls back to the main color.
    auto it = colors.find(property);
    return it == colors.end() ? color : it->second;
}
void Material::EnableKeyword(const std::string& keyword) {
    // Other keywords are ignored without an error.
    if (keyword == "_EMISSION") emissionEnabled = true;
}
void Material::DisableKeyword(const std::string& keyword) {
    if (keyword == "_EMISSION") emissionEnabled = false;
}

bool Renderer::isVisible() const {
    // Checked first, so a disabled or inactive object is never tested against the cameras.
    if (!enabled() || !gameObject().activeInHierarchy()) return false;
    for (Camera* c : Engine::Current().FindObjectsOfType<Camera>())
        if (c->IsVisible(transform().position(), boundsHalfExtents)) return true;
    return false;
}

namespace {
// Both fog functions use this object, so fog() reads what SetFog stored.
PerEngine<bool> gFog{false};
}  // namespace

bool RenderSettings::fog() { return gFog.get(); }

void RenderSettings::SetFog(bool on) { gFog = on; }

}  // namespace engine
