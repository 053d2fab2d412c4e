/*
 * Hooks a point and drags the character to it, taking over its movement from the controller for
 * the length of the pull. ThrowRope looks for a surface, then for a tagged anchor, and hands the
 * point to ThrowRopeAt, which checks the conditions, spends a charge and starts the pull. Update
 * then moves the character frame by frame until it calls Release. External motion switched on by a
 * throw is switched off in Release, so each way of ending a pull has to go through it.
 */
#include "platform/kit/character/grappling_rope.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/third_person_camera.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/character/world_probe.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/store/prefs_store.hpp"

namespace engine {

GANGCITY_DESCRIBE(GrapplingRope, Behaviour) {
    // ThrowRopeAt is registered through its three-float form; the vector version is for C++
    // callers.
    t.Field("controller", &GrapplingRope::controller)
        .Field("ropeAmount", &GrapplingRope::ropeAmount)
        .Field("unlimitedRope", &GrapplingRope::unlimitedRope)
        .Field("maxDistance", &GrapplingRope::maxDistance)
        .Field("pullSpeed", &GrapplingRope::pullSpeed)
        .Field("arriveDistance", &GrapplingRope::arriveDistance)
        .Field("anchorTag", &GrapplingRope::anchorTag)
        .Field("aimAngle", &GrapplingRope::aimAngle)
        .Op("AddRope", &GrapplingRope::AddRope)
        .Op("ThrowRope", &GrapplingRope::ThrowRope)
        .Op("ThrowRopeAt", &GrapplingRope::ThrowRopeAtXYZ)
        .Op("Release", &GrapplingRope::Release)
        .Op("IsPulling", &GrapplingRope::IsPulling);
}

void GrapplingRope::Awake() {
    if (!controller) controller = gameObject().GetComponentInParent<ThirdPersonController>();
}

void GrapplingRope::OnEnable() {
    // The stored count replaces whatever the field held, and a store without the key gives 0.
    ropeAmount = Engine::Current().store().GetInt(kStoreKey, 0);
}

void GrapplingRope::OnDisable() {
    // Without this, disabling the rope in mid-pull would stop Update and leave the controller
    // under external motion.
    Release();
}

void GrapplingRope::Store() const {
    Engine::Current().store().SetInt(kStoreKey, ropeAmount);
}

void GrapplingRope::AddRope() {
    // The grant replaces the count and does not add to it: 1 charge left becomes 2, not 3.
    ropeAmount = kChargesPerGrant;
    Store();
}

GameObject* GrapplingRope::FindAnchor() const {
    const ThirdPersonController* c = controller.get();
    if (!c || anchorTag.empty()) return nullptr;
    const glm::vec3 from = c->transform().position();
    // The camera's heading wins over the body's, so the anchor is sought where the player looks
    // even if the character faces elsewhere.
    glm::vec3 aim = c->transform().forward();
    if (const ThirdPersonCamera* rig = c->cameraRig.get()) aim = rig->flatForward();
    aim.y = 0.f;
    if (glm::length(aim) < 1e-4f) return nullptr;
    aim = glm::normalize(aim);
    const float cosLimit = std::cos(glm::radians(std::clamp(aimAngle, 0.f, 180.f)));
    GameObject* best = nullptr;
    // Below any cosine, so the first anchor inside the angle is accepted.
    float bestCos = -2.f;
    for (GameObject* o : Engine::Current().activeScene().Objects()) {
        if (!o->activeInHierarchy() || o->tag != anchorTag || o->IsDestroyRequested()) continue;
        const glm::vec3 to = o->transform().position() - from;
        // Distance is measured in full 3D while the angle below is flat, so a high roof edge costs
        // reach but no aim.
        if (glm::length(to) > maxDistance) continue;
        const glm::vec3 flat(to.x, 0.f, to.z);
        // An anchor straight overhead is in line with any heading.
        const float cosine = glm::length(flat) < 1e-4f ? 1.f : glm::dot(glm::normalize(flat), aim);
        if (cosine < cosLimit - 1e-5f || cosine <= bestCos) continue;
        best = o;
        bestCos = cosine;
    }
    return best;
}

bool GrapplingRope::ThrowRope() {
    const ThirdPersonController* c = controller.get();
    if (c && world_probe::Available()) {
        // Aim as the player sees it: along the camera when there is one, else straight ahead from the chest.
        glm::vec3 origin = c->transform().position() + glm::vec3(0.f, c->capsuleHeight * 0.7f, 0.f);
        glm::vec3 aim = c->transform().forward();
        if (const ThirdPersonCamera* rig = c->cameraRig.get()) {
            origin = rig->transform().position();
            aim = rig->transform().forward();
        }
        // The ray may start at the camera, so its length grows by the camera's distance: 4 m away
        // with a maxDistance of 40 gives 44. The hit is then checked against 40 m from the
        // character itself.
        const float reach = maxDistance + glm::distance(origin, c->transform().position());
        if (const auto point = world_probe::SurfaceHit(origin, aim, reach, &c->gameObject());
            point && glm::distance(*point, c->transform().position()) <= maxDistance)
            return ThrowRopeAt(*point);
    }
    // Reached without a controller too; FindAnchor then returns null.
    GameObject* anchor = FindAnchor();
    if (!anchor) {
        Log::Info("GrapplingRope on '{}': nothing to hook within {} m", gameObject().name, maxDistance);
        return false;
    }
    return ThrowRopeAt(anchor->transform().position());
}

bool GrapplingRope::ThrowRopeAt(glm::vec3 point) {
    ThirdPersonController* c = controller.get();
    if (!c) {
        Log::Error("GrapplingRope on '{}': no character to pull", gameObject().name);
        return false;
    }
    // Every refusal comes before the charge is spent, so a failed throw costs nothing.
    if (pulling_ || c->IsDead() || !c->controlEnabled) return false;
    if (!unlimitedRope && ropeAmount <= 0) return false;
    if (glm::distance(c->transform().position(), point) > maxDistance) return false;
    if (!unlimitedRope) {
        --ropeAmount;
        // Stored at once, so the charge stays spent even if the pull is cut short.
        Store();
    }
    anchor_ = point;
    pulling_ = true;
    c->SetExternalMotion(true);
    c->FaceTowards(point);
    if (Animator* a = c->gameObject().GetComponentInChildren<Animator>(true)) a->SetTrigger("RopeThrow");
    return true;
}

void GrapplingRope::Release() {
    // Makes repeated calls harmless and leaves external motion alone when no throw switched it on.
    if (!pulling_) return;
    pulling_ = false;
    if (ThirdPersonController* c = controller.get()) c->SetExternalMotion(false);
}

void GrapplingRope::Update() {
    if (!pulling_) return;
    ThirdPersonController* c = controller.get();
    // The character can die or vanish during the pull. Release copes with a null controller and
    // still clears the flag.
    if (!c || c->IsDead()) {
        Release();
        return;
    }
    const float dt = Time::deltaTime();
    // While time stands still the pull waits and the rope stays hooked.
    if (dt <= 0.f) return;
    Transform& t = c->transform();
    const glm::vec3 to = anchor_ - t.position();
    const float left = glm::length(to);
    const float step = std::max(0.f, pullSpeed) * dt;
    // This frame's step is included so the character cannot overshoot. At 18 m/s and 1/60 s the
    // step is 0.3 m, so with an arriveDistance of 1 the pull ends from 1.3 m.
    if (left <= std::max(arriveDistance, 0.f) + step) {
        // Places the character exactly arriveDistance from the anchor; one that is already closer
        // stays where it is instead of being pushed back.
        const float stopShort = std::min(left, std::max(arriveDistance, 0.f));
        if (left > 1e-4f) t.SetPosition(anchor_ - to / left * stopShort);
        Release();
        return;
    }
    t.Translate(to / left * step);
}

}  // namespace engine
