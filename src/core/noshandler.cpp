/*
 * Keeps the nitrous reserve of the player's car and switches the boost visuals with it. The button
 * methods only set or clear ispressing; Update then moves currentNitrous, chooses the visuals and
 * writes the stock saved under keys::kNitro. Nothing changes while the player is outside a car,
 * and both draining and refilling need a stock above 0.
 */
#include "core/noshandler.hpp"

#include <algorithm>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/camera_effects.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

namespace {

constexpr float kCalmFovMin = 45.f;
constexpr float kCalmFovMax = 48.f;
constexpr float kBoostFov = 76.f;
constexpr int kReleasedStay = 100;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

}  // namespace

engine::Ref<Noshandler> Noshandler::instance;

GANGCITY_DESCRIBE(Noshandler, engine::Behaviour) {
    t.Field("maxNitrous", &Noshandler::maxNitrous)
        .Field("nitrousRegenRate", &Noshandler::nitrousRegenRate)
        .Field("nitrousConsumptionRate", &Noshandler::nitrousConsumptionRate)
        .Field("currentNitrous", &Noshandler::currentNitrous)
        .Field("ispressing", &Noshandler::ispressing)
        .Field("stay", &Noshandler::stay)
        .Field("maxSpeed", &Noshandler::maxSpeed)
        .Field("windeffect", &Noshandler::windeffect)
        .Field("maincam", &Noshandler::maincam)
        .Op("preesbtn", &Noshandler::preesbtn)
        .Op("preesfalse", &Noshandler::preesfalse);
}

void Noshandler::Start() {
    // Only a missing entry is set to 1; a saved 0 stays 0.
    if (!Store().HasKey(keys::kNitro)) Store().SetInt(keys::kNitro, 1);
    instance = this;
    currentNitrous = maxNitrous;
}

void Noshandler::OnDestroy() {
    // A newer instance may have taken over the static reference by now, and it must not be cleared
    // by the old one.
    if (instance == this) instance = nullptr;
}

void Noshandler::ShowBoost(bool on) {
    if (windeffect) windeffect->SetActive(on);
    if (maincam)
        if (auto* blur = maincam->GetComponentInChildren<engine::MotionBlur>(true)) blur->SetEnabled(on);
    if (cam) {
        // Equal limits pin the view at 76 during the boost, while the calm limits let it move
        // between 45 and 48.
        cam->minimumFOV = on ? kBoostFov : kCalmFovMin;
        cam->maximumFOV = on ? kBoostFov : kCalmFovMax;
    }
}

void Noshandler::Update() {
    const GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->InCar) return;
    const float dt = engine::Time::deltaTime();
    const int nitro = Store().GetInt(keys::kNitro);
    if (!ispressing && currentNitrous < maxNitrous && nitro > 0)
        currentNitrous = std::clamp(currentNitrous + nitrousRegenRate * dt, 0.f, maxNitrous);
    // With the default values a full reserve of 100 lasts 5 seconds at 20 per second; a frame of
    // 0.02 s takes 0.4. The clamp stops the last step at exactly 0, which the test below relies
    // on.
    if (ispressing && currentNitrous > 0.f && nitro > 0)
        currentNitrous = std::clamp(currentNitrous - nitrousConsumptionRate * dt, 0.f, maxNitrous);
    // The stock falls by one in every frame without the boost (and when the reserve runs dry); it never
    // goes below 0.
    const auto lowerStock = [nitro] {
        if (nitro > 0) Store().SetInt(keys::kNitro, nitro - 1);
    };
    // An empty reserve releases the button by itself, and preesbtn refuses a new press until
    // something has been refilled.
    if (currentNitrous <= 0.f) {
        ispressing = false;
        ShowBoost(false);
        lowerStock();
    } else if (ispressing) {
        ShowBoost(true);
    } else {
        ShowBoost(false);
        lowerStock();
    }
}

void Noshandler::preesbtn() {
    if (currentNitrous > 0.f) ispressing = true;
}

void Noshandler::preesfalse() {
    ispressing = false;
    stay = kReleasedStay;
}

}  // namespace game
