/*
 * Keeps a camera rig on an orbit around its target. The heading and pitch are the whole state of
 * the orbit: Look and the automatic swing only change these angles, and Place turns them into a
 * position and rotation. Look therefore shows at the next LateUpdate, while SnapBehind places the
 * rig itself.
 */
#include "platform/kit/character/third_person_camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/combat.hpp"
#include "platform/render.hpp"

namespace engine {

GANGCITY_DESCRIBE(ThirdPersonCamera, Behaviour) {
    t.Field("target", &ThirdPersonCamera::target)
        .Field("distance", &ThirdPersonCamera::distance)
        .Field("height", &ThirdPersonCamera::height)
        .Field("yaw", &ThirdPersonCamera::yaw)
        .Field("pitch", &ThirdPersonCamera::pitch)
        .Field("minPitch", &ThirdPersonCamera::minPitch)
        .Field("maxPitch", &ThirdPersonCamera::maxPitch)
        .Field("lookSensitivity", &ThirdPersonCamera::lookSensitivity)
        .Field("autoBehind", &ThirdPersonCamera::autoBehind)
        .Field("autoBehindSpeed", &ThirdPersonCamera::autoBehindSpeed)
        .Op("Look", &ThirdPersonCamera::Look)
        .Op("SetAutoBehind", &ThirdPersonCamera::SetAutoBehind)
        .Op("SnapBehind", &ThirdPersonCamera::SnapBehind);
}

namespace {

// The signed difference b - a folded into (-180, 180].
float DeltaAngle(float a, float b) {
    // fmod leaves a value between -360 and 360, so one fold is enough. From 170 to -170 the raw
    // -340 becomes 20, and the swing takes the short way across 180.
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}

}  // namespace

void ThirdPersonCamera::Look(float dx, float dy) {
    yaw = std::fmod(yaw + dx * lookSensitivity, 360.f);
    pitch = std::clamp(pitch + dy * lookSensitivity, minPitch, maxPitch);
}

void ThirdPersonCamera::SnapBehind() {
    if (GameObject* t = target.get()) yaw = combat::YawOf(t->transform().forward(), yaw);
    Place();
}

Camera* ThirdPersonCamera::camera() const {
    return gameObject().GetComponentInChildren<Camera>(true);
}

glm::vec3 ThirdPersonCamera::flatForward() const {
    return combat::DirectionOfYaw(yaw);
}

void ThirdPersonCamera::LateUpdate() {
    GameObject* t = target.get();
    // An inactive target freezes the rig here, though SnapBehind still places it.
    if (!t || !t->activeInHierarchy()) return;
    if (autoBehind) {
        const float wanted = combat::YawOf(t->transform().forward(), yaw);
        const float step = std::max(0.f, autoBehindSpeed) * Time::deltaTime();
        const float d = DeltaAngle(yaw, wanted);
        // The last step lands exactly on the wanted heading instead of swinging past it. At 180
        // degrees per second and 0.02 s a frame, a 20 degree gap takes five steps of 3.6 and then
        // the remaining 2.
        yaw = std::abs(d) <= step ? wanted : yaw + (d > 0.f ? step : -step);
    }
    Place();
}

void ThirdPersonCamera::Place() {
    GameObject* t = target.get();
    if (!t) return;
    // The pitch can be set directly as a field, so the limits are applied again here.
    pitch = std::clamp(pitch, minPitch, maxPitch);
    const glm::vec3 pivot = t->transform().position() + glm::vec3(0.f, height, 0.f);
    const float p = glm::radians(pitch);
    // At pitch 30 and distance 3.5 the rig sits about 3.03 m behind the pivot and 1.75 m above it.
    const glm::vec3 back = -combat::DirectionOfYaw(yaw) * std::cos(p) + glm::vec3(0.f, std::sin(p), 0.f);
    Transform& rig = transform();
    rig.SetPosition(pivot + back * std::max(0.f, distance));
    // At distance 0 the rig sits on the pivot and has no direction to look in, so it keeps its
    // rotation.
    if (distance > 0.f) rig.LookAt(pivot);
}

}  // namespace engine
