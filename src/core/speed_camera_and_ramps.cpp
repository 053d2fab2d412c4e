/*
 * Holds the triggers for speed cameras, ramp challenges and gold pickups. Each reacts only to a
 * collider tagged "Player" and passes its result to the shared GameManager, through its panels,
 * its index fields or a call. The speed camera and the ramp end report after a delay, so they keep
 * what they need in members until the delayed call runs. Onetime keeps a trigger from firing again
 * until it is re-armed, by a timer for the camera and by leaving the trigger for the ramps.
 */
#include "core/speed_camera_and_ramps.hpp"

#include <cmath>

#include "core/game_manager.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game {

namespace {

constexpr float kRearmDelay = 3.f;
constexpr float kReportDelay = 0.35f;
// A car's speed is shown and judged in the camera's units: km/h times this factor.
constexpr double kCarSpeedFactor = 1.645;
constexpr float kEndDelay = 2.5f;
constexpr float kOfferDrag = 10.f;
constexpr float kDrivingDrag = 0.01f;
constexpr float kArrivedDrag = 5.f;

using vehicle::SetDrag;

/// Nearest whole number, halves to the even neighbour.
int RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

// ---- speed camera ----

GANGCITY_DESCRIBE(CheckSpeed, engine::Behaviour) {
    t.Field("ReqSpeed", &CheckSpeed::ReqSpeed)
        .Field("Reward", &CheckSpeed::Reward)
        .Op("Callpanel", &CheckSpeed::Callpanel)
        .Op("SpeedLowCall", &CheckSpeed::SpeedLowCall)
        .Op("AllowAgain", &CheckSpeed::AllowAgain)
        .Op("CapturedSpeed", &CheckSpeed::CapturedSpeed)
        .Op("Armed", &CheckSpeed::Armed);
}

void CheckSpeed::OnTriggerEnter(engine::Collider& other) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || Onetime || !other.gameObject().CompareTag("Player")) return;
    // Shared by the car and bike branches. The report comes 0.35 s after the flash, and as the
    // delayed call takes no arguments, the rounded speed waits in a. AllowAgain re-arms the camera
    // after 3 s whether or not the speed was enough.
    auto capture = [&](bool fastEnough, float shown) {
        if (gm->ScreenShotFlash) gm->ScreenShotFlash->SetActive(true);
        Invoke(&CheckSpeed::AllowAgain, kRearmDelay);
        if (fastEnough) {
            a = RoundHalfEven(shown);
            Invoke(&CheckSpeed::Callpanel, kReportDelay);
        } else {
            Invoke(&CheckSpeed::SpeedLowCall, kReportDelay);
        }
        Onetime = true;
    };
    if (gm->InCar)
        if (const auto* car = other.gameObject().GetComponent<engine::CarController>()) {
            // A car at 100 km/h counts as 164.5. The unrounded value is judged, so it passes a
            // limit of 164 and fails 165; the panel then shows 164, because halves round to the
            // even number.
            const double v = static_cast<double>(car->speed()) * kCarSpeedFactor;
            capture(v >= ReqSpeed, static_cast<float>(v));
        }
    if (gm->InBike)
        if (const auto* bike = other.gameObject().GetComponent<engine::BikeControl>()) {
            // The bike's speed is used without the car factor, so 100 is judged and shown as 100.
            const float v = bike->speed();
            capture(v >= static_cast<float>(ReqSpeed), v);
        }
}

void CheckSpeed::AllowAgain() { Onetime = false; }

void CheckSpeed::SpeedLowCall() {
    if (GameManager* gm = GameManager::Instance.get()) gm->OnSpeedLess(ReqSpeed);
}

void CheckSpeed::Callpanel() {
    if (GameManager* gm = GameManager::Instance.get())
        gm->CaptureSpeedShow(static_cast<float>(a), static_cast<float>(ReqSpeed), Reward);
}

// ---- ramp challenge start and end ----

