#pragma once

#include <vector>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The coin store: its own car and gun lists with a buy-then-next flow. Ownership is "Car" + i and
/// "Gun" + i in the store.
class StoreHandler : public engine::Behaviour {
    GANGCITY_TYPE(StoreHandler)
    using GO = engine::Ref<engine::GameObject>;

    std::vector<GO> Cars;
    std::vector<GO> Guns;
    std::vector<GO> SelectedCarGlow;
    std::vector<GO> SelectedGunGlow;
    std::vector<int> CarPrice;
    std::vector<int> GunsPrice;
    GO CarSelectionSelectedImage, GunSelectionSelectedImage;
    GO CaraScroller, GunScroller;
    GO BuyBtn, NextBtn;
    int SelectedCarIndex = 0;
    int SelectedGunIndex = 0;
    bool CheckingCar = false;
    bool CheckingGun = false;

    void OnClickCarSelection();
    void OnClickGunSelection();
    void OnClickCar(int y);
    void OnCLickGun(int x);
    void OnBuy();

private:
    void CheckOwnership();
    void ShowBuy(bool buy);
};

}  // namespace game
