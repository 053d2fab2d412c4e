/*
 * Turns a press of the NOS button into a timed hold of the touch controls and watches the pedals
 * for an empty tank. NosPress spends a bottle and presses the controls; Update, polling the car's
 * nitrous, releases them and later gives the button back. The two share `boosting_` and
 * `throttleByBoost_`, which record what has to be undone.
 */
#include "vehicles/car_controls_extension.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "core/noshandler.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"

namespace game {

namespace {

constexpr float kBoostThrottleReserve = 5.f;
constexpr float kBoostEndReserve = 5.f;
constexpr float kButtonBackReserve = 80.f;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

// Null on foot, in another kind of vehicle, or when the current vehicle has no CarController; both
// callers then do nothing for the car.
engine::CarController* PlayerCar(const GameManager& gm) {
    if (!gm.InCar || !gm.CurrentVehicle) return nullptr;
    return gm.CurrentVehicle->GetComponent<engine::CarController>();
}

void SetNosButtonInteractable(const GameManager& gm, bool interactable) {
    if (!gm.NOSBtn) return;
    if (auto* button = gm.NOSBtn->GetComponent<engine::Button>()) button->interactable = interactable;
}

}  // namespace

GANGCITY_DESCRIBE(CarControlsExtension, engine::Behaviour) {
    t.Field("NosControl", &CarControlsExtension::NosControl)
        .Field("Throttle", &CarControlsExtension::Throttle)
        .Field("Brake", &CarControlsExtension::Brake)
        .Op("NosPress", &CarControlsExtension::NosPress);
}

void CarControlsExtension::NosPress() {
    GameManager* gm = GameManager::Instance.get();
    engine::CarController* car = gm ? PlayerCar(*gm) : nullptr;
    // A running boost blocks further presses, so one boost costs one bottle.
    if (!car || boosting_) return;
    const int bottles = Store().GetInt(keys::kNOS);
    if (bottles < 1 || car->fuelTank <= 0.f) return;
    boosting_ = true;
    if (NosControl) NosControl->PointerDown();
    if (Throttle) {
        if (car->nitrous >= kBoostThrottleReserve) {
            // Remembers who holds the throttle: if the player already did, the end of the boost
            // must not release it under their finger.
            throttleByBoost_ = !Throttle->pressed;
            Throttle->PointerDown();
        } else {
            throttleByBoost_ = false;
            Throttle->PointerUp();
        }
    }
    SetNosButtonInteractable(*gm, false);
    Store().SetInt(keys::kNOS, bottles - 1);
    // The counter on screen is kept apart from the stored count, so it is lowered separately and
    // held at 0.
    gm->NosCount = gm->NosCount > 0 ? gm->NosCount - 1 : 0;
    if (gm->NosCountTxt) gm->NosCountTxt->text = std::to_string(gm->NosCount);
    if (Noshandler* visual = Noshandler::instance.get()) visual->preesbtn();
}

void CarControlsExtension::Update() {
    GameManager* gm = GameManager::Instance.get();
    engine::CarController* car = gm ? PlayerCar(*gm) : nullptr;
    if (!car) {
        // Forgets the pedals while there is no car, so a pedal already held on entering one counts
        // as a new press.
        throttleWas_ = brakeWas_ = false;
        return;
    }
    if (boosting_ && car->nitrous <= kBoostEndReserve) {
        boosting_ = false;
        if (NosControl) NosControl->PointerUp();
        if (throttleByBoost_ && Throttle) Throttle->PointerUp();
        throttleByBoost_ = false;
        SetNosButtonInteractable(*gm, false);
        if (Store().GetInt(keys::kNOS) < 1 && gm->NosPurchaseBtn) gm->NosPurchaseBtn->SetActive(true);
        if (Noshandler* visual = Noshandler::instance.get()) visual->preesfalse();
    }
    // Between the two thresholds the button keeps its state. After a boost ends at 5 it stays
    // disabled at 60, for example, and comes back only above 80.
    if (!boosting_ && !(NosControl && NosControl->pressed) && car->nitrous > kButtonBackReserve)
        SetNosButtonInteractable(*gm, true);

    // A press of the throttle or the brake on an empty tank opens the fuel-end panel.
    const bool throttle = Throttle && Throttle->pressed && !throttleByBoost_;
    const bool brake = Brake && Brake->pressed;
    // Detects the moment of pressing, so holding a pedal does not reopen the panel every frame. A
    // throttle held by the boost is not counted.
    const bool pressed = (throttle && !throttleWas_) || (brake && !brakeWas_);
    throttleWas_ = throttle;
    brakeWas_ = brake;
    // A pedal held while the tank runs dry opens nothing; it takes a fresh press after that.
    if (pressed && car->fuelTank <= 0.f) gm->ONFuelEnd();
}

}  // namespace game
