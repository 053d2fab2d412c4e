#pragma once

#include <vector>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// The garage floor: its reflection follows the camera object it is given.
class FloorReflection : public engine::Behaviour {
    GANGCITY_TYPE(FloorReflection)
    engine::Ref<engine::GameObject> followed;
};

/// The garage shop: two lists, cars and guns, shown as models on the garage stage. A car is bought with
/// coins or unlocked by watching `VideoCout` rewarded advertisements; an owned car is delivered next to
/// the player; a car not owned can be taken for one drive after one advertisement. A gun is bought with
/// coins and equipped. Ownership lives in the store ("Vehicle" + i, "RewardCar" + i, "SelectedWeapon" + i).
class SelectionManager : public engine::Behaviour {
    GANGCITY_TYPE(SelectionManager)
    using GO = engine::Ref<engine::GameObject>;
    using ButtonRef = engine::Ref<engine::Button>;
    using TextRef = engine::Ref<engine::Text>;

    /// One car of the garage list.
    struct Vehicle {
        GO CarMould;
        int price = 0;
        bool isPurchased = false;
        int index = 0;
        int VideoCout = 0;
    };
    /// One gun of the garage list: position i is gun kind i + 1.
    struct Gun {
        GO GunMould;
        int price = 0;
        bool isPurchased = false;
        int index = 0;
    };

    /// The garage of the loaded gameplay scene.
    static engine::Ref<SelectionManager> instance;

    std::vector<Vehicle> vehicles;
    std::vector<Gun> guns;
    int currentcarIndex = 0;
    int currentgunindex = 0;
    /// What a delivered car is created from, one per car; its length bounds the ownership scan.
    std::vector<engine::PrefabRef> SpawnableCars;
    /// Gun models hidden when the car tab opens.
    std::vector<GO> Weapons;

    ButtonRef nextCarButton, previousCarButton, nextGunButton, previousGunButton;
    ButtonRef buyCarButton, buyGunButton, EquipWeaponBtn, SpawnCarBtn;
    GO WatchToUnlockBtn, oneTimeDrive;
    TextRef WatchToUnlockCount, CarPrice, GunPrice;
    GO CarPanel, GunPanel, carslctd, gunslctd;
    GO SelectionButtons, GunSelectionBtns, CarClickBtn, GunClickBtn, BackBtn;
    GO transformToInstantiateProduct, transformToInstantiateProductHeli, realPlayer;
    GO ChangePostion;
    GO PurchaseANimCam, GarageCam, ANimCamMain, GarageCamMain, Plane;
    GO PauseCanvas, OtherUi, StoreUi, Otherbtns, ShopClickbg;
    engine::Ref<engine::CanvasGroup> Btn;
    GO buytutImage;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void NextVehicle();
    void PreviousVehicle();
    void NextGun();
    void PreviousGun();
    void BuyCurrentVehicle();
    void BuyCurrentGun();
    void WatchAdToUnlockCar();
    /// The grant of one completed unlock advertisement.
    void RewardForUnlock();
    void OneTimeDrive();
    void SpwanCar();
    void EquipGun();
    void OnClickCar();
    void OnClickGun();
    void OnClickBackFromSHop();
    void ResetCams();
    /// Puts the delivery points back on the player (the single drive's 3 s fallback).
    void AFterSomeTimeReset();
    /// Creates the car on show at the delivery point and leaves the shop.
    void CreateNow();
    /// The delivery point is free (nothing within 9 m on its forward-right diagonal).
    [[nodiscard]] bool DeliveryPointFree() const;

private:
    void ShowCurrentCar();
    void ShowCurrentGun();
    void UpdateCarButtons();
    void UpdateGunButtons();
    void UpdateAdCounter();
    void LoadCarOwnership();
    void LoadGunOwnership();
    /// Marks car `index` owned and starts the purchase presentation; `hideHint` hides the buy hint.
    void GrantCar(int index, bool hideHint);
    void HideAllCars();
    void HideAllGuns();
    void DetachPoints();
    void AttachPoints();
    [[nodiscard]] bool ValidCar(int index) const { return index >= 0 && index < static_cast<int>(vehicles.size()); }
    [[nodiscard]] bool ValidGun(int index) const { return index >= 0 && index < static_cast<int>(guns.size()); }

    /// The car the pending unlock advertisement was asked for.
    int unlockIndex_ = -1;
};

}  // namespace game
