/*
 * Runs the parachute as a two-state glide, open or closed, on top of the character controller.
 * RequestOpen checks the conditions and Open hands the sinking over to the controller through
 * BeginGlide; from then on Update turns the character and moves it forward. Landing, death, a lost
 * controller, an immediate exit and disabling all go through Close, which undoes what Open set up.
 * The hooks run after the state has changed, so their listeners already see the new IsOpen.
 */
#include "platform/kit/character/parachute_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/combat.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace engine {

GANGCITY_DESCRIBE(ParachuteController, Behaviour) {
    t.Field("controller", &ParachuteController::controller)
        .Field("parachute", &ParachuteController::parachute)
        .Field("minOpenHeight", &ParachuteController::minOpenHeight)
        .Field("glideSpeed", &ParachuteController::glideSpeed)
        .Field("fallSpeed", &ParachuteController::fallSpeed)
        .Field("pitchBackDrag", &ParachuteController::pitchBackDrag)
        .Field("glideAcceleration", &ParachuteController::glideAcceleration)
        .Field("turnSpeed", &ParachuteController::turnSpeed)
        .Op("RequestOpen", &ParachuteController::RequestOpen)
        .Op("ExitImmediately", &ParachuteController::ExitImmediately)
        .Op("SetPitchBackDrag", &ParachuteController::SetPitchBackDrag)
        .Op("IsOpen", &ParachuteController::IsOpen)
        .Op("ForwardSpeed", &ParachuteController::ForwardSpeed);
}

void ParachuteController::Awake() {
    if (!controller) controller = gameObject().GetComponentInParent<ThirdPersonController>();
    // The `open_` test keeps the canopy visible if the parachute was opened before this ran.
    if (GameObject* canopy = parachute.get(); canopy && !open_) canopy->SetActive(false);
}

void ParachuteController::Start() {
    // Scenes may wire the canopy after the add-on woke.
    if (GameObject* canopy = parachute.get(); canopy && !open_) canopy->SetActive(false);
}

bool ParachuteController::RequestOpen() {
    ThirdPersonController* c = controller.get();
    bool opened = false;
    if (!c)
        Log::Error("ParachuteController on '{}': no character to carry", gameObject().name);
    else if (!open_ && !c->IsDead() && c->GroundDistance() >= minOpenHeight)
        opened = true;
    // Opening comes before the hook, so `onOpened` is raised before `onOpenRequest`. A refused
    // request still reaches the hook, with false.
    if (opened) Open();
    OnOpenRequested(opened);
    return opened;
}

void ParachuteController::ExitImmediately() {
    // Only the closing depends on the state; the hook runs even when nothing was open.
    if (open_) Close();
    OnParachuteLeft(false);
}

void ParachuteController::OnDisable() {
    // Disabling in mid-air must end the glide on the controller as well. Unlike ExitImmediately,
    // this stays silent when the parachute was closed.
    if (open_) {
        Close();
        OnParachuteLeft(false);
    }
}

void ParachuteController::Open() {
    // Not tested for null here: RequestOpen, the only caller, has already done so.
    ThirdPersonController* c = controller.get();
    open_ = true;
    // The glide starts at full speed rather than building up to it.
    forwardSpeed_ = std::max(0.f, glideSpeed);
    c->SetKinematic(false);
    c->BeginGlide(fallSpeed);
    if (GameObject* canopy = parachute.get()) canopy->SetActive(true);
    if (Animator* a = c->gameObject().GetComponentInChildren<Animator>(true)) a->SetBool("Parachute", true);
    onOpened.Raise();
}

void ParachuteController::Close() {
    open_ = false;
    forwardSpeed_ = 0.f;
    // The controller may be gone by now; the canopy is hidden all the same.
    if (ThirdPersonController* c = controller.get()) {
        c->EndGlide();
        if (Animator* a = c->gameObject().GetComponentInChildren<Animator>(true)) a->SetBool("Parachute", false);
    }
    if (GameObject* canopy = parachute.get()) canopy->SetActive(false);
}

void ParachuteController::OnOpenRequested(bool) {
    onOpenRequest.Raise();
}

void ParachuteController::OnParachuteLeft(bool) {
    onClosed.Raise();
}

void ParachuteController::Update() {
    if (!open_) return;
    ThirdPersonController* c = controller.get();
    if (!c || c->IsDead() || c->IsGrounded()) {
        // A character that is dead but on the ground also counts as landed.
        const bool landed = c && c->IsGrounded();
        Close();
        OnParachuteLeft(landed);
        return;
    }
    const float dt = Time::deltaTime();
    if (dt <= 0.f) return;
    // Without control both inputs read as zero, so the character glides straight on and regains
    // its speed.
    const float steer = c->controlEnabled ? std::clamp(c->inputHorizontal, -1.f, 1.f) : 0.f;
    const float pull = c->controlEnabled ? std::clamp(-c->inputVertical, 0.f, 1.f) : 0.f;
    // With the default values, half a pull for 0.5 s slows 9 m/s to 8.5 (2 * 0.5 * 0.5). Letting
    // go for 0.5 s would add 1.5, but the speed stops at `glideSpeed`, 9. Braking ends at 0 and
    // never turns into flying backwards.
    if (pull > 0.f)
        forwardSpeed_ = std::max(0.f, forwardSpeed_ - std::max(0.f, pitchBackDrag) * pull * dt);
    else
        forwardSpeed_ = std::min(std::max(0.f, glideSpeed), forwardSpeed_ + std::max(0.f, glideAcceleration) * dt);
    Transform& t = c->transform();
    if (steer != 0.f) {
        const float yaw = combat::YawOf(t.forward()) + steer * turnSpeed * dt;
        // The rotation is rebuilt from the heading alone, which drops any tilt the character had.
        // Full input at 90 degrees per second turns it 9 degrees in 0.1 s.
        t.SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0.f, 1.f, 0.f)));
    }
    // Read after the turn, so the step already follows the new heading. The height is removed
    // because the sinking belongs to the controller's glide.
    glm::vec3 ahead = t.forward();
    ahead.y = 0.f;
    if (glm::length(ahead) > 1e-4f) t.Translate(glm::normalize(ahead) * forwardSpeed_ * dt);
}

}  // namespace engine