GANGCITY_DESCRIBE(StartRampLevel, engine::Behaviour) {
    t.Field("RampNo", &StartRampLevel::RampNo).Field("Onetime", &StartRampLevel::Onetime).Field("SP", &StartRampLevel::SP);
}

void StartRampLevel::OnTriggerEnter(engine::Collider& other) {
    GameManager* gm = GameManager::Instance.get();
    // Only the vehicle the player drives or rides is tagged "Player": a passing car or a body collider
    // of the player's own car offers nothing.
    if (!gm || !other.gameObject().CompareTag("Player")) return;
    // A car is offered the challenge once until it leaves the trigger. A bike ignores Onetime and
    // is held back only by an open panel, which this method itself marks through OtherPanelactive.
    if (!((!Onetime && gm->InCar) || (gm->InBike && !gm->OtherPanelactive))) return;
    if (gm->StartRampLevelPanel) gm->StartRampLevelPanel->SetActive(true);
    gm->OtherPanelactive = true;
    gm->RampIndex = RampNo;
    // Remembered so that OnTriggerExit can lower the drag of the same object that was slowed here,
    // from 10 back to 0.01.
    Other = &other.gameObject();
    SetDrag(&other.gameObject(), kOfferDrag);
    Onetime = true;
}

void StartRampLevel::OnTriggerExit(engine::Collider& other) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !other.gameObject().CompareTag("Player") || !(gm->InCar || gm->InBike)) return;
    if (gm->StartRampLevelPanel) gm->StartRampLevelPanel->SetActive(false);
    gm->OtherPanelactive = false;
    SetDrag(Other.get(), kDrivingDrag);
    gm->RampIndex = 0;
    Onetime = false;
}

GANGCITY_DESCRIBE(EndRampLevel, engine::Behaviour) {
    t.Field("RampNo", &EndRampLevel::RampNo).Op("ActivePanel", &EndRampLevel::ActivePanel);
}

void EndRampLevel::OnTriggerEnter(engine::Collider& other) {
    // Later colliders of the same arrival are ignored, so the panel is not scheduled again until a
    // player collider leaves.
    if (Onetime || !other.gameObject().CompareTag("Player")) return;
    Other = &other.gameObject();
    Invoke(&EndRampLevel::ActivePanel, kEndDelay);
    Onetime = true;
}

void EndRampLevel::OnTriggerExit(engine::Collider& other) {
    if (other.gameObject().CompareTag("Player")) Onetime = false;
}

void EndRampLevel::ActivePanel() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    SetDrag(Other.get(), kArrivedDrag);
    // A RampNo outside the list, or an empty slot in it, skips only the hiding of the end point;
    // the challenge still completes.
    if (RampNo >= 0 && RampNo < static_cast<int>(gm->RampLevelEndPoints.size()))
        if (const auto& point = gm->RampLevelEndPoints[static_cast<std::size_t>(RampNo)]) point->SetActive(false);
    gm->RampCmpltd = true;
    // A time-out that ran first reset the challenge index: the success is this end's challenge.
    gm->RampIndex = RampNo;
    // RampCmpltd and RampIndex must be set before this call, and the index goes back to 0 only
    // after it.
    gm->OnCompleteRampLevel();
    gm->RampIndex = 0;
}

GANGCITY_DESCRIBE(RampLevelManager, engine::Behaviour) { t.Field("Cash", &RampLevelManager::Cash); }

// ---- gold ----

GANGCITY_DESCRIBE(TriggerGold, engine::Behaviour) { t.Field("Index", &TriggerGold::Index); }

void TriggerGold::OnTriggerEnter(engine::Collider& other) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !other.gameObject().CompareTag("Player")) return;
    SetDrag(&other.gameObject(), kOfferDrag);
    // An open panel is left as it is, but GoldIndex is still updated, so the latest gold touched
    // is the one that counts.
    if (gm->GoldPickPanel && !gm->GoldPickPanel->activeSelf()) gm->GoldPickPanel->SetActive(true);
    gm->GoldIndex = Index;
}

}  // namespace game
