/*
 * Takes a snapshot of what the in-game display shows, gathered from the game manager, the cash
 * counters and the player's equipped item. Without a game manager it returns the default values
 * with inPlay left unset. On-screen text takes precedence where it exists, and stored balances or
 * the raw timer fill in where it does not.
 */
#include "frontend/hud.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/game_manager.hpp"
#include "economy/cash_update.hpp"
#include "economy/datasaver.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/ui.hpp"

namespace game::frontend {

namespace {

// A missing text widget gives an empty string, which ReadHud takes as the cue to use the saved
// balance.
std::string TextOf(const engine::Ref<engine::Text>& t) { return t ? t->text : std::string(); }

}  // namespace

HudValues ReadHud(engine::Engine& engine) {
    HudValues h;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return h;
    h.inPlay = true;
    // The counters count towards a new balance; their text is what the player sees.
    if (auto* cash = engine.FindObjectOfType<CashUpdate>(true)) {
        h.coins = TextOf(cash->CashText);
        h.bounty = TextOf(cash->BountyText);
    }
    if (h.coins.empty()) h.coins = std::to_string(DATASAVER::instance().Coins());
    if (h.bounty.empty()) h.bounty = std::to_string(DATASAVER::instance().Bounty());
    h.nos = gm->NosCountTxt ? gm->NosCountTxt->text : std::to_string(gm->NosCount);
    if (gm->FillableHealth) {
        const engine::Slider& s = *gm->FillableHealth;
        const float range = s.maxValue - s.minValue;
        // A slider whose maximum does not exceed its minimum reads as 0 and avoids a division by
        // zero. A value of 25 on a 0 to 100 slider gives 0.25.
        h.health = range > 0 ? std::clamp((s.value - s.minValue) / range, 0.f, 1.f) : 0.f;
    }
    if (gm->Fuelbar) h.fuel = std::clamp(gm->Fuelbar->fillAmount, 0.f, 1.f);
    h.inVehicle = gm->InCar || gm->InBike || gm->InHeli || gm->InTank || gm->InBoat;
    // The absolute value makes reversing show as a positive speed.
    if (gm->InCar && gm->CurrentVehicle)
        if (auto* car = gm->CurrentVehicle->GetComponent<engine::CarController>()) h.speedKmh = std::fabs(car->speed());
    for (const auto& star : gm->Stars)
        if (star && star->gameObject().activeInHierarchy()) ++h.stars;
    if (gm->Character)
        if (auto* items = gm->Character->GetComponent<engine::ItemManager>()) {
            if (engine::WeaponItem* item = items->EquippedItem()) {
                // An item without a display name falls back to the name of its object.
                h.weapon = item->itemName.empty() ? item->gameObject().name : item->itemName;
                h.ammoInClip = item->isMelee ? 0 : item->ammoInClip;
                h.ammoReserve = item->isMelee ? 0 : item->reserveAmmo;
            } else {
                h.weapon = "Fists";
            }
        }
    if (gm->CountDownTimerToShow && gm->CountDownTimerToShow->activeInHierarchy()) {
        h.countdown = true;
        // Rounding up first shows 4.2 seconds as 5, where the format alone would round to 4.
        h.countdownText = gm->AdLoadingTimeText && !gm->AdLoadingTimeText->text.empty()
                              ? gm->AdLoadingTimeText->text
                              : fmt::format("{:.0f}", std::ceil(gm->timeRemaining));
    }
    return h;
}

}  // namespace game::frontend
