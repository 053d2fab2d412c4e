/*
 * Runs a shop with a car tab and a gun tab: a tab click picks the category, an item click previews
 * one entry, and a buy click spends coins and records ownership. The two Checking flags carry the
 * category from the tab handlers to the later steps, so an item click before any tab click leaves
 * the buy and next buttons as they were. Both item clicks and purchases read ownership from the
 * preferences store, where 1 under the item's key means owned.
 */
#include "economy/store_handler.hpp"

#include "economy/currency.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

GANGCITY_DESCRIBE(StoreHandler, engine::Behaviour) {
    using S = StoreHandler;
    t.Field("SelectedCarIndex", &S::SelectedCarIndex)
        .Field("SelectedGunIndex", &S::SelectedGunIndex)
        .Field("CheckingCar", &S::CheckingCar)
        .Field("CheckingGun", &S::CheckingGun)
        .Field("Cars", &S::Cars)
        .Field("Guns", &S::Guns)
        .Op("OnClickCarSelection", &S::OnClickCarSelection)
        .Op("OnClickGunSelection", &S::OnClickGunSelection)
        .Op("OnClickCar", &S::OnClickCar)
        .Op("OnCLickGun", &S::OnCLickGun)
        .Op("OnBuy", &S::OnBuy);
}

namespace {

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// Passing -1 hides the whole list, because no index equals it.
void ShowOnly(const std::vector<engine::Ref<engine::GameObject>>& list, int shown) {
    for (std::size_t i = 0; i < list.size(); ++i) SetActive(list[i], static_cast<int>(i) == shown);
}

// An empty list rejects index 0 too, which is how OnBuy refuses an item when no prices are set.
bool InRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

}  // namespace

void StoreHandler::OnClickCarSelection() {
    // The tab handlers set the flags as a pair so that one category is active; CheckOwnership and
    // OnBuy test the car flag first.
    CheckingCar = true;
    CheckingGun = false;
    ShowOnly(Guns, -1);
    ShowOnly(SelectedGunGlow, -1);
    SetActive(CarSelectionSelectedImage, true);
    SetActive(CaraScroller, true);
    SetActive(GunSelectionSelectedImage, false);
    SetActive(GunScroller, false);
}

void StoreHandler::OnClickGunSelection() {
    CheckingGun = true;
    CheckingCar = false;
    ShowOnly(Cars, -1);
    ShowOnly(SelectedCarGlow, -1);
    SetActive(GunSelectionSelectedImage, true);
    SetActive(GunScroller, true);
    SetActive(CarSelectionSelectedImage, false);
    SetActive(CaraScroller, false);
    if (!Guns.empty()) SetActive(Guns.front(), true);
}

void StoreHandler::OnClickCar(int y) {
    if (!InRange(y, Cars.size())) {
        engine::Log::Error("StoreHandler: there is no car {} in the coin store", y);
        return;
    }
    SelectedCarIndex = y;
    SelectedGunIndex = 0;
    ShowOnly(Cars, y);
    ShowOnly(SelectedCarGlow, y);
    CheckOwnership();
}

void StoreHandler::OnCLickGun(int x) {
    if (!InRange(x, Guns.size())) {
        engine::Log::Error("StoreHandler: there is no gun {} in the coin store", x);
        return;
    }
    SelectedGunIndex = x;
    SelectedCarIndex = 0;
    ShowOnly(Guns, x);
    ShowOnly(SelectedGunGlow, x);
    CheckOwnership();
}

void StoreHandler::ShowBuy(bool buy) {
    SetActive(BuyBtn, buy);
    SetActive(NextBtn, !buy);
}

// A stored value other than 1 counts as not owned and brings up the buy button.
void StoreHandler::CheckOwnership() {
    if (CheckingCar) ShowBuy(Store().GetInt(keys::Indexed(keys::kCar, SelectedCarIndex)) != 1);
    else if (CheckingGun) ShowBuy(Store().GetInt(keys::Indexed(keys::kGun, SelectedGunIndex)) != 1);
}

void StoreHandler::OnBuy() {
    if (!CheckingCar && !CheckingGun) return;
    const bool car = CheckingCar;
    const int index = car ? SelectedCarIndex : SelectedGunIndex;
    const std::vector<int>& prices = car ? CarPrice : GunsPrice;
    // The price lists are separate from Cars and Guns, so an index that passed the click handler's
    // check can still lie past the last price.
    if (!InRange(index, prices.size())) {
        engine::Log::Error("StoreHandler: item {} of the coin store has no price", index);
        return;
    }
    const std::string key = keys::Indexed(car ? keys::kCar : keys::kGun, index);
    // An item owned already is not sold again.
    if (Store().GetInt(key) == 1) {
        ShowBuy(false);
        return;
    }
    const int price = prices[static_cast<std::size_t>(index)];
    // A negative price is refused because its negation below would pay the player: -50 would add
    // 50 coins. A price of 0 passes and gives the item away.
    if (price < 0 || DATASAVER::instance().Coins() < price) {
        ShowBuy(true);
        return;
    }
    currency::AddCoins(-static_cast<std::int64_t>(price));
    Store().SetInt(key, 1);
    ShowBuy(false);
}

}  // namespace game
